#include "TextTransformation/Widgets/HorizontalRuleWidget.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace ondrix {

namespace {

HorizontalRuleWidgetModel horizontalRuleWidgetModelIn(const QVariantMap &attributes) {
    const QVariant data = attributes.value(WidgetAttributeName::widgetData);
    if (data.typeId() == QMetaType::QByteArray)
        if (auto model = HorizontalRuleWidgetModel::withAttributeWidgetData(data.toByteArray()))
            return *model;
    return {};
}

} // namespace

HorizontalRuleWidget::HorizontalRuleWidget(const QVariantMap &withAttributes)
    : TextViewWidget(withAttributes), m_model(horizontalRuleWidgetModelIn(withAttributes)) {}

QByteArray HorizontalRuleWidget::widgetData() const {
    return m_model.attributeWidgetData();
}

void HorizontalRuleWidget::setWidgetData(const QByteArray &widgetData) {
    if (widgetData == m_model.attributeWidgetData())
        return;
    if (auto model = Model::withAttributeWidgetData(widgetData))
        m_model = *model;
}

QRectF HorizontalRuleWidget::attachmentAreaInText(const QRectF &forLineFragment, const QRectF &,
                                                  const std::optional<QVariantMap> &,
                                                  const std::optional<QVariantMap> &) const {
    return QRectF(0, 0, forLineFragment.width(), m_model.height());
}

void HorizontalRuleWidget::draw(QPainter &painter, const QRectF &) {
    if (!painter.isActive())
        return;
    const QRectF area = bounds();
    const qreal middle = area.center().y();
    const orvex::Color color = m_model.color();
    QPen pen(QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()), float(color.alpha())));
    pen.setWidthF(0.5);
    painter.save();
    painter.setPen(pen);
    painter.drawLine(QPointF(area.left(), middle), QPointF(area.right() - 15, middle));
    painter.restore();
}

} // namespace ondrix
