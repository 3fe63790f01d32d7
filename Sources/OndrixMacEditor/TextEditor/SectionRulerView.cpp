/*
 * Keeps a narrow child widget in the text view's left margin and drives the one button it carries.
 * Construction registers the ruler with the text view and reserves the margin; from then on,
 * resize and layout events of the text view move the ruler, and pointer moves over it are handed
 * on as moves over the text at the same height. The text view decides where the button stands and
 * whether it shows, and pressing the button toggles the text view's panel. Fades hang on the
 * button's graphics effect, so replacing or clearing that effect cancels a fade in progress.
 */
#include "OndrixMacEditor/TextEditor/SectionRulerView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/ParagraphInfoMarker.h"
#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"

namespace ondrix {

namespace {

constexpr int sectionRulerFadeMilliseconds = 200;

/// Fades the button's opacity; at the end `finish` runs and the button is
/// drawn plainly again, unless another fade or a show replaced this one.
void sectionRulerFade(SpringButton *button, qreal from, qreal to, std::function<void(SpringButton &)> finish) {
    auto *effect = new QGraphicsOpacityEffect(button);
    effect->setOpacity(from);
    // The button owns its effect and deletes the one it had. The animation is a child of the
    // effect, so a new fade also ends the older one without running its `finish`.
    button->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(sectionRulerFadeMilliseconds);
    fade->setStartValue(from);
    fade->setEndValue(to);
    QPointer<SpringButton> weakButton = button;
    QObject::connect(fade, &QPropertyAnimation::finished, button, [weakButton, effect, finish = std::move(finish)] {
        if (weakButton && weakButton->graphicsEffect() == effect) {
            finish(*weakButton);
            weakButton->setGraphicsEffect(nullptr);
        }
    });
    fade->start();
}

} // namespace

SectionRulerView::SectionRulerView(SectionTextView &textView) : QWidget(&textView), m_textView(&textView) {
    m_paragraphInfoButton = new SpringButton(this);
    m_paragraphInfoButton->setFocusPolicy(Qt::NoFocus);
    m_paragraphInfoButton->hide();
    connect(m_paragraphInfoButton, &SpringButton::action, this, [this] { showParagraphInfo(); });
    setMouseTracking(true);
    textView.setRulerView(this);
    // The margin is reserved before the geometry is followed, because the ruler is placed left of
    // wherever the viewport then begins.
    textView.setRulerWidth(ruleThickness);
    textView.installEventFilter(this);
    connect(&textView, &MirroredTextView::textDidChange, this, [this] { refreshView(); });
    followTextViewGeometry();
    // A child added to a parent that is already visible stays hidden until it is shown.
    show();
}

SectionRulerView::~SectionRulerView() = default;

void SectionRulerView::followTextViewGeometry() {
    if (!m_textView)
        return;
    // The viewport's geometry is in the text view's coordinates, which are also those of the
    // ruler's position, so no mapping is needed. A viewport starting at x = 16 gives a ruler from
    // 0 to 16.
    const QRect viewport = m_textView->viewport()->geometry();
    setGeometry(QRect(viewport.left() - int(ruleThickness), viewport.top(), int(ruleThickness), viewport.height()));
    refreshView();
}

bool SectionRulerView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_textView && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        followTextViewGeometry();
    // The events are only observed: the base class answers false, so the text view still receives
    // them.
    return QWidget::eventFilter(watched, event);
}

void SectionRulerView::mouseMoveEvent(QMouseEvent *event) {
    QWidget::mouseMoveEvent(event);
    // The pointer over the ruler stands for the line at its height.
    if (m_textView && !m_textView->paragraphInfoPopover)
        m_textView->updateRulerView(m_textView->viewport()->mapFromParent(mapToParent(event->position())));
}

void SectionRulerView::showParagraphInfo() {
    SectionTextView *textView = m_textView;
    if (!textView)
        return;
    // A popover that exists but is not shown counts as closed, and the press then opens the panel.
    if (auto *popover = qobject_cast<ParagraphInfoPopover *>(textView->paragraphInfoPopover.data());
        popover && popover->isShown()) {
        popover->performClose();
        textView->setFocus(Qt::OtherFocusReason);
        return;
    }
    textView->showParagraphInfo(m_paragraphInfoButton);
}

void SectionRulerView::placeParagraphInfoButton(const TextRangeAnchors &anchors,
                                                const std::optional<TextRangeAnchors> &selectionAnchors) {
    if (!m_textView)
        return;
    updateParagraphInfoButtonImages(anchors, selectionAnchors);
    const QPointF origin = mapFromParent(m_textView->viewport()->mapToParent(anchors.rect.topLeft()));
    // Rounded down rather than cut off, since a paragraph that starts above the visible part has a
    // negative y: -3.5 becomes -4, where a plain cast would give -3.
    m_paragraphInfoButton->move(buttonX, int(std::floor(origin.y())));
}

void SectionRulerView::updateParagraphInfoButtonImages(const TextRangeAnchors &anchors,
                                                       const std::optional<TextRangeAnchors> &selectionAnchors) {
    const auto theme = ThemeManager::shared().theme();
    const Color resting = theme ? theme->iconTintColor() : Color(0.5, 0.5, 0.5);
    const Color hover = theme ? theme->accentColor() : resting;
    const ParagraphInfoMarker marker = ParagraphInfoMarker::make(anchors, selectionAnchors);
    m_paragraphInfoButton->setImage(marker.image(resting));
    m_paragraphInfoButton->setAlternateImage(marker.image(hover));
    m_paragraphInfoButton->setShowsAlternateImageOnMouseOver(true);
    m_paragraphInfoButton->resize(m_paragraphInfoButton->sizeHint());
}

void SectionRulerView::hideParagraphInfoButton(bool animated) {
    // `isHidden` tells the button's own state, whether or not its window is on screen. A button
    // already hidden needs no fade and does not add to the count of animated hides.
    if (!animated || m_paragraphInfoButton->isHidden()) {
        m_paragraphInfoButton->setGraphicsEffect(nullptr);
        m_paragraphInfoButton->hide();
        return;
    }
    ++m_animatedHides;
    sectionRulerFade(m_paragraphInfoButton, 1, 0, [](SpringButton &button) { button.hide(); });
}

void SectionRulerView::unhideParagraphInfoButton(bool animated) {
    // This cancels a fade-out under way, whose end would hide the button again. Such a button is
    // not hidden yet, so the next test returns and it stands at full opacity at once.
    m_paragraphInfoButton->setGraphicsEffect(nullptr);
    if (!m_paragraphInfoButton->isHidden())
        return;
    m_paragraphInfoButton->show();
    if (animated)
        sectionRulerFade(m_paragraphInfoButton, 0, 1, [](SpringButton &) {});
}

} // namespace ondrix
