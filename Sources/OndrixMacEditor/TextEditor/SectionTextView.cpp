/*
 * Connects the mirrored text view to the editor that decides what edits and selections mean for
 * the note. The view holds the editor weakly and locks it for each use, while the editor gets a
 * non-owning pointer that the destructor takes back. Selection, text, focus and widget events go
 * to the editor; in return it reads the storage and layout and requests selections, widget
 * placement and presentations through the protocol methods. Geometry and token drawing read the
 * mirrored document, whose copy, and the widget placement that depends on it, can be put off.
 * `awake` completes the set-up with theme colours, the layout timer and the ruler.
 */
#include "OndrixMacEditor/TextEditor/SectionTextView.h"

#include <utility>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUuid>
#include <cmath>
#include "Models/InlineMetadata.h"
#include "Models/SearchTerm.h"
#include "OndrixMacEditor/TextEditor/PointerPressCandidates.h"
#include "OndrixMacEditor/TextEditor/SectionRulerView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardBridge.h"
#include "OndrixMacEditor/TextEditor/TextCheckingSwitches.h"
#include "OndrixMacEditor/TextEditor/TextDocumentGlyphLayout.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TextViewWidgetNativeViews.h"
#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarModel.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorController.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "TextTransformation/Links/LinkTransformer.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Tokens/TextToken.h"
#include "StyleKit/Graphics/PainterContext.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "Editing/WidgetLayout/TextViewWidgetLayoutManager.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

using platform::Range;

const QStringList &SectionTextView::touchBarItemIdentifiers() {
    static const QStringList identifiers{
        "changeToBody",        "toggleHeading1",      "toggleHeading2",  "toggleHeading3",   "toggleHeading4",
        "togglePreformatted",  "toggleBulletList",    "toggleNumberList", "toggleChecklist", "increaseIndentation",
        "decreaseIndentation", "toggleBold",          "toggleItalic",    "toggleUnderline",  "toggleFixedWidth",
        "toggleStrikethrough", "toggleSubscript",     "toggleSuperscript", "link",           "tagsPopover",
        "peoplePopover",       "newTag",              "tagScrubber",     "newPerson",        "personScrubber",
        "addReminder",         "addTable"};
    return identifiers;
}

namespace {

/// What a text view starts with when nothing is stored.
bool sectionTextViewTextCheckingDefault(TextViewPreference preference) {
    // Smart insert and delete starts on, the other preferences start off.
    return preference == TextViewPreference::smartInsertDelete;
}

} // namespace

