#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include "Models/InlineMetadata.h"
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class InterfaceSound;
class MutableAttributedString;
} // namespace platform

namespace orvex {
class StringAttribute;
} // namespace orvex

namespace ondrix {

class AttachmentCopyFolder;
class CalendarManagerReminder;
class EditedTextStorage;
struct SearchMatch;
struct SearchTerm;
class InternalLink;
class ParagraphStyle;
enum class InlineStyle;
class ParagraphAttributeTransformer;
class SectionTextViewEditorController;
class SectionStyleSheet;
class SectionTextViewEditorDelegate;
class SectionTextViewProtocol;
class TableWidgetModel;

/// Interprets every edit of one note body: sits between the text view that
/// shows it and the section controller that owns the note, records which
/// paragraphs were edited and asks the controller to rebuild the text when
/// an edit needs it. Main thread only; always held by a shared pointer (the
/// controller keeps a weak one).
class ONDRIX_NOTE_TEXT_EXPORT SectionTextViewEditor : public std::enable_shared_from_this<SectionTextViewEditor> {
public:
    using AttributeTransformers = QList<std::shared_ptr<ParagraphAttributeTransformer>>;

    explicit SectionTextViewEditor(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    SectionTextViewEditor(const SectionTextViewEditor &) = delete;
    SectionTextViewEditor &operator=(const SectionTextViewEditor &) = delete;
    virtual ~SectionTextViewEditor();

    [[nodiscard]] const std::shared_ptr<SectionTextViewProtocol> &sectionTextView() const { return m_sectionTextView; }
    void setSectionTextView(std::shared_ptr<SectionTextViewProtocol> sectionTextView);
    /// The text view; a missing one is a programming error.
    [[nodiscard]] SectionTextViewProtocol &requireSectionTextView() const;

    [[nodiscard]] const std::shared_ptr<SectionTextViewEditorController> &sectionController() const {
        return m_sectionController;
    }
    /// A new controller (not the same one, not nil) learns this editor.
    void setSectionController(std::shared_ptr<SectionTextViewEditorController> sectionController);

    [[nodiscard]] std::shared_ptr<SectionTextViewEditorDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<SectionTextViewEditorDelegate> &delegate) { m_delegate = delegate; }

    // Flags the text view raises and lowers; the editor only stores them.
    bool handlingNewLine = false;
    bool handlingTextReplacement = false;
    bool handlingAttachmentTap = false;
    bool handlingURLTap = false;
    std::optional<platform::Range> rangeOfReplacementText;
    std::optional<QVariantMap> attributesForReplacementText;
    bool majorSelectionChangesTriggerRefresh = true;
    bool endingEditingTriggersRefresh = true;
    bool shouldResistEndEditing = false;
    bool textSelectionHasChangedSinceLastTextDidChangeCall = false;
    bool hasSearchMatches = false;
    bool selectionChangeNecessitatesTextViewRefresh = false;
    std::optional<platform::Range> previousSelectionRange;
    int selectionPostChangeHandlingSuppressionNestingCount = 0;

    /// Recent edit processings of the text storage: raised by the text view
    /// before each processing, lowered (never below 0) on the main queue's
    /// next turn after it.
    [[nodiscard]] int textStorageEditProcessingCount() const { return m_textStorageEditProcessingCount; }
    void setTextStorageEditProcessingCount(int count) { m_textStorageEditProcessingCount = count; }
    [[nodiscard]] bool textStorageHasRecentlyProcessedEditing() const { return textStorageEditProcessingCount() > 0; }

    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_sectionStyleSheet; }
    void setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    /// Nothing: the transformer's default chain.
    [[nodiscard]] const std::optional<AttributeTransformers> &attributeTransformers() const {
        return m_attributeTransformers;
    }
    void setAttributeTransformers(const std::optional<AttributeTransformers> &attributeTransformers);

    /// Made on first use over the text view's text storage.
    [[nodiscard]] EditedTextStorage &editedTextStorage();
    void setEditedTextStorage(std::shared_ptr<EditedTextStorage> editedTextStorage);

    void addParagraphEdits(platform::Range forParagraphsIn);
    /// Empties the shown text (only with a controller, whose refreshes stay
    /// off meanwhile) and forgets all recorded edits.
    void clearTextView();

    // Selection: written into the text while an edit rewrites it, and the
    // handling of the text view's selection changes.

