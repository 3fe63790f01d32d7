#pragma once
#include "OndrixMacEditorExport.h"
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include "Models/Attachment.h"
#include "Models/InlineMetadata.h"
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include "OndrixMacEditor/TextEditor/TextRangeAnchors.h"
#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarItems.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

class QAction;
class QMenu;
class QTimer;

namespace platform {
class Pasteboard;
} // namespace platform

namespace ondrix {

class FilePreviewPanel;
class ParagraphStyle;
class SectionRulerView;
class SectionTextViewEditor;
class SectionTextViewInspectorController;
class SectionTextViewPasteboard;
class TouchBarHost;
class TouchBarModel;
enum class InlineStyle;
enum class ParagraphStyleCommand : int;
enum class TextViewPreference;
class TextCheckingSwitches;
class PointerPressCandidates;
class TextViewWidgetNativeViews;
class SectionTextViewPasteboardBridge;
class Section;
class TextToken;
class TextViewWidgetTextAttachment;
class TextDocumentGlyphLayout;
class TextViewWidgetLayoutManager;

/// The note body editor: a text view whose every edit is interpreted by the
/// framework's `SectionTextViewEditor`. The view decides which path a
/// command takes and keeps its bookkeeping; the editor decides what the edit
/// means for the note. The editor holds the view through a non-owning
/// pointer; the view unhooks itself from the editor when it goes away.
class ONDRIX_MAC_EDITOR_EXPORT SectionTextView : public MirroredTextView, public SectionTextViewProtocol, public WidgetHostingTextView {
    Q_OBJECT
public:
    /// The Touch Bar item identifiers (kept as names; this platform has no Touch Bar).
    static const QStringList &touchBarItemIdentifiers();
    /// The item the tag and people scrubbers make.
    static inline const QString tagItemIdentifier = QString::fromLatin1(TouchBarItems::scrubberItemIdentifier);
    static inline const QString splitMenuItemIdentifier = QStringLiteral("splitMenuItem");
    static inline const QString duplicateMenuItemIdentifier = QStringLiteral("duplicateMenuItem");
    static inline const QString updateTouchBarTimerPrefix = QStringLiteral("sectiontextview_update_touchbar_");
    static inline const QString updateRulerViewTimerPrefix = QStringLiteral("sectiontextview_update_rulerview_");

    explicit SectionTextView(QWidget *parent = nullptr);
    ~SectionTextView() override;

    /// Runs a responder action by its selector ("toggleBoldInSelection:");
    /// the menu item's tag goes with it. False when the view has no such action.
    bool performAction(const QString &selector, std::optional<int> senderTag = std::nullopt);
    [[nodiscard]] bool respondsToAction(const QString &selector) const;

    /// Binds the editor: the view becomes its text view (non-owning) and
    /// keeps it weakly.
    void setSectionTextViewEditor(const std::shared_ptr<SectionTextViewEditor> &editor) override;
    [[nodiscard]] std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const { return m_editor.lock(); }
    /// Copy and paste, drags and drops of the view.
    [[nodiscard]] SectionTextViewPasteboard &pasteboard();

    /// The set-up after construction; runs once (later calls do nothing).
    void awake();
    [[nodiscard]] bool isFirstAwake() const { return m_isFirstAwake; }

    // State the other parts of the editor read and write.
    QPointer<QWidget> paragraphInfoPopover;
    /// Makes the formatting inspector shown by the paragraph info panel.
    std::function<SectionTextViewInspectorController *()> inspectorControllerMaker;
    bool sectionIsSelected = false;
    bool isUsedInPrototype = false;
    int numberOfTypingAttributeOverrides = 0;
    int textInsertionsSinceUndoSnapshot = 0;
    int numberOfRecentTextDeletions = 0;
    /// Zeroes the insertion and deletion counts behind undo grouping.
    void resetCounters();
    // The undo of the view (`MirroredTextView`) for the framework: steps of
    // the share controller's own edits, and a new history for another note.
    void beginUndoableEdit(const QString &kind) override;
    void endUndoableEdit() override;
    void forgetUndoHistory() override { removeAllUndoActions(); }
    bool dragging = false;
    std::optional<platform::Range> fileAttachmentDraggedRange;
    QString nextTiff = QStringLiteral("NeXT TIFF v4.0 pasteboard type");
    bool spellCheckIsAllowed = false;
    QStringList tagNames;
    QStringList personAliases;
    std::optional<QPointF> lastRulerViewEventLocation;
    [[nodiscard]] const QString &updateTouchBarTimerName() const { return m_updateTouchBarTimerName; }
    [[nodiscard]] const QString &updateRulerViewTimerName() const { return m_updateRulerViewTimerName; }

