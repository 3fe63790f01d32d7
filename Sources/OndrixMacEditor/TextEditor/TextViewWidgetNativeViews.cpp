/*
 * Keeps a table from each in-text widget to the native view that shows it, adding, removing and
 * repositioning those views. The viewport owns them as their parent; the table holds guarded
 * pointers that turn null when a view is deleted elsewhere.
 */
#include "OndrixMacEditor/TextEditor/TextViewWidgetNativeViews.h"

#include "OndrixMacEditor/TextEditor/TextViewWidgetNativeView.h"

namespace ondrix {

void TextViewWidgetNativeViews::add(const std::shared_ptr<TextViewWidget> &widget, QWidget *viewport,
                                    QPointF scrollOffset) {
    auto *native = new TextViewWidgetNativeView(widget, viewport);
    m_views.insert(widget.get(), native);
    native->followWidget(scrollOffset);
}

// Taking the entry out first means a later follow no longer reaches the view while it awaits
// deletion.
void TextViewWidgetNativeViews::remove(const TextViewWidget &widget) {
    if (const QPointer<QWidget> native = m_views.take(&widget)) {
        native->hide();
        native->deleteLater();
    }
}

void TextViewWidgetNativeViews::follow(QPointF scrollOffset) const {
    for (const QPointer<QWidget> &view : std::as_const(m_views)) {
        if (auto *native = qobject_cast<TextViewWidgetNativeView *>(view.data()))
            native->followWidget(scrollOffset);
    }
}

} // namespace ondrix
