#include "OndrixMacEditor/TextEditor/SectionTextView.h"

#include <QScrollBar>
#include <QTimer>
#include "OndrixMacEditor/TextEditor/TextDocumentGlyphLayout.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TextViewWidgetNativeViews.h"
#include "Editing/WidgetLayout/TextViewWidgetLayoutManager.h"
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace ondrix {

// The widgets over the text (tables, rules): the layout manager keeps one
// view per widget and places it over its character; each view is shown by a
// child widget of the viewport, kept by a `TextViewWidgetNativeViews`.

void SectionTextView::setUpWidgetLayout() {
    // The manager holds its host weakly; the handle owns nothing and goes
    // with the view.
    m_widgetHostHandle = std::shared_ptr<WidgetHostingTextView>(static_cast<WidgetHostingTextView *>(this),
                                                                [](WidgetHostingTextView *) {});
    m_widgetNativeViews = std::make_unique<TextViewWidgetNativeViews>();
    m_glyphLayout = std::make_unique<TextDocumentGlyphLayout>(mirror());
    m_widgetLayoutManager = std::make_unique<TextViewWidgetLayoutManager>(m_widgetHostHandle);
}

void SectionTextView::scheduleWidgetLayout() {
    if (m_widgetLayoutSchedule)
        m_widgetLayoutSchedule->start();
    else
        layoutHostedViews();
}

void SectionTextView::layoutHostedViews() {
    if (!m_widgetLayoutManager)
        return;
    // A widget stands on an attachment character: text without any, and no
    // view left to take away, has nothing to place (and a long note is not
    // looked through at every keystroke to find that out).
    if (m_widgetNativeViews->isEmpty() && mirror().attachmentCharacterCount() == 0)
        return;
    // Widgets that met their characters change the room those take: the
    // text moves, so all of it is painted again.
    const qreal height = mirror().usedHeight();
    m_widgetLayoutManager->updateWidgets();
    m_widgetLayoutManager->layoutWidgets();
    m_widgetNativeViews->follow(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    const bool resized = m_glyphLayout && m_glyphLayout->takeObjectsResized();
    if (mirror().usedHeight() != height || resized) {
        updateScrollBars();
        viewport()->update();
    }
}

WidgetGlyphLayout *SectionTextView::widgetGlyphLayout() {
    return m_glyphLayout.get();
}

QMarginsF SectionTextView::textContainerEdgeInsets() const {
    const QSizeF inset = textContainerInset();
    return QMarginsF(inset.width(), inset.height(), inset.width(), inset.height());
}

void SectionTextView::addWidgetView(const std::shared_ptr<TextViewWidget> &widget) {
    WidgetHostingTextView::addWidgetView(widget);
    m_widgetNativeViews->add(widget, viewport(), QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void SectionTextView::removeWidgetView(TextViewWidget &widget) {
    WidgetHostingTextView::removeWidgetView(widget);
    m_widgetNativeViews->remove(widget);
}

std::shared_ptr<TextViewWidget> SectionTextView::widgetView(const QString &withIdentifier) const {
    return m_widgetLayoutManager ? m_widgetLayoutManager->widget(withIdentifier) : nullptr;
}

QWidget *SectionTextView::nativeView(const TextViewWidget &forWidget) const {
    return m_widgetNativeViews->view(forWidget);
}

} // namespace ondrix
