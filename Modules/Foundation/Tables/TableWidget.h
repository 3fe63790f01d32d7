#pragma once
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace ondrix {

/// The view of a table inside note text. The platform layer's table widget
/// factory makes it (see TableWidgetFactory); the widget layout manager
/// keeps it over its character like any other widget.
class TableWidget : public TextViewWidget {
public:
    using TextViewWidget::TextViewWidget;
    [[nodiscard]] TextViewWidgetType type() const override { return TextViewWidgetType::table; }
};

} // namespace ondrix