    // Hooks the controllers wire (each may stay empty).
    /// Opens or closes the share destination chooser.
    std::function<void()> destinationMenuHandler;
    /// Ask before a large file or many files are attached (true: attach);
    /// without them the view asks with its own message boxes.
    std::function<bool(const QString &filePath)> largeAttachmentConfirmation;
    std::function<bool(qsizetype count)> manyAttachmentsConfirmation;
    /// Moves the ruler's paragraph handle for a point in the view.
    std::function<void(QPointF)> rulerHandleUpdater;
    /// Reloads `tagNames` and `personAliases` when the view takes the focus.
    std::function<void()> tokenNamesReloader;
    /// Presentation requests of the editor ("tokenMenu", "fileAttachmentPreview", …).
    /// Without one the view shows a file attachment's information and
    /// preview itself and leaves the other requests unanswered.
    std::function<void(const QString &request, qsizetype atCharacterLocation)> presentationHandler;
    /// A click on an attachment character (a check box, a file card) that did
    /// not become a drag; the Option flag is true for Alt held alone.
    std::function<void(qsizetype atCharacterLocation, bool optionClick)> attachmentClickHandler;
    /// A double click on an attachment character.
    std::function<void(qsizetype atCharacterLocation)> attachmentDoubleClickHandler;
    /// Keeps the views of the text's widgets (tables, rules) and places them
    /// over their characters.
    [[nodiscard]] TextViewWidgetLayoutManager &widgetLayoutManager() const { return *m_widgetLayoutManager; }
    /// The child widget showing a widget view; none when it is not shown here.
    [[nodiscard]] QWidget *nativeView(const TextViewWidget &forWidget) const;
    /// The width of the ruler beside the text (0: none).
    void setRulerWidth(qreal width);
    [[nodiscard]] qreal rulerWidth() const { return m_rulerWidth; }

    // The paragraph info button of the ruler and its panel.
    /// The ruler beside the text, once one was made for this view.
    [[nodiscard]] SectionRulerView *rulerView() const;
    void setRulerView(SectionRulerView *ruler);
    /// The pointer moved to a point of the viewport: the button follows the
    /// paragraph there, at most 50 ms late (moves are coalesced).
    void updateRulerView(QPointF forMouseLocation);
    /// The coalesced step of `updateRulerView`.
    void updateParagraphInfoButton(QPointF atMouseLocation);
    /// Puts the button beside the paragraph of a character (or the
    /// paragraphs of the selection); `mouseY` (viewport) must lie inside the
    /// paragraph unless `force` is set or there is a selection.
    void updateParagraphInfoButton(qsizetype forCharacterAt, qreal mouseY, bool force);
    /// Where a range lies for the ruler, in viewport coordinates; none for a
    /// paragraph that is a single widget.
    [[nodiscard]] std::optional<TextRangeAnchors> textRangeAnchors(platform::Range forRange) const;
    /// Opens the inspector for the hovered paragraph, pointing at `relativeTo`.
    void showParagraphInfo(QWidget *relativeTo);
    /// Clears the button and the hovered range (fading the button out when
    /// it stood for a range).
    void hideParagraphInfoButton();