// The timer names end in a fresh UUID, so the names of two open views do not collide.
SectionTextView::SectionTextView(QWidget *parent)
    : MirroredTextView(parent),
      m_updateTouchBarTimerName(updateTouchBarTimerPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_updateRulerViewTimerName(updateRulerViewTimerPrefix +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
    // Tracking delivers pointer moves while no button is held. It is set on both widgets because a
    // child does not inherit it from its parent.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    m_pasteboardBridge = std::make_unique<SectionTextViewPasteboardBridge>(*this);
    m_textCheckingSwitches = std::make_unique<TextCheckingSwitches>(&sectionTextViewTextCheckingDefault);
    m_pressCandidates = std::make_unique<PointerPressCandidates>();
    setUpWidgetLayout();
}

SectionTextViewPasteboard &SectionTextView::pasteboard() {
    return m_pasteboardBridge->pasteboard();
}

SectionTextView::~SectionTextView() {
    // The widget views leave with the view, while it can still take them out.
    m_widgetLayoutManager->removeWidgets();
    // The editor must not keep a view that is gone.
    if (const auto editor = m_editor.lock()) {
        // The editor may have been bound to another view since, and that binding must stay. The
        // cast matters: the view has several base classes, so the addresses are compared as
        // pointers to the same base.
        if (editor->sectionTextView().get() == static_cast<SectionTextViewProtocol *>(this))
            editor->setSectionTextView(nullptr);
    }
    // The paragraph panel and the ruler call back into this view: they go
    // while it is still whole.
    delete paragraphInfoPopover.data();
    delete m_rulerView.data();
}

void SectionTextView::setSectionTextViewEditor(const std::shared_ptr<SectionTextViewEditor> &editor) {
    m_editor = editor;
    // Sharing ownership with an empty pointer gives a non-null pointer that neither keeps the view
    // alive nor deletes it. The destructor therefore has to withdraw it from the editor.
    if (editor)
        editor->setSectionTextView(std::shared_ptr<SectionTextViewProtocol>(std::shared_ptr<void>(), this));
}

void SectionTextView::awake() {
    if (!m_isFirstAwake)
        return;
    // The no-break rule of tokens is part of every mirror; the link colour
    // is taken once, from the theme current now.
    const auto theme = ThemeManager::shared().theme();
    // Without a theme the link and selection colours stay as they were.
    if (theme) {
        setLinkTextAttributes(
            {{platform::TextAttributeName::foregroundColor, QVariant::fromValue(toPlatformColor(theme->linkColor()))}});
        setSelectionColor(toQColor(theme->selectionColor(true)));
    }
    m_widgetLayoutSchedule = new QTimer(this);
    // Starting a single-shot timer again restarts its interval, so requests less than 5 ms apart
    // end in one layout pass.
    m_widgetLayoutSchedule->setSingleShot(true);
    m_widgetLayoutSchedule->setInterval(5);
    connect(m_widgetLayoutSchedule, &QTimer::timeout, this, [this] { layoutHostedViews(); });
    // The ruler beside the text carries the paragraph info button.
    if (!m_rulerView)
        new SectionRulerView(*this);
    m_isFirstAwake = false;
}

void SectionTextView::setRulerWidth(qreal width) {
    m_rulerWidth = width;
    // Rounded up so the text never reaches into the ruler: a width of 15.2 reserves 16 pixels,
    // while `m_rulerWidth` keeps the exact value.
    setLeadingMargin(int(std::ceil(width)));
}

QSizeF SectionTextView::frameSize(QSizeF requested, std::optional<qreal> superviewWidth, qreal rulerWidth) {
    if (!superviewWidth)
        return requested;
    // With a superview 600 wide and a ruler of 16 the width is 584, whatever width was requested.
    return QSizeF(*superviewWidth - rulerWidth, requested.height());
}

QPointF SectionTextView::frameOrigin(QPointF requested, qreal rulerWidth) {
    // A ruler of 16 puts the left edge at x = 16 whatever x was requested; a width of 0 leaves the
    // request alone.
    if (rulerWidth > 0)
        return QPointF(rulerWidth, requested.y());
    return requested;
}

// SectionTextViewProtocol.

std::shared_ptr<platform::MutableAttributedString> SectionTextView::getTextStorage() const {
    return textStorage();
}

std::unique_ptr<SectionTransformer> SectionTextView::getSectionTransformer() const {
    // Needs a bound editor that is still alive; `widgetSectionTransformer` tests for that before
    // it calls this.
    const auto editor = m_editor.lock();
    return std::make_unique<SectionTransformer>(editor->sectionStyleSheet(), editor->attributeTransformers());
}

std::shared_ptr<SectionTransformer> SectionTextView::widgetSectionTransformer() const {
    // Without an editor the widget keeps to the transformer it was made with.
    if (m_editor.expired())
        return nullptr;
    return getSectionTransformer();
}

void SectionTextView::setTypingAttributes(const QVariantMap &typingAttributes) {
    const auto editor = m_editor.lock();
    setCurrentTypingAttributes(editor ? editor->typingAttributes(typingAttributes) : typingAttributes);
}

const SectionTextLayout &SectionTextView::getLayout() const {
    return mirror();
}

void SectionTextView::setSelectedRange(Range range) {
    setSelectedTextRange(range);
    // Stays raised until the next `didChangeText`, which reports it to the delegate and lowers it.
    if (const auto editor = m_editor.lock())
        editor->textSelectionHasChangedSinceLastTextDidChangeCall = true;
}

void SectionTextView::setDefersLayoutCopy(bool defers) {
    // Worked out before the member is overwritten: only the step from deferring to not deferring
    // catches up, and setting the same value twice does nothing.
    const bool ending = m_defersLayoutCopy && !defers;
    m_defersLayoutCopy = defers;
    if (!ending)
        return;
    // Something that looked at the layout meanwhile (a scroll bar) may have
    // copied the text already: the view takes that copy in all the same.
    if (mirror().sync() || mirror().hasUntakenReplay())
        textStorageDidChange();
    // Reading the mark also clears it, so several requests put off by `updateWidgetLayout` lead to
    // one scheduling. It comes after the copy because widgets are placed over laid-out characters.
    if (std::exchange(m_widgetLayoutWaits, false))
        scheduleWidgetLayout();
}

void SectionTextView::updateWidgetLayout() {
    // The widgets are placed once the text is copied, which waits.
    if (m_defersLayoutCopy) {
        m_widgetLayoutWaits = true;
        return;
    }
    refreshIfModelChanged();
    scheduleWidgetLayout();
}

qreal SectionTextView::verticalOffset(qsizetype ofCharacterAt) const {
    return verticalPosition(ofCharacterAt);
}

void SectionTextView::present(const QString &request, qsizetype at) {
    // An installed handler gets every request, including the two the view could answer itself.
    if (presentationHandler) {
        presentationHandler(request, at);
        return;
    }
    // What the view shows itself: a file's information and its preview.
    if (request == QLatin1String("fileAttachmentInfo")) {
        showFileAttachmentInfoPanel(at);
    } else if (request == QLatin1String("fileAttachmentPreview")) {
        const auto editor = m_editor.lock();
        // Nothing is previewed without an editor, or when the editor reports no extent at that
        // character.
        if (const auto extent = editor ? editor->fileAttachmentExtent(at) : std::nullopt)
            showQuickLookPreview(std::get<0>(*extent));
    }
}

// The editor's view of selection and text changes, as the headless view
// reports them.

Range SectionTextView::filteredSelection(Range from, Range to) {
    // Answers the selection to take in place of `to`; without an editor `to` stands.
    const auto editor = m_editor.lock();
    if (!editor)
        return to;
    // An arrow key that crosses a table or rule hands it the focus; the
    // note's own selection then stays where it was.
    if (currentEventIsArrowKeyDown() && editor->moveSelectionToTextWidgetIfNeeded(from, to))
        return Range::notFoundRange();
    return editor->handleSelectionChange(from, to);
}

void SectionTextView::didChangeSelection() {
    if (const auto editor = m_editor.lock()) {
        editor->textSelectionHasChangedSinceLastTextDidChangeCall = true;
        editor->handleDidChangeSelection();
    }
    // Scheduled even without an editor, and after the editor has dealt with the new selection.
    scheduleTouchBarUpdate();
}

void SectionTextView::didChangeText() {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    if (const auto delegate = editor->delegate())
        delegate->textWasEdited(*editor, editor->textSelectionHasChangedSinceLastTextDidChangeCall, false);
    // Lowered after the report, and also without a delegate, so each text change tells only of
    // selection changes since the one before.
    editor->textSelectionHasChangedSinceLastTextDidChangeCall = false;
}

// Geometry.

qreal SectionTextView::verticalPosition(qsizetype ofCharacterAt) const {
    // In a text of 10 characters index 9 is the last with a box; 10, the position after the text,
    // gives 0.
    if (ofCharacterAt < 0 || ofCharacterAt >= textStorage()->length())
        return 0;
    return mirror().boundingRect(ofCharacterAt).top() + textContainerInset().height();
}

QList<QRectF> SectionTextView::enclosingRects(Range forGlyphRange, bool entireText) const {
    const qsizetype length = textStorage()->length();
    const Range whole(0, length);
    // The request is cut to the text. An empty range gives no rectangles, except that `entireText`
    // on an empty note goes on and can give one of zero width.
    const Range range = (entireText ? whole : forGlyphRange).intersection(whole);
    QList<QRectF> rects;
    if (range.isNotFound() || (range.length == 0 && !entireText))
        return rects;
    const QTextDocument &document = mirror().document();
    const QPointF origin(textContainerInset().width(), textContainerInset().height());
    // A block that starts exactly at the range's end is still visited; the test on each line below
    // drops it unless the range is empty.
    for (QTextBlock block = document.findBlock(int(range.location)); block.isValid() && block.position() <= range.end();
         block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            // Line positions count from the start of their block, so the block's position is added
            // here and taken off again for `cursorToX`.
            const qsizetype lineStart = block.position() + line.textStart();
            const qsizetype lineEnd = lineStart + line.textLength();
            const qsizetype from = std::max(lineStart, range.location);
            const qsizetype to = std::min(lineEnd, range.end());
            // Drops lines that miss the range or only touch its edge. For characters 3 to 8, end
            // excluded, a line over 0 to 8 gives 3 to 8, while the next line gives 8 to 8 and is
            // skipped.
            if (from > to || (from == to && range.length > 0))
                continue;
            const qreal x1 = line.cursorToX(int(from - block.position()));
            const qreal x2 = line.cursorToX(int(to - block.position()));
            // In right-to-left text the end of a range lies left of its start, hence the smaller x
            // and the absolute width.
            rects.append(QRectF(blockRect.left() + std::min(x1, x2), blockRect.top() + line.y(), std::abs(x2 - x1),
                                line.height())
                             .translated(origin));
        }
    }
    return rects;
}