    /// Writes the selection into the text as selection metadata (and, when
    /// asked, records its paragraphs as edited).
    virtual void applySelectionAttributesToTextStorage(bool markingSelectionAsEdited);
    /// Reads the selection back from the text into a focused view and
    /// removes the metadata.
    virtual void updateSelectionInTextView();
    virtual void maintainSelection(const std::function<void()> &whileEditingIn);
    virtual void suppressPostHandlingOfSelectionChanges(const std::function<void()> &in);
    /// The selection the view should take instead of `to`: an insertion
    /// point never rests on a list marker or placeholder; a jump records a
    /// pending refresh of the paragraphs left.
    virtual platform::Range handleSelectionChange(platform::Range from, platform::Range to);
    virtual void handleDidChangeSelection();
    virtual void handleDidEndEditing();
    virtual void handleBecomeFirstResponder();
    virtual void handleResignFirstResponder();
    [[nodiscard]] bool selectionBeginsAtStartOfParagraph() const;
    [[nodiscard]] std::optional<platform::AttributedString> selectedText() const;

    // Typing attributes.

    /// The typing attributes the view stores instead of `proposed`: at an
    /// insertion point, decorative, token, widget and attachment keys are
    /// kept only when the next character carries them; untypable metadata
    /// is always dropped.
    [[nodiscard]] virtual QVariantMap typingAttributes(const QVariantMap &fromProposedTypingAttributes) const;
    virtual void removeUninheritableInlineAttributesFromTypingAttributes();
    /// Runs `whileExecuting` (typically a refresh) keeping the insertion
    /// point and the typing attributes across it.
    virtual void captureTypingAttributes(const std::function<void()> &whileExecuting);
    virtual void updateTypingAttributesBasedOnSelection(const std::optional<QSet<QString>> &removing = std::nullopt,
                                                        const std::optional<QVariantMap> &adding = std::nullopt);
    [[nodiscard]] virtual QVariantMap fullyStyledAttributes(const QVariantMap &fromPartialAttributes) const;
    [[nodiscard]] virtual std::optional<ParagraphStyle>
    paragraphStyleInTypingAttributes(const std::optional<QVariantMap> &attributes) const;
    [[nodiscard]] virtual std::optional<platform::Range> decorativeTextRangePreceedingSelection() const;

    /// The refresh after a typed return, keeping the insertion point and the
    /// typing attributes across it.
    void refreshAfterNewLineCapturingTypingAttributes();
    /// Whether text typed next to this metadata's run needs an immediate
    /// refresh: an attachment shown other than inline.
    [[nodiscard]] static bool isNeighboringAttachmentNeedingRefresh(const InlineMetadata &metadata);

    // Whole pieces of text.

    /// Puts ready-made editor text in place of the selection and has the
    /// controller read it into the note.
    virtual void replaceSelection(const platform::AttributedString &withViewString);
    /// Runs the view's own paste, then gives the pasted text the insertion
    /// point's typing attributes and the paragraph style it lands in.
    virtual void readTextFromPasteboard(const std::function<void()> &in);
    /// The styles (metadata) present over every character of the range; none
    /// for an empty range.
    [[nodiscard]] virtual QList<InlineStyle> inlineStyles(platform::Range coveringEntireRange) const;
    [[nodiscard]] virtual QList<InlineMetadata> inlineMetadata(platform::Range coveringEntireRange) const;

    // Character styles and metadata over the selection: each edits the text,
    // has the controller rebuild it and re-derives the typing attributes.

    /// Switches the style off over the selection when its first character
    /// has it; otherwise gives the whole selection the styles in force in the
    /// typing attributes, with `style` toggled.
    virtual void toggleInlineStyleInSelection(InlineStyle style);
    virtual void removeInlineStyleInSelection(InlineStyle style);
    /// At an insertion point the text is unchanged and the typing attributes
    /// stay as they were.
    virtual void applyInlineMetadataInSelection(const QString &key, const QVariant &value);
    /// Removing a link also removes the style sheet's link attribute.
    virtual void removeInlineMetadataInSelection(InlineMetadata::AttributeKey key);

    // After the view inserted typed text: whether and how to rebuild.

