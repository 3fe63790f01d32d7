#pragma once
#include "OndrixMacEditorExport.h"
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <memory>

class QWidget;

namespace ondrix {

class TextViewWidget;

/// The child widgets of a text view's viewport that show its in-text
/// widgets (tables, rules), one per widget view, each following its
/// widget's frame as the text scrolls.
class ONDRIX_MAC_EDITOR_EXPORT TextViewWidgetNativeViews {
public:
    /// Shows the widget in a new child of `viewport`, placed for the scroll offset.
    void add(const std::shared_ptr<TextViewWidget> &widget, QWidget *viewport, QPointF scrollOffset);
    /// Hides the widget's child at once; it is deleted when control returns
    /// to the event loop.
    void remove(const TextViewWidget &widget);
    /// None when the widget is not shown here.
    [[nodiscard]] QWidget *view(const TextViewWidget &widget) const { return m_views.value(&widget).data(); }
    [[nodiscard]] bool isEmpty() const { return m_views.isEmpty(); }
    /// Moves every child to its widget's frame.
    void follow(QPointF scrollOffset) const;

private:
    QHash<const TextViewWidget *, QPointer<QWidget>> m_views;
};

} // namespace ondrix