    // SectionTextViewProtocol.
    [[nodiscard]] bool movingToBeginningOfTextUnit() const override { return m_movingToBeginningOfTextUnit; }
    [[nodiscard]] std::shared_ptr<platform::MutableAttributedString> getTextStorage() const override;
    [[nodiscard]] std::unique_ptr<SectionTransformer> getSectionTransformer() const override;
    [[nodiscard]] std::shared_ptr<SectionTransformer> widgetSectionTransformer() const override;
    [[nodiscard]] QVariantMap typingAttributes() const override { return currentTypingAttributes(); }
    /// Passes the editor's typing-attribute filter when there is an editor.
    void setTypingAttributes(const QVariantMap &typingAttributes) override;
    [[nodiscard]] const SectionTextLayout &getLayout() const override;
    [[nodiscard]] platform::Range selectedRange() const override { return selectedTextRange(); }
    void setSelectedRange(platform::Range range) override;
    [[nodiscard]] bool isFirstResponder() const override { return hasFocus(); }
    void updateWidgetLayout() override;
    /// While set, a note filling the view leaves the copy of its text into
    /// the layout to the next turn of the event loop (or to whatever looks at
    /// the layout first): filling a long note and copying it are then two
    /// turns rather than one that keeps the window from answering as long.
    /// Ending it copies what waited now.
    void setDefersLayoutCopy(bool defers);
    [[nodiscard]] bool defersLayoutCopy() const { return m_defersLayoutCopy; }
    void didRestoreInsertionPoint() override {}
    [[nodiscard]] bool hasMarkedText() const override { return hasPreeditText(); }
    [[nodiscard]] qreal verticalOffset(qsizetype ofCharacterAt) const override;
    QList<platform::Range> detectLinksIfEnabled() override;
    void showTokenMenu(qsizetype at) override { present(QStringLiteral("tokenMenu"), at); }
    void showReminderEditor(qsizetype at) override { present(QStringLiteral("reminderEditor"), at); }
    void showTokenAlternatives(qsizetype at) override { present(QStringLiteral("tokenAlternatives"), at); }
    void showFileAttachmentInfo(qsizetype at) override { present(QStringLiteral("fileAttachmentInfo"), at); }
    void showFileAttachmentPreview(qsizetype at) override { present(QStringLiteral("fileAttachmentPreview"), at); }
    void showInfoForTag(qsizetype at) override { present(QStringLiteral("tagInfo"), at); }
    void showInfoForPerson(qsizetype at) override { present(QStringLiteral("personInfo"), at); }

    // WidgetHostingTextView.
    [[nodiscard]] bool isShowingEditableNote() const override { return sectionIsSelected; }
    void widgetDidReceiveFocus() override;
    void widgetDidChange(TextViewWidget &widget, const std::shared_ptr<TextViewWidgetTextAttachment> &attachment,
                         const QSet<QString> &paragraphIdentifiers, bool reloadNeeded) override;
    void widgetDidEndEditing(TextViewWidget &widget,
                             const std::shared_ptr<TextViewWidgetTextAttachment> &attachment) override;
    [[nodiscard]] const platform::AttributedString &hostedText() const override;
    void makeFirstResponderInWindow() override { setFocus(Qt::OtherFocusReason); }
    /// The views live in content coordinates: the text container stands at
    /// the inset; the child widgets showing them follow the scrolling.
    [[nodiscard]] WidgetGlyphLayout *widgetGlyphLayout() override;
    [[nodiscard]] QMarginsF textContainerEdgeInsets() const override;
    void addWidgetView(const std::shared_ptr<TextViewWidget> &widget) override;
    void removeWidgetView(TextViewWidget &widget) override;
    [[nodiscard]] std::shared_ptr<TextViewWidget> widgetView(const QString &withIdentifier) const override;

    // Geometry.
    /// The top of a character's box in the view; 0 at or past the end.
    [[nodiscard]] qreal verticalPosition(qsizetype ofCharacterAt) const;
    /// The rectangles that enclose a range (the whole text with `entireText`), in view coordinates.
    [[nodiscard]] QList<QRectF> enclosingRects(platform::Range forGlyphRange, bool entireText) const;
    /// The frame a token's background is drawn in, for the rectangle of its
    /// glyphs and its font's size and descender (negative below the baseline).
    [[nodiscard]] static QRectF tokenBackgroundFrame(const QRectF &glyphRect, qreal pointSize, qreal descender);
    /// The frame rule: the width of the superview less the ruler; the
    /// requested height. Without a superview the request is kept.
    [[nodiscard]] static QSizeF frameSize(QSizeF requested, std::optional<qreal> superviewWidth, qreal rulerWidth);
    [[nodiscard]] static QPointF frameOrigin(QPointF requested, qreal rulerWidth);