    /// After a return: rebuilds at once so that lists continue or end and a
    /// heading is followed by body text; the caret stays in the new paragraph.
    virtual void handleNewLineInsertion();
    virtual void handleLineBreakInsertion();
    /// After a space: rebuilds only when the paragraph before it would change
    /// (a link or typed markup), never while a reminder is typed. Whether it
    /// rebuilt.
    virtual bool handleSpaceInsertion();
    [[nodiscard]] virtual bool textInsertionWillNeedAnImmediateRefreshDueToNeighboringAttachments() const;
    [[nodiscard]] virtual bool textInsertionWillNeedAnImmediateRefreshDueToNeighboringWidgets() const;
    /// Looks only at the run directly before the selection.
    [[nodiscard]] virtual bool textInsertionWillNeedAnImmediateRefreshDueToNeighboringEmoji() const;
    virtual void handleMultiCharacterEdit();
    virtual void handleEditsToEmojiParagraphs();
    virtual void handleEditsToWidgetParagraphs();
    /// Stamps the note's edited date and tells the delegate.
    virtual void textWasEdited(SectionTextViewEditor &by, bool shouldScrollToSelection, bool layoutHasChanged);

    // Backspace: a chain of special cases (list markers, tokens, widgets,
    // attachments, outdenting) before one composed character is deleted.

    /// Whether the host must re-derive the typing attributes.
    virtual bool deleteBackward();
    virtual void deleteMultipleCharacterSelection();
    virtual void refreshFollowingTextDeletion(bool forcingLayoutChange);
    virtual bool attemptToDeleteDecorativeTextPreceedingSelection();
    virtual bool attemptToSelectWidgetPreceedingSelection();
    virtual bool attemptToDeleteAttachmentPreceedingSelection();
    virtual bool attemptToDeleteEmptyParagraphPreceedingDecorativeRangePrecedingSelection();
    virtual void deleteParagraphs(platform::Range overlappingRange);
    /// The laid-out text's height (the width is the view's, fixed).
    [[nodiscard]] virtual qreal textHeight() const;

    // Tokens (tags, people, inline attachments) behave as one unit.

    virtual bool attemptToSelectTokenForDeletionAtInsertionPoint();
    virtual bool attemptToDeleteTokenBeforeInsertionPoint();
    /// The whole token whose trailing cap ends at the insertion point.
    [[nodiscard]] virtual std::optional<platform::Range> tokenRangeForDeletionAtInsertionPoint() const;
    virtual bool moveInsertionPointOutOfToken();
    /// The whole run of the attribute at the location and its rectangle in
    /// the text container; none past the text or without the attribute.
    [[nodiscard]] virtual std::optional<std::pair<platform::Range, QRectF>>
    extent(const QString &ofAttribute, qsizetype atCharacterLocation) const;
    [[nodiscard]] virtual std::optional<std::pair<platform::Range, QRectF>>
    tokenExtent(qsizetype atCharacterLocation) const;
    /// Marks the selection as a tag; the rebuild reads its text as the tag.
    virtual void changeSelectionToTag();
    [[nodiscard]] virtual bool canChangeSelectionToTag() const;
    /// Whether the paragraph at the location carries a tag of exactly that name.
    [[nodiscard]] virtual bool paragraph(qsizetype atLocation, const QString &containsTag) const;

    // File attachments: inserting, replacing and removing them, finding them
    // under the pointer, and read-only copies of their files. Copies live in
    // a private folder that goes with the editor.