QRectF SectionTextView::tokenBackgroundFrame(const QRectF &glyphRect, qreal pointSize, qreal descender) {
    // std::round rounds halves away from zero.
    const qreal height = std::round(pointSize - descender + 2);
    const qreal shift = std::round((height - pointSize) / 3.5);
    return QRectF(glyphRect.x(), glyphRect.y() + shift, glyphRect.width(), height);
}

void SectionTextView::drawViewBackground(QPainter &painter, const QRectF &inContainerRect) {
    // Only the paragraphs in the rectangle being drawn.
    const auto text = textStorage();
    if (text->length() == 0)
        return;
    const qsizetype first = mirror().characterIndex(inContainerRect.topLeft(), false);
    const qsizetype last = mirror().characterIndex(inContainerRect.bottomRight(), false);
    const QTextDocument &document = mirror().document();
    // Whole blocks are taken, so a token that begins outside the rectangle but reaches into it is
    // still met as a complete run. A negative index counts as 0.
    const QTextBlock firstBlock = document.findBlock(int(std::max<qsizetype>(0, first)));
    const QTextBlock lastBlock = document.findBlock(int(std::max<qsizetype>(0, last)));
    const qsizetype from = firstBlock.position();
    // A block's length includes its paragraph separator, even for the last block: 10 characters
    // give 11, which would run past the text without the limit.
    const qsizetype to = std::min<qsizetype>(text->length(), lastBlock.position() + lastBlock.length());
    if (to <= from)
        return;
    text->enumerateAttribute(TextToken::attributeName(), Range(from, to - from), {},
                             [&](const QVariant &value, Range run, bool &) {
                                 const auto token = platform::identityObjectAs<TextToken>(value);
                                 // Values under this attribute that are not a `TextToken` are
                                 // passed over.
                                 if (!token || run.length == 0)
                                     return;
                                 // The boxes of all characters are joined into one frame for the
                                 // run, which relies on tokens not breaking across lines.
                                 QRectF glyphs = mirror().boundingRect(run.location);
                                 for (qsizetype index = run.location + 1; index < run.end(); ++index)
                                     glyphs = glyphs.united(mirror().boundingRect(index));
                                 const QFont runFont = TextDocumentMirror::qFontForAttributes(text->attributes(run.location), font());
                                 const QFontMetricsF metrics(runFont);
                                 // Qt reports -1 as the point size of a font sized in pixels; 12
                                 // then stands in.
                                 const qreal pointSize = runFont.pointSizeF() > 0 ? runFont.pointSizeF() : 12;
                                 // Qt gives the descent as a positive number, while
                                 // `tokenBackgroundFrame` expects it negative below the baseline.
                                 drawTokenBackground(painter, *token,
                                                     tokenBackgroundFrame(glyphs, pointSize, -metrics.descent()));
                             });
}