    // Commands (the body editor's overrides of the text system's commands).
    void insertText(const QString &text, platform::Range replacementRange) override;
    void insertNewline() override;
    void insertLineBreak() override;
    void increaseIndentation();
    void decreaseIndentation();
    void insertTab() override;
    void insertTabIgnoringFieldEditor() override;
    void insertBacktab() override;
    void deleteBackward() override;
    void deleteForward() override;
    void deleteWordBackward() override;
    void deleteWordForward() override;
    void deleteToBeginningOfLine() override;
    void deleteToEndOfLine() override;
    void deleteToMark() override;
    void deleteToBeginningOfParagraph() override;
    void deleteToEndOfParagraph() override;
    void moveUp() override;

    // The mouse.
    /// Hands a click on a token or reminder to the editor; whether it took it.
    virtual bool handleClick(QPointF atViewLocation, Qt::KeyboardModifiers modifiers);
    /// A secondary click: a token interaction, else the information of a file attachment.
    virtual bool handleSecondaryClick(QPointF atViewLocation, Qt::KeyboardModifiers modifiers);
    /// Where the first run without decorative attributes starts; none without one.
    [[nodiscard]] std::optional<qsizetype> firstNonDecorativeLocation() const;
    /// The cursor shown over a point of the view.
    [[nodiscard]] Qt::CursorShape cursorShape(QPointF atViewLocation) const;
    /// The link of the character at a point of the view; none off a link.
    [[nodiscard]] std::optional<QUrl> link(QPointF atViewLocation) const;
    [[nodiscard]] std::optional<QUrl> linkOfCharacter(qsizetype index) const;
    /// The character whose glyph lies under a point of the view; -1 off every glyph.
    [[nodiscard]] qsizetype characterUnder(QPointF atViewLocation) const;

    // Formatting commands. None edits the text itself: each asks the editor
    // for one edit inside a command frame.
    void toggleInlineStyle(InlineStyle style);
    /// Removes subscript and superscript from the selection in one command.
    void unscript();
    /// "changeParagraphStyle:" with the sender's tag; unknown tags do nothing.
    void changeParagraphStyle(int menuItemTag);
    /// The paragraph-style actions other than "changeParagraphStyle:"; only on an editable view.
    void applyParagraphStyleCommand(ParagraphStyleCommand command);
    /// Toggles a paragraph style: a heading or preformatted text already in
    /// force goes back to body text.
    void toggleParagraphStyle(ParagraphStyleCommand command);
    void toggleBulletList();
    void toggleNumberedList();
    void toggleChecklist();
    void toggleCheckedItems();
    void toggleCheckedItemsInSection();
    void moveSelectedParagraphsUp();
    void moveSelectedParagraphsDown();
    void sortCheckedItemsBelowInSelection();
    /// Puts the unchecked checklist items of the selected paragraphs on the clipboard.
    void copyUncheckedItemsInSelection();
    /// As copying, then removes them from the selected paragraphs.
    void cutUncheckedItemsInSelection();
    void makeSelectionIntoTag();
    void makeSelectionIntoPerson();
    void makeSelectionIntoReminder();
    void makeSelectionIntoTable();
    void makeSelectionIntoHorizontalRule();
    void markWithStar();
    /// Adds or removes the "star" tag of the paragraph at a location; a
    /// refused addition beeps.
    void setStar(bool on, qsizetype atLocation);
    [[nodiscard]] bool selectionContainsUncheckedItems() const;

    // The Touch Bar model. This platform has no Touch Bar, so production has
    // no host and nothing is shown or scheduled; a host can be given for tests.
    [[nodiscard]] TouchBarModel &touchBarModel();
    void setTouchBarHost(TouchBarHost *host);
    void updateTouchBar();
    /// Arms the 50 ms update timer, when an update would be shown at all.
    void scheduleTouchBarUpdate();
    [[nodiscard]] bool touchBarUpdateIsScheduled() const;