    /// At the selection, or at the end of the text without one.
    virtual std::optional<InlineMetadata::AttachmentInfo> replaceSelection(const QString &withFileAt,
                                                                          Attachment::DisplayStyle displayStyle,
                                                                          Attachment::DisplaySize displaySize);
    /// The file becomes a blob of the delegate's import store and one
    /// attachment in place of the range; none, changing nothing, when it
    /// cannot be imported.
    virtual std::optional<InlineMetadata::AttachmentInfo> replace(platform::Range range, const QString &withFileAt,
                                                                 Attachment::DisplayStyle displayStyle,
                                                                 Attachment::DisplaySize displaySize);
    /// Puts a new file (a new blob) behind the attachment; a second
    /// occurrence of it (after a paste) goes. None for an unknown attachment.
    virtual std::optional<InlineMetadata::AttachmentInfo> updateAttachment(const InlineMetadata::AttachmentInfo &info,
                                                                          const QString &withFileAt);
    virtual void updateTextWithEditedFileAttachmentMetadata(const InlineMetadata &metadata);
    virtual void removeFromTextAttachment(const QString &identifiedBy);
    /// The character whose glyph box holds the point, when it is an
    /// attachment character (if asked) carrying the key (if given).
    [[nodiscard]] virtual std::optional<qsizetype>
    characterLocation(QPointF forPointInTextContainer, const std::optional<InlineMetadata::AttributeKey> &inlineMetadataAttributeKey,
                      bool isTextAttachment) const;
    [[nodiscard]] virtual std::optional<qsizetype> fileAttachmentCharacterLocation(QPointF forPointInTextContainer) const;
    /// The attachment at the location, its whole run and the rectangle of
    /// the run without its newlines.
    [[nodiscard]] virtual std::optional<std::tuple<InlineMetadata::AttachmentInfo, platform::Range, QRectF>>
    fileAttachmentExtent(qsizetype atCharacterLocation) const;
    /// A read-only copy of the attachment's file under its name; none when
    /// the blob is missing or cannot be copied.
    [[nodiscard]] virtual std::optional<QString> temporaryCopyOfAttachmentFile(const InlineMetadata::AttachmentInfo &withInfo);
    /// As the copy, but a drawing's preview picture in place of the drawing.
    [[nodiscard]] virtual std::optional<QString> previewCopyOfAttachmentFile(const InlineMetadata::AttachmentInfo &withInfo);
    [[nodiscard]] virtual bool shouldEnableEditingOfDrawing(const InlineMetadata::AttachmentInfo &withInfo) const;
    [[nodiscard]] virtual bool shouldEnableAnnotation(const InlineMetadata::AttachmentInfo &withInfo) const;

    // Prepared text in place of the selection, attributes on whole
    // paragraphs, and paragraph-style toggles.

    virtual void insertLinkReplacingSelection(const QString &withTitle, const QString &urlString);
    virtual void insertReplacingSelection(const InternalLink &link);
    /// The inserted text takes the typing attributes over its whole length
    /// (they win over its own under the same keys) and the selection is
    /// carried through the rebuild.
    virtual void insertReplacingSelection(const platform::AttributedString &text);
    /// The same insertion, leaving the caret right after the inserted text
    /// (the text after the selection keeps its length through the rebuild):
    /// the selection is not marked in the text for it, so a long text
    /// inserted a slice at a time touches only the slice each time, not
    /// every character of the note.
    void insertReplacingSelectionPlacingCaretAfter(const platform::AttributedString &text);
    using ValueFunction = std::function<QVariant(const QVariant &current)>;
    virtual void applyToSelectedParagraphs(const orvex::StringAttribute &attribute);
    virtual void applyToParagraphs(const orvex::StringAttribute &attribute, platform::Range whereOverlappingRange);
    virtual void applyToSelectedParagraphs(const QString &attribute, const ValueFunction &withValueReturnedBy);
    /// Sets the attribute over every overlapping paragraph, line break
    /// included, from its value at the paragraph's first character. Nothing
    /// is rebuilt.
    virtual void applyToParagraphs(platform::Range overlappingRange, const QString &attribute,
                                   const ValueFunction &withValueReturnedBy);
    virtual void removeFromSelectedParagraphs(const QList<QString> &attributes);
    virtual void removeFromParagraphs(platform::Range overlappingRange, const QList<QString> &attributes);
    /// Switches the style on for the selected paragraphs, or off (to body
    /// text, keeping indentation) when they all have it already.
    virtual void toggleInSelection(const ParagraphStyle &style);
    /// The same, deciding on or off from the range's paragraphs.
    virtual void toggle(const ParagraphStyle &style, platform::Range in);

    // Tags and people in the body. Names are checked with the transformers'
    // parsers; a refused one changes nothing.

    /// Appends " #name" to the paragraph at the location.
    virtual bool add(const QString &tag, qsizetype toParagraphAtLocation, bool refreshTextView);
    /// Completes a tag whose "#" was typed before the selection.
    virtual void replaceSelectionWithTag(const QString &tag);
    virtual void updateTextForTag(const QString &withIdentifier, const QString &newTagString);
    /// Removes every token of the tag from the paragraph at the location.
    virtual bool remove(const QString &tag, qsizetype fromParagraphAtLocation, bool refreshTextView);
    virtual void removeFromTextTag(const QString &identifiedBy);
    virtual void changeSelectionToPerson();
    [[nodiscard]] virtual bool canChangeSelectionToPerson() const;
    [[nodiscard]] virtual bool canChangeSelectionToReminder() const;
    /// Appends " @alias" to the paragraph at the location and rebuilds.
    virtual bool addPerson(const QString &alias, qsizetype toParagraphAtLocation);
    virtual void removeFromTextPerson(const QString &identifiedBy);
    virtual void replaceSelectionWithPerson(const QString &alias);
    virtual void updateTextForPerson(const QString &withIdentifier, const QString &newPersonAlias);

