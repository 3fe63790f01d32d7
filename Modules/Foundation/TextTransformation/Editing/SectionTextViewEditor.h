#pragma once
#include <QList>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
} // namespace platform

namespace ondrix {

class EditedTextStorage;
class InlineMetadata;
class ParagraphStyle;
enum class InlineStyle;
class ParagraphAttributeTransformer;
class SectionTextViewEditorController;
class SectionStyleSheet;
class SectionTextViewEditorDelegate;
class SectionTextViewProtocol;

/// Interprets every edit of one note body: sits between the text view that
/// shows it and the section controller that owns the note, records which
/// paragraphs were edited and asks the controller to rebuild the text when
/// an edit needs it. Main thread only; always held by a shared pointer (the
/// controller keeps a weak one).
class SectionTextViewEditor : public std::enable_shared_from_this<SectionTextViewEditor> {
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

private:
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
};

} // namespace ondrix