    // Caret movement and scrolling.
    void moveDown() override;
    void moveToBeginningOfLine();
    void moveToBeginningOfParagraph();
    void moveToBeginningOfDocument() override;
    /// The page actions do nothing in the note body.
    void scrollPageUp() {}
    void scrollPageDown() {}
    void pageUp() {}
    void pageDown() {}
    bool doCommand(const QString &name) override;

    // Date, time, drawings and previews.
    void insertCurrentDate();
    void insertCurrentTime();
    /// Makes a drawing attachment of the note from a drawing's data.
    void insertDrawing(const QByteArray &drawingData);
    [[nodiscard]] static Attachment::DisplayStyle attachmentDisplayStyleForInsertion();
    [[nodiscard]] static Attachment::DisplaySize attachmentDisplaySizeForInsertion();
    void showQuickLookPreview(const InlineMetadata::AttachmentInfo &ofAttachmentWithInfo);
    /// The panel that shows previews; the desktop's default application unless replaced.
    void setPreviewPanel(std::shared_ptr<FilePreviewPanel> panel);
    [[nodiscard]] const std::optional<QString> &quickLookItem() const { return m_quickLookItem; }
    /// The title a preview shows: the file name less its last extension.
    [[nodiscard]] static QString previewItemTitle(const QString &filePath);
    [[nodiscard]] bool acceptsPreviewPanelControl() const { return m_quickLookItem.has_value(); }
    void beginPreviewPanelControl() {}
    void endPreviewPanelControl() { m_quickLookItem.reset(); }
    [[nodiscard]] int numberOfPreviewItems() const { return m_quickLookItem ? 1 : 0; }

    // The context menu and menu validation.
    /// The view's context menu (cut, copy, paste, select all, split and
    /// duplicate), titled for the selection and validated each time it
    /// shows; its items run the view's actions or, for actions the view does
    /// not have, the next responder's. The caller owns it. A secondary click
    /// the editor takes (a token, an attachment) shows none.
    [[nodiscard]] QMenu *makeContextMenu(QWidget *parent);
    /// Sets the titles of the split and duplicate items for the selection.
    void updateContextMenuTitles(QMenu &menu) const;
    /// Enables, checks and titles a menu item for the current state; the answer is whether it is enabled.
    bool validateMenuItem(QAction &item) const;
    /// Validates every item of a menu and its submenus.
    void validateMenu(QMenu &menu) const;

    // Text checking switches, kept per view identifier (the object name) by
    // a `TextCheckingSwitches`.
    [[nodiscard]] bool textCheckingSwitch(TextViewPreference preference) const;
    void setTextCheckingSwitch(TextViewPreference preference, bool on);
    [[nodiscard]] bool isAutomaticLinkDetectionEnabled() const;
    [[nodiscard]] bool isContinuousSpellCheckingEnabled() const;
    /// Checks the whole text in pieces that leave out fixed-width runs and
    /// preformatted paragraphs; each piece goes to the spell checker.
    void checkText();
    /// The pieces `checkText` hands on.
    [[nodiscard]] static QList<platform::Range> textCheckingRanges(const platform::AttributedString &text);
    /// The checker behind `checkText`; none installed: nothing is checked.
    std::function<void(platform::Range)> spellChecker;

