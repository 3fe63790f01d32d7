/*
 * Ties a horizontal rule's model to the widget data stored in the text: the constructor and
 * `setWidgetData` decode it, and `widgetData` encodes it again. The model supplies the height of
 * the area, while the width follows the line fragment. Drawing is left to the installed painting
 * object.
 */
#include "TextTransformation/Widgets/HorizontalRuleWidget.h"

#include "TextTransformation/Attachments/NoteTextPainting.h"

namespace ondrix {

namespace {

HorizontalRuleWidgetModel horizontalRuleWidgetModelIn(const QVariantMap &attributes) {
    const QVariant data = attributes.value(WidgetAttributeName::widgetData);
    // The type must match exactly: a string, say, is not converted but leads to the default model.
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
    // With no painting installed nothing is drawn; the local pointer keeps the painting alive
    // during the call.
    if (const std::shared_ptr<const NoteTextPainting> painting = NoteTextPainting::installed())
        painting->drawHorizontalRule(*this, painter);
}

} // namespace ondrix