    // Tables and horizontal rules: one widget character in a paragraph of
    // its own, shown by a view laid over the text.

    /// Asked when an arrow key moves the insertion point by one character
    /// over a widget character: whether the widget took the keyboard focus
    /// (the view then keeps its selection).
    virtual bool moveSelectionToTextWidgetIfNeeded(platform::Range forKeyboardDrivenSelectionChangeFrom,
                                                   platform::Range to);
    virtual void changeSelectionIntoTable();
    /// A new 2 × 2 table whose first cell holds the range's text (split into
    /// no rows or columns), in place of the selection.
    virtual void changeIntoTable(platform::Range range);
    /// The range decides only the line breaks around the table; the text
    /// replaced is the selection.
    virtual void replace(platform::Range range, const TableWidgetModel &withTableForModel);
    virtual void changeSelectionIntoHorizontalRule();
    virtual void changeIntoHorizontalRule(platform::Range range);

    // Reminders in the body: a token shown as the style sheet's reminder icon.
    // Tokens are found by their token identifier, never the reminder's own.

    /// Appends a token of the reminder (a new one when none) to the paragraph
    /// at the location; an unscheduled reminder's information is shown so
    /// that the user can schedule it.
    virtual bool addReminder(const std::optional<CalendarManagerReminder> &reminder, qsizetype toParagraphAtLocation,
                             bool refreshTextView);
    /// A selection of three or more characters becomes the title of a new
    /// reminder whose token goes after it; a shorter one is replaced by the
    /// token.
    virtual void changeSelectionToReminder();
    virtual void updateTextForReminderTag(const QString &withIdentifier, const CalendarManagerReminder &newReminder);
    virtual void removeFromTextReminderTag(const QString &withIdentifier);
    /// The reminder token under the point (text-container coordinates).
    [[nodiscard]] virtual std::optional<qsizetype> reminderCharacterLocation(QPointF forPointInTextContainer) const;

    // Checklists.

    [[nodiscard]] virtual bool allChecklistItemsInSelectionAreChecked() const;
    [[nodiscard]] virtual bool allChecklistItemsInSectionAreChecked() const;
    /// At least one item, and every item checked.
    [[nodiscard]] virtual bool allChecklistItemsAreChecked(platform::Range in) const;
    /// Checks every item of the range, or unchecks them all when all were checked.
    virtual void toggleCheckedItems(platform::Range in);
    virtual void toggleCheckedItemsInSelection();
    virtual void toggleCheckedItemsInSection();
    [[nodiscard]] virtual bool selectionContainsCheckedItems() const;
    /// Moves the checked items of the list around the selection below the
    /// others, each with the paragraphs nested under it.
    virtual void sortCheckedItemsBelowInSelection();

    // Moving paragraphs and indentation; the selection stays on its characters.

    virtual void moveSelectedParagraphsUp();
    virtual void moveSelectedParagraphsDown();
    [[nodiscard]] virtual bool canDecreaseIndentationOfSelection() const;
    /// Moves each selected paragraph one level in or out (a paragraph without
    /// levels by a leading tab), keeping the caret.
    virtual void changeIndentationOfSelection(bool increase);

    // Search matches.

    /// The places of the terms in the text, in order, never overlapping.
    /// Text terms ignore case, accents and character width; tag and person
    /// terms match the start of a token's name.
    [[nodiscard]] virtual QList<SearchMatch> makeSearchMatches(const QList<SearchTerm> &forSearchTerms,
                                                               const QList<int> &inSectionAt) const;
    /// Replaces the highlighted matches; the selected one is shown apart.
    virtual void highlight(const QList<SearchMatch> &matches, const std::optional<SearchMatch> &selectedMatch,
                           bool refreshTextView);

    // Clicks on tokens, attachments, checkboxes and widgets: true when handled.