    // Callbacks and answers to the rest of the editor.
    /// The text shown while the note body is empty, in the body font and the theme's placeholder colour.
    [[nodiscard]] platform::AttributedString placeholderAttributedString() const;
    [[nodiscard]] static bool shouldReceiveFilePromises(const platform::Pasteboard &from);
    /// The heading run a search from the current item finds: forward from
    /// the end of the current item's paragraph, backward from just before its
    /// start, from the start of the text without an item.
    [[nodiscard]] static std::optional<platform::Range>
    headingSearch(const platform::AttributedString &text, std::optional<platform::Range> currentItem, bool forward);
    /// `headingSearch` in this view; the found heading is scrolled into view.
    std::optional<platform::Range> findHeading(std::optional<platform::Range> currentItem, bool forward);

protected:
    /// Typing runs on in one undo step while `textInsertionsSinceUndoSnapshot`
    /// counts on, single-key deletions while `numberOfRecentTextDeletions`
    /// does; a reset of the counters starts a new step.
    [[nodiscard]] bool undoableEditContinuesStep(const QString &kind) const override;
    void applyUndoChange(platform::Range range, const platform::AttributedString &text) override;
    void didApplyUndoStep(platform::Range selection) override;
    /// Input-method composition goes through the editor.
    void setMarkedText(const QString &text, platform::Range replacementRange) override;
    void unmarkText() override;
    platform::Range filteredSelection(platform::Range from, platform::Range to) override;
    void didChangeSelection() override;
    void didChangeText() override;
    void textStorageWillProcessEditing(platform::Range range) override;
    void textStorageDidProcessEditing(platform::Range range) override;
    void drawViewBackground(QPainter &painter, const QRectF &inContainerRect) override;
    /// Has the token draw its background into the painter.
    virtual void drawTokenBackground(QPainter &painter, TextToken &token, const QRectF &frame);
    void layoutHostedViews() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    /// `dragging` is true while a drag is over the view.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void present(const QString &request, qsizetype at);
    void countSingleKeyDeletion();
    void changeIndentation(bool increase);
    /// Runs `body` with the typing-attribute override count raised.
    void withTypingAttributeOverride(const std::function<void()> &body);
    /// The standard deletion procedure around the base class's command.
    void performDeletion(const std::function<void()> &baseCommand, bool countingSingleKey);
    void scheduleWidgetLayout();
    /// Puts the inspector's handlers for the paragraphs of `range` in place.
    void installParagraphInfoHandlers(SectionTextViewInspectorController &inspector, platform::Range range);
    void closeParagraphInfoAndFocus();
    void repositionParagraphInfoPopover();
    /// A make-selection-into command: the editor's change first, then the
    /// editor told inside a raised override count.
    void makeSelectionInto(void (SectionTextViewEditor::*change)());

    std::weak_ptr<SectionTextViewEditor> m_editor;
    bool m_isFirstAwake = true;
    bool m_movingToBeginningOfTextUnit = false;
    QString m_updateTouchBarTimerName;
    QString m_updateRulerViewTimerName;
    std::unique_ptr<SectionTextViewPasteboardBridge> m_pasteboardBridge;
    /// What the current press may still become: a click on an attachment
    /// character or a link, or dragging a file attachment out.
    std::unique_ptr<PointerPressCandidates> m_pressCandidates;
    /// Whether the character is shown as an attachment cell.
    [[nodiscard]] bool isAttachmentCharacter(qsizetype index) const;
    /// Adds "Open Link" on top of a context menu for a link.
    void addLinkItems(QMenu &menu, const QUrl &link);
    /// The information of the file attachment at a character, in a small
    /// panel below its card.
    void showFileAttachmentInfoPanel(qsizetype at);
    qreal m_rulerWidth = 0;
    bool m_defersLayoutCopy = false;
    bool m_widgetLayoutWaits = false;
    QTimer *m_widgetLayoutSchedule = nullptr;
    QPointer<SectionRulerView> m_rulerView;
    void setUpWidgetLayout();
    // Declared in this order so that the manager goes before the host handle it holds weakly.
    std::shared_ptr<WidgetHostingTextView> m_widgetHostHandle;
    std::unique_ptr<TextDocumentGlyphLayout> m_glyphLayout;
    std::unique_ptr<TextViewWidgetLayoutManager> m_widgetLayoutManager;
    std::unique_ptr<TextViewWidgetNativeViews> m_widgetNativeViews;
    /// Runs one formatting command: override raised, the edit, the editor
    /// told, override lowered, Touch Bar refreshed. Nothing on a read-only view.
    void runCommandFrame(const std::function<void(SectionTextViewEditor &)> &edit);
    void writeSectionToClipboard(const Section &section);
    [[nodiscard]] std::optional<Section> uncheckedItemsSection(platform::Range paragraphRange, bool unchecked) const;
    [[nodiscard]] platform::Range selectedParagraphRange() const;
    std::unique_ptr<TouchBarModel> m_touchBarModel;
    QTimer *m_touchBarUpdateTimer = nullptr;
    std::optional<QString> m_quickLookItem;
    std::shared_ptr<FilePreviewPanel> m_previewPanel;
    std::unique_ptr<TextCheckingSwitches> m_textCheckingSwitches;
};

} // namespace ondrix