void SectionTextView::drawTokenBackground(QPainter &painter, TextToken &token, const QRectF &frame) {
    // Saving and restoring keeps the rendering hint, and whatever painter state the token changes,
    // out of the drawing that follows.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    PainterContext context(painter);
    // The token is given no painter, only a frame, so this painter's context is made the current
    // one for the call.
    const CurrentGraphicsContext current(context);
    token.drawBackground(frame);
    painter.restore();
}

// Widgets over the text.

void SectionTextView::widgetDidReceiveFocus() {
    // Typing continues one undo step only while the counters run on, so typing after a visit to a
    // widget starts a new step.
    resetCounters();
}

void SectionTextView::widgetDidChange(TextViewWidget &widget, const std::shared_ptr<TextViewWidgetTextAttachment> &attachment,
                                      const QSet<QString> &paragraphIdentifiers, bool reloadNeeded) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    // Recorded before the search, so the paragraphs count as edited even when the attachment is no
    // longer found in the text.
    editor->editedTextStorage().addParagraphEdits(QList<QString>(paragraphIdentifiers.cbegin(), paragraphIdentifiers.cend()));
    for (const TextViewWidgetAttachmentRange &entry : widgetRanges(*textStorage())) {
        // Compared by identity, not by content: of two tables with equal cells only the one that
        // changed is updated. The loop ends at the first match.
        if (entry.attachment != attachment)
            continue;
        // The widget's current data is written into the text itself, over the range of its
        // attachment character.
        textStorage()->addAttribute(WidgetAttributeName::widgetData, widget.widgetData(), entry.range);
        editor->addParagraphEdits(entry.range);
        // The data is not drawn: while the widget keeps its size, the text
        // around it needs no new layout and no paint (the widget paints itself).
        if (reloadNeeded || !forgetUnshownAttributeEdits(entry.range))
            textStorageDidChange();
        if (reloadNeeded) {
            if (const auto controller = editor->sectionController())
                controller->refreshTextView(std::make_shared<TransformContext>());
            // Placement is requested after the refresh, which may have changed the text the
            // widgets stand over.
            scheduleWidgetLayout();
        }
        editor->textWasEdited(*editor, true, true);
        return;
    }
}