    virtual bool handleInteractionWithToken(qsizetype atCharacterLocation, bool useAlternative);
    virtual bool showInfoForFileAttachment(qsizetype atCharacterLocation);
    virtual bool showInfoForReminderAttachment(qsizetype atCharacterLocation);
    virtual bool showPreviewOfFileAttachment(qsizetype atCharacterLocation);
    /// Checks or unchecks the item whose checkbox is at the location, with
    /// the checkbox sound unless the user turned interface sounds off.
    virtual bool toggleCheckboxTextAttachment(qsizetype atCharacterLocation);
    /// Shared by every editor; made on first use from the desktop's toggle
    /// click at a fifth of its volume, none when the desktop has none.
    [[nodiscard]] static std::shared_ptr<platform::InterfaceSound> checkboxSound();
    static void setCheckboxSound(std::shared_ptr<platform::InterfaceSound> checkboxSound);
    /// Clicks on in-text widgets belong to the widget views.
    [[nodiscard]] virtual bool ignoreTextWidgetInteration(qsizetype atCharacterLocation) const;

    // Paragraph styles.

    /// The dominant styles of the paragraphs overlapping the range, in text
    /// order, consecutive identical ones once.
    [[nodiscard]] virtual QList<ParagraphStyle> paragraphStyles(platform::Range whereOverlappingRange) const;
    /// The first paragraph's style when every selected paragraph's is
    /// equivalent to it.
    [[nodiscard]] virtual std::optional<ParagraphStyle> paragraphStyleCoveringSelection() const;
    virtual void changeParagraphStyleOfSelection(const ParagraphStyle &to, bool preservingIndentation);
    virtual void changeParagraphStyle(platform::Range ofParagraphsOverlappingRange, const ParagraphStyle &to,
                                      bool preservingIndentation);

private:
    /// Where text appended to the paragraph holding the location goes: before
    /// its line break. None outside the text.
    [[nodiscard]] std::optional<qsizetype> endOfParagraphInsertionLocation(qsizetype correspondingToLocation) const;
    [[nodiscard]] platform::AttributedString reminderToken(const CalendarManagerReminder &reminder,
                                                           const QString &identifier) const;
    /// Line feeds before and after the widget character so that it stands
    /// in a paragraph of its own at the location.
    static void surroundWidgetTextWithLineBreaks(platform::MutableAttributedString &widgetText,
                                                 const platform::AttributedString &in, qsizetype at);
    void notifyDidModifyText();
    bool appendToken(const QString &text, qsizetype toParagraphAtLocation);
    void replaceSelectionWithToken(const QString &name, const InlineMetadata &metadata);
    /// Replaces each matching run of the key, recording its paragraphs.
    void replaceRuns(InlineMetadata::AttributeKey metadataKey,
                     const std::function<bool(platform::Range, const InlineMetadata &)> &matching,
                     const std::function<platform::AttributedString(platform::Range)> &replacement);
    /// Deletes (no replacement) or rewrites the matching runs of the key, then
    /// rebuilds and tells the delegate.
    void updateText(InlineMetadata::AttributeKey metadataKey,
                    const std::function<bool(platform::Range, const InlineMetadata &)> &matching,
                    const std::optional<QString> &replacement);
    void replaceSelectionKeepingTypingAttributes(const platform::AttributedString &with,
                                                 const QVariantMap &typingAttributes);
    /// A change of the text made while the controller's refreshes are off;
    /// not made at all without a controller.
    void changeWithoutRefresh(const std::function<void()> &change);
    void refreshWithDefaultContext();
    void normalizePastedText(const std::function<void()> &in);
    void insertInsertionPointPlaceholder(platform::Range in);
    void removeInsertionPointPlaceholders(std::optional<QVariantMap> &capturingTypingAttributesInto,
                                          SectionTextViewEditorController &sectionController);

    std::shared_ptr<SectionTextViewProtocol> m_sectionTextView;
    std::shared_ptr<SectionTextViewEditorController> m_sectionController;
    std::weak_ptr<SectionTextViewEditorDelegate> m_delegate;
    int m_textStorageEditProcessingCount = 0;
    bool m_maintainingSelection = false;
    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
    std::optional<AttributeTransformers> m_attributeTransformers;
    std::shared_ptr<EditedTextStorage> m_editedTextStorage;
    std::shared_ptr<AttachmentCopyFolder> m_attachmentCopies;
};

} // namespace ondrix
