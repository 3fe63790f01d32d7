/*
 * Turns pointer positions and text selections into the range of paragraphs the button acts on, and
 * carries that range into the inspector's handlers. A pointer move enters at updateRulerView,
 * passes a timer and the main queue, becomes a character index and then a range, which
 * textRangeAnchors measures for the ruler. The ruler's rangeOfHoveringParagraph is the shared
 * state: it is set when the button is shown, cleared when it is hidden, and read by
 * showParagraphInfo, which opens no panel without it. The handlers work on a copy of the range
 * taken when the panel opens.
 */
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include "Models/Attachment.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"
#include "OndrixMacEditor/TextEditor/SectionRulerView.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

// The paragraph info button beside the body text: which paragraphs it
// stands for as the pointer and the selection move, where the ruler draws
// it, and the inspector panel it opens.

namespace ondrix {

using platform::Range;

namespace {

// Both go to the timer in updateRulerView: this one as its interval, the next as its longest
// delay.
constexpr std::chrono::milliseconds paragraphInfoHoverInterval{25};
constexpr std::chrono::milliseconds paragraphInfoHoverMaximumDelay{50};
/// The slice of the button the panel points at, and its shift to the left.
constexpr int paragraphInfoAnchorHeight = 23;
constexpr int paragraphInfoAnchorShift = 10;

// Covers line feed, vertical tab, form feed, carriage return, next line and the Unicode line and
// paragraph separators.
bool paragraphInfoIsNewline(QChar character) {
    switch (character.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// An index outside the text gives false, so a caller may pass a position at the end of the text
// without a test of its own.
bool paragraphInfoHoldsWidget(const platform::AttributedString &text, qsizetype at) {
    return at >= 0 && at < text.length() && text.attribute(WidgetAttributeName::widgetType, at).isValid();
}

/// A character that is shown as a block: a widget, or an attachment shown other than inline.
bool paragraphInfoIsBlock(const platform::AttributedString &text, qsizetype at) {
    if (paragraphInfoHoldsWidget(text, at))
        return true;
    const auto metadata = inlineMetadata(text, InlineMetadata::AttributeKey::attachment, at);
    if (!metadata)
        return false;
    // Metadata without an attachment payload counts as text, not as a block.
    const auto info = metadata->attachmentPayload();
    return info && info->displayStyle() != Attachment::DisplayStyle::inline_;
}

/// The rectangle of the line that holds a position, in text container coordinates.
std::optional<QRectF> paragraphInfoLineRect(const QTextDocument &document, qsizetype position) {
    const QTextBlock block = document.findBlock(int(position));
    if (!block.isValid() || !block.layout())
        return std::nullopt;
    // Placed first: a long text is laid out in slices, up to here now.
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    // The layout counts from the start of its block: position 12 in a block that starts at 10 asks
    // for the line that holds offset 2.
    const QTextLine line = block.layout()->lineForTextPosition(int(position - block.position()));
    if (!line.isValid())
        return std::nullopt;
    // The line's offset is relative to its block: a block at top 100 with a line at y 20 gives a
    // rectangle at top 120.
    return QRectF(blockRect.left() + line.x(), blockRect.top() + line.y(), line.width(), line.height());
}

} // namespace

SectionRulerView *SectionTextView::rulerView() const {
    return m_rulerView;
}

void SectionTextView::setRulerView(SectionRulerView *ruler) {
    m_rulerView = ruler;
    // The updater holds a plain pointer to the view, so no copy of it may be called after the view
    // is gone.
    rulerHandleUpdater = [this](QPointF location) { updateRulerView(location); };
}

// The common way out of the update methods when the button has no place. Clearing the range also
// keeps showParagraphInfo from opening a panel for a paragraph that is no longer marked.
void SectionTextView::hideParagraphInfoButton() {
    SectionRulerView *ruler = m_rulerView;
    if (!ruler)
        return;
    // Only a button that stood for a range fades; hiding it again is immediate.
    const bool animated = ruler->rangeOfHoveringParagraph.has_value();
    // The animation flag has to be read before this reset, or no hiding would ever fade.
    ruler->rangeOfHoveringParagraph.reset();
    ruler->hideParagraphInfoButton(animated);
}

// Stores the location and leaves the work to a timer. The block that runs later carries no
// location of its own but reads lastRulerViewEventLocation, so of several quick moves the latest
// one counts.
void SectionTextView::updateRulerView(QPointF forMouseLocation) {
    if (isUsedInPrototype || !sectionIsSelected) {
        hideParagraphInfoButton();
        return;
    }
    lastRulerViewEventLocation = forMouseLocation;
    QPointer<SectionTextView> weakView(this);
    orvex::scheduleDelayingTimer(
        platform::DispatchQueue::global(platform::QualityOfService::utility), updateRulerViewTimerName(),
        paragraphInfoHoverInterval, std::nullopt, std::chrono::duration_cast<platform::Clock::Duration>(paragraphInfoHoverMaximumDelay),
        [weakView] {
            // The timer is given a background queue, while widgets may be touched only on the main
            // thread. The view can be destroyed while the block waits, so the weak pointer is
            // tested after the hop.
            platform::DispatchQueue::main()->async([weakView] {
                if (weakView && weakView->lastRulerViewEventLocation)
                    weakView->updateParagraphInfoButton(*weakView->lastRulerViewEventLocation);
            });
        });
}

// Maps a viewport position to a character index for the overload below. A point outside both the
// viewport and the ruler hides the button.
void SectionTextView::updateParagraphInfoButton(QPointF atMouseLocation) {
    SectionRulerView *ruler = m_rulerView;
    if (isUsedInPrototype || !ruler)
        return;
    if (!sectionIsSelected || !isEditable() || !hasFocus()) {
        hideParagraphInfoButton();
        return;
    }
    // The ruler and the viewport are both children of the view.
    const QPointF inRuler = ruler->mapFromParent(viewport()->mapToParent(atMouseLocation));
    if (!viewport()->rect().contains(atMouseLocation.toPoint()) && !ruler->rect().contains(inRuler.toPoint())) {
        hideParagraphInfoButton();
        return;
    }
    const QPointF origin = textContainerOrigin();
    // Container coordinates start at the text, so a point over the ruler has a negative x. With a
    // ruler 40 wide, an x from -40 to 0 becomes 0.
    qreal x = atMouseLocation.x() - origin.x();
    // Over the ruler: the line at that height.
    if (x >= -rulerWidth() && x <= 0)
        x = 0;
    const qreal y = atMouseLocation.y() - origin.y();
    const qsizetype index = textStorage()->length() == 0 ? 0 : mirror().glyphCharacterIndex(QPointF(x, y));
    updateParagraphInfoButton(index, atMouseLocation.y(), false);
}

// A selection decides the range alone and the index is ignored; with just a caret, the index picks
// the paragraph. With force the pointer's height is not tested: the panel's handlers use this to
// bring the button back to their paragraph after an edit, when they have no pointer position to
// give.
void SectionTextView::updateParagraphInfoButton(qsizetype forCharacterAt, qreal mouseY, bool force) {
    SectionRulerView *ruler = m_rulerView;
    if (!ruler || !hasFocus()) {
        hideParagraphInfoButton();
        return;
    }
    const QString text = string();
    const qsizetype length = text.size();
    const qsizetype index = std::clamp<qsizetype>(forCharacterAt, 0, length);
    const Range selected = selectedRange();
    Range range;
    if (selected.length == 0) {
        // From the last character on, the range is empty and stays at the index, which also covers
        // an empty text. With ab, a line break and cd, index 1 gives the range from 0 to 3, break
        // included, and index 5 gives the empty range at 5.
        range = index >= length - 1 ? Range(index, 0) : platform::paragraphRange(text, index);
    } else {
        const Range first = platform::paragraphRange(text, selected.location);
        // The last selected character picks the last paragraph, not the position after it. With
        // ab, a line break and cd, selecting the first three characters looks at index 2, the
        // break; index 3 would pull in cd as well.
        const Range last = platform::paragraphRange(text, selected.end() - 1);
        range = Range(first.location, last.end() - first.location);
    }
    const auto anchors = textRangeAnchors(range);
    if (!anchors) {
        hideParagraphInfoButton();
        return;
    }
    // With a caret, the pointer has to be strictly within the height of the measured lines; an
    // index found for a point above or below them is not enough.
    if (!force && selected.length == 0 && !(mouseY > anchors->rect.top() && mouseY < anchors->rect.bottom())) {
        hideParagraphInfoButton();
        return;
    }
    const std::optional<TextRangeAnchors> selectionAnchors =
        selected.length > 0 ? textRangeAnchors(selected) : std::nullopt;
    ruler->placeParagraphInfoButton(*anchors, selectionAnchors);
    ruler->unhideParagraphInfoButton(true);
    // The range is recorded untrimmed, line break included, because showParagraphInfo hands it to
    // the inspector as the text to change.
    ruler->rangeOfHoveringParagraph = range;
}

// Measures the first and last line of a range and moves them from container to viewport
// coordinates. Without a result, because the range lies outside the text, is a lone widget or has
// no line to measure, the button is hidden.
std::optional<TextRangeAnchors> SectionTextView::textRangeAnchors(Range forRange) const {
    const auto &storage = *textStorage();
    const QString text = storage.string();
    Range range = forRange.intersection(Range(0, text.size()));
    if (range.isNotFound())
        return std::nullopt;
    while (range.length > 0 && paragraphInfoIsNewline(text.at(range.location))) {
        ++range.location;
        --range.length;
    }
    // Trailing breaks go, so that the last line measured is one with text: ab followed by two
    // breaks shrinks from length 4 to 2 and ends at b.
    while (range.length > 0 && paragraphInfoIsNewline(text.at(range.end() - 1)))
        --range.length;
    // A paragraph that is a single widget has its own controls.
    if (range.length == 1 && paragraphInfoHoldsWidget(storage, range.location))
        return std::nullopt;

    const QTextDocument &document = mirror().document();
    const qsizetype lastCharacter = range.length > 0 ? range.end() - 1 : range.location;
    const auto firstLine = paragraphInfoLineRect(document, range.location);
    if (!firstLine)
        return std::nullopt;
    const QRectF lastLine = paragraphInfoLineRect(document, lastCharacter).value_or(*firstLine);
    // Just the two end lines are measured. The lines between them lie within that height, but a
    // wider one does not widen the rectangle.
    QRectF bounds = firstLine->united(lastLine);
    const QPointF origin = textContainerOrigin();
    return TextRangeAnchors::make(bounds.translated(origin), firstLine->translated(origin), lastLine.translated(origin),
                                  range.length > 0 && paragraphInfoIsBlock(storage, range.location),
                                  range.length > 0 && paragraphInfoIsBlock(storage, lastCharacter));
}

// The focus is asked for after the close, so the text view has the last word on it. With no panel
// open this just sets the focus.
void SectionTextView::closeParagraphInfoAndFocus() {
    if (auto *popover = qobject_cast<ParagraphInfoPopover *>(paragraphInfoPopover.data()))
        popover->performClose();
    setFocus(Qt::OtherFocusReason);
}

void SectionTextView::repositionParagraphInfoPopover() {
    auto *popover = qobject_cast<ParagraphInfoPopover *>(paragraphInfoPopover.data());
    SectionRulerView *ruler = m_rulerView;
    if (!popover || !ruler)
        return;
    // The geometry is in the ruler's coordinates. A button at x 30, y 100, 20 wide and 40 high
    // gives a rectangle at x 20, y 100, 20 wide and 23 high.
    const QRect frame = ruler->paragraphInfoButton()->geometry();
    popover->setPositioningRect(
        QRect(frame.x() - paragraphInfoAnchorShift, frame.y(), frame.width(), std::min(paragraphInfoAnchorHeight, frame.height())));
}

void SectionTextView::showParagraphInfo(QWidget *relativeTo) {
    if (!isEditable() || !relativeTo)
        return;
    // A panel still open has handlers bound to its own range, so it is closed before a panel for
    // another range is made.
    if (auto *open = qobject_cast<ParagraphInfoPopover *>(paragraphInfoPopover.data()))
        open->performClose();
    setFocus(Qt::OtherFocusReason);
    SectionRulerView *ruler = m_rulerView;
    if (!ruler || !ruler->rangeOfHoveringParagraph)
        return;
    Range range = *ruler->rangeOfHoveringParagraph;
    const QString text = string();
    const Range selected = selectedRange();
    // The ruler's range dates from the last update of the button, and the text may have changed
    // since. If the range now ends past the text, the caret stays where it is.
    if (selected.length == 0 && range.end() <= text.size()) {
        const Range paragraph = platform::paragraphRange(text, range.location);
        const bool holdsCaret = selected.location >= paragraph.location && selected.location < paragraph.end();
        if (!holdsCaret) {
            // The panel edits the paragraph that holds the caret: put it at
            // the end of the hovered paragraph's text.
            const qsizetype caret = paragraph.end() < text.size() ? paragraph.end() - 1 : paragraph.end();
            // With ab, a line break and cd, the first paragraph runs from 0 to 3 and the caret
            // goes to 2, before the break. The second ends with the text, so its caret goes to 5.
            setSelectedRange(Range(caret, 0));
            ruler->rangeOfHoveringParagraph = paragraph;
            range = paragraph;
        }
    }
    if (!inspectorControllerMaker) {
        orvex::Log().error([] { return QStringLiteral("No inspector for the paragraph info panel"); });
        return;
    }
    SectionTextViewInspectorController *inspector = inspectorControllerMaker();
    if (!inspector)
        return;
    // The editor is held weakly and may be gone; the panel then opens without a style and star
    // state set here.
    const auto editor = m_editor.lock();
    inspector->sectionTextView = this;
    inspector->paragraphRange = range;
    if (editor) {
        // The first style stands for the whole range, so a selection of mixed paragraphs shows the
        // style of its first one.
        const QList<ParagraphStyle> styles = editor->paragraphStyles(range);
        inspector->paragraphStyle = styles.isEmpty() ? ParagraphStyle::body(0) : styles.first();
        inspector->isStarred = editor->paragraph(range.location, QStringLiteral("star"));
    }
    installParagraphInfoHandlers(*inspector, range);

    // The panel and its handlers go with the view.
    auto *popover = new ParagraphInfoPopover(inspector, this);
    QPointer<ParagraphInfoPopover> shown(popover);
    // The signal may come from a panel that a newer one has replaced. The comparison keeps such a
    // late close from clearing the newer pointer.
    connect(popover, &ParagraphInfoPopover::didClose, this, [this, shown] {
        if (paragraphInfoPopover == shown.data())
            paragraphInfoPopover.clear();
    });
    const QRect frame = relativeTo->geometry();
    paragraphInfoPopover = popover;
    // The rectangle comes from geometry(), which is in the coordinates of the parent, so the
    // parent is passed along as the widget it belongs to.
    popover->show(QRect(frame.x() - paragraphInfoAnchorShift, frame.y(), frame.width(),
                        std::min(paragraphInfoAnchorHeight, frame.height())),
                  relativeTo->parentWidget() ? relativeTo->parentWidget() : relativeTo);
}

// The range is copied into the handlers and stays fixed while the panel is open. Style changes
// leave the panel open and move it along with the button, while insertions go through
// closingFirst.
void SectionTextView::installParagraphInfoHandlers(SectionTextViewInspectorController &inspector, Range range) {
    QPointer<SectionTextViewInspectorController> weakInspector(&inspector);
    const auto followButton = [this, range] {
        updateParagraphInfoButton(range.location, 0, true);
        repositionParagraphInfoPopover();
    };
    inspector.paragraphStyleDidChangeHandler = [this, weakInspector, range, followButton] {
        if (!weakInspector)
            return;
        const ParagraphStyle style = weakInspector->paragraphStyle;
        // The body refers to the local style by reference, so the frame has to run it before
        // returning.
        runCommandFrame([&](SectionTextViewEditor &editor) {
            const auto change = [&] { editor.changeParagraphStyle(range, style, false); };
            // The empty last paragraph has no characters to carry the style:
            // the typing attributes must follow it.
            if (range.length == 0 && range.location == textStorage()->length())
                editor.captureTypingAttributes(change);
            else
                change();
        });
        followButton();
    };
    // An inline style acts on the view's selection; the range serves just to bring the button and
    // the panel back into line afterwards.
    inspector.inlineStyleDidChangeHandler = [this, followButton](InlineStyle style) {
        toggleInlineStyle(style);
        followButton();
    };
    // The insertions close the panel and give the text the focus first.
    const auto closingFirst = [this](std::function<void()> body) {
        return [this, body = std::move(body)] {
            closeParagraphInfoAndFocus();
            body();
        };
    };
    inspector.addTagHandler = closingFirst([this] { makeSelectionIntoTag(); });
    inspector.addPersonHandler = closingFirst([this] { makeSelectionIntoPerson(); });
    inspector.addReminderHandler = closingFirst([this] { performAction(QStringLiteral("makeSelectionIntoReminder:")); });
    inspector.addTableHandler = closingFirst([this] { performAction(QStringLiteral("makeSelectionIntoTable:")); });
    inspector.addHorizontalRuleHandler =
        closingFirst([this] { performAction(QStringLiteral("makeSelectionIntoHorizontalRule:")); });
    inspector.addLinkHandler = closingFirst([this] { performAction(QStringLiteral("orderFrontLinkPanel:")); });
    inspector.addSoftReturnHandler = closingFirst([this] { insertLineBreak(); });
    inspector.addCurrentDateHandler = closingFirst([this] { insertCurrentDate(); });
    inspector.addCurrentTimeHandler = closingFirst([this] { insertCurrentTime(); });
    inspector.addAttachmentHandler = closingFirst([] {});
    inspector.changeStarredStateHandler = [this, range](bool starred) { setStar(starred, range.location); };
    // Unlike closeParagraphInfoAndFocus, this does not ask for the focus.
    inspector.closePopoverHandler = [this] {
        if (auto *popover = qobject_cast<ParagraphInfoPopover *>(paragraphInfoPopover.data()))
            popover->performClose();
    };
}

} // namespace ondrix
