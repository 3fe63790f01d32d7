/*
 * Shows an in-text widget through a child QWidget that copies the widget's frame, visibility and
 * redisplay flag, and paints by letting the widget draw itself. The widget is held weakly, so
 * following and painting do nothing once it is gone. Widgets with Qt content of their own are told
 * when this view appears and goes.
 */
#include "OndrixMacEditor/TextEditor/TextViewWidgetNativeView.h"

#include <QPaintEvent>
#include <QPainter>
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace ondrix {

TextViewWidgetNativeContent::~TextViewWidgetNativeContent() = default;

TextViewWidgetNativeView::TextViewWidgetNativeView(const std::shared_ptr<TextViewWidget> &widget, QWidget *parent)
    : QWidget(parent), m_widget(widget) {
    if (auto *content = dynamic_cast<TextViewWidgetNativeContent *>(widget.get()))
        content->attachNativeView(this);
}

// An expired widget gives a null pointer here, the cast stays null and the call is skipped.
TextViewWidgetNativeView::~TextViewWidgetNativeView() {
    if (auto *content = dynamic_cast<TextViewWidgetNativeContent *>(widget().get()))
        content->attachNativeView(nullptr);
}

void TextViewWidgetNativeView::followWidget(QPointF scrollOffset) {
    const std::shared_ptr<TextViewWidget> live = widget();
    if (!live)
        return;
    // Rounds outwards to whole pixels so that no edge is cut: 10.5 to 30.5 becomes 10 to 31.
    const QRect geometry = live->frame().translated(-scrollOffset).toAlignedRect();
    if (this->geometry() != geometry)
        setGeometry(geometry);
    setVisible(!live->isHidden());
    if (auto *content = dynamic_cast<TextViewWidgetNativeContent *>(live.get()))
        content->layoutNativeContent();
    if (live->needsDisplay())
        update();
}

void TextViewWidgetNativeView::paintEvent(QPaintEvent *event) {
    const std::shared_ptr<TextViewWidget> live = widget();
    if (!live)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    live->draw(painter, QRectF(event->rect()));
    // Cleared after drawing, so followWidget requests no further update until the widget asks
    // again.
    live->setNeedsDisplay(false);
}

} // namespace ondrix
