#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointF>
#include <QWidget>
#include <memory>

namespace ondrix {

class TextViewWidget;

/// A widget that shows Qt widgets of its own (a table's cell editors and
/// buttons) inside the native view over its character.
class ONDRIX_MAC_EDITOR_EXPORT TextViewWidgetNativeContent {
public:
    virtual ~TextViewWidgetNativeContent();
    /// The view that shows the widget from now on; null when it goes, and
    /// the content must then leave it (the view deletes its children).
    virtual void attachNativeView(QWidget *view) = 0;
    /// The view followed the widget's frame: place the content again.
    virtual void layoutNativeContent() = 0;
};

/// The child widget that shows an in-text widget (a rule, a table) over its
/// character. The widget keeps its frame in the text view's content
/// coordinates; this view follows it, moved by the scroll offset, and paints
/// by asking the widget to draw itself. Clicks it does not take go on to the
/// text view underneath.
class ONDRIX_MAC_EDITOR_EXPORT TextViewWidgetNativeView : public QWidget {
    Q_OBJECT
public:
    TextViewWidgetNativeView(const std::shared_ptr<TextViewWidget> &widget, QWidget *parent);
    ~TextViewWidgetNativeView() override;

    [[nodiscard]] std::shared_ptr<TextViewWidget> widget() const { return m_widget.lock(); }
    /// Takes the widget's frame (less the scroll offset), visibility and
    /// pending redisplay.
    void followWidget(QPointF scrollOffset);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::weak_ptr<TextViewWidget> m_widget;
};

} // namespace ondrix