void SectionTextView::widgetDidEndEditing(TextViewWidget &, const std::shared_ptr<TextViewWidgetTextAttachment> &) {
    if (const auto editor = m_editor.lock())
        editor->handleDidEndEditing();
}

const platform::AttributedString &SectionTextView::hostedText() const {
    return *textStorage();
}

// Focus.

void SectionTextView::focusInEvent(QFocusEvent *event) {
    MirroredTextView::focusInEvent(event);
    if (const auto editor = m_editor.lock())
        editor->handleBecomeFirstResponder();
    // Losing the focus does not lower this again in `focusOutEvent`.
    spellCheckIsAllowed = true;
    // Runs each time the view gains the focus, so names changed in the meantime are picked up.
    if (tokenNamesReloader)
        tokenNamesReloader();
}

void SectionTextView::focusOutEvent(QFocusEvent *event) {
    MirroredTextView::focusOutEvent(event);
    if (const auto editor = m_editor.lock())
        editor->handleResignFirstResponder();
}

void SectionTextView::hideEvent(QHideEvent *event) {
    MirroredTextView::hideEvent(event);
    // Leaving the window clears the search highlighting.
    if (const auto editor = m_editor.lock()) {
        // Empty search terms remove the highlighting. Without matches the editor is not asked, and
        // the text stays untouched.
        if (editor->hasSearchMatches)
            editor->highlight({}, std::nullopt, true);
    }
}

} // namespace ondrix
