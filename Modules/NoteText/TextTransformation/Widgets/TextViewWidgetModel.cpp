/*
 * Turns widget models into the attributes of a widget character and reads them back.
 * widgetAttributedString writes a model's type, data and identifier onto a character with a fresh
 * attachment, and HorizontalRuleWidgetModel encodes itself to JSON and decodes from it. The field
 * names and raw type strings form the shared format: the writing and the reading side must change
 * together, or existing widget characters no longer decode.
 */
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include "Models/DocumentPart.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/WidgetData.h"

namespace ondrix {

// Whatever is not a table is written as a rule, so a further type needs its own branch here as
// well as in fromRawValue.
QString rawValue(TextViewWidgetType type) {
    return type == TextViewWidgetType::table ? QStringLiteral("table") : QStringLiteral("horizontalRule");
}

std::optional<TextViewWidgetType> fromRawValue(std::type_identity<TextViewWidgetType>, const QString &rawValue) {
    if (rawValue == QLatin1String("table"))
        return TextViewWidgetType::table;
    if (rawValue == QLatin1String("horizontalRule"))
        return TextViewWidgetType::horizontalRule;
    return std::nullopt;
}

TextViewWidgetModel::~TextViewWidgetModel() = default;
TextViewWidgetTextAttachment::~TextViewWidgetTextAttachment() = default;

platform::MutableAttributedString widgetAttributedString(TextViewWidgetType type, const TextViewWidgetModel &model) {
    platform::MutableAttributedString widget(
        platform::attributedStringWithAttachment(std::make_shared<TextViewWidgetTextAttachment>()));
    widget.addAttribute(WidgetAttributeName::widgetType, rawValue(type), widget.wholeRange());
    widget.addAttribute(WidgetAttributeName::widgetData, model.attributeWidgetData(), widget.wholeRange());
    // With this attribute widgetTypeAndIdentifier can name the widget without decoding its data.
    widget.addAttribute(WidgetAttributeName::widgetIdentifier, model.widgetIdentifier(), widget.wholeRange());
    return widget;
}

HorizontalRuleWidgetModel::HorizontalRuleWidgetModel()
    : HorizontalRuleWidgetModel(newRecordIdentifier(), 20, orvex::Color().hexString()) {}

HorizontalRuleWidgetModel::HorizontalRuleWidgetModel(QString widgetIdentifier, double height, QString colorHexString)
    : m_widgetIdentifier(std::move(widgetIdentifier)), m_height(height), m_colorHexString(std::move(colorHexString)) {}

// The string is checked here and not on construction, so an unreadable one is kept and encoded
// again unchanged.
orvex::Color HorizontalRuleWidgetModel::color() const {
    return orvex::Color::withHexString(m_colorHexString).value_or(orvex::Color());
}

bool operator==(const HorizontalRuleWidgetModel &a, const HorizontalRuleWidgetModel &b) {
    // Colours are compared as text, so two spellings that differ only in case are unequal.
    return a.widgetIdentifier() == b.widgetIdentifier() && a.height() == b.height() &&
           a.colorHexString() == b.colorHexString();
}

QByteArray HorizontalRuleWidgetModel::attributeWidgetData() const {
    return widgetData(QJsonObject{{QStringLiteral("widgetIdentifier"), m_widgetIdentifier},
                                  {QStringLiteral("height"), m_height},
                                  {QStringLiteral("colorHexString"), m_colorHexString}});
}

std::optional<HorizontalRuleWidgetModel> HorizontalRuleWidgetModel::withAttributeWidgetData(const QByteArray &data) {
    const auto found = modelInWidgetData(data);
    if (!found)
        return std::nullopt;
    const QJsonObject &model = *found;
    const QJsonValue identifier = model.value(QStringLiteral("widgetIdentifier"));
    const QJsonValue height = model.value(QStringLiteral("height"));
    const QJsonValue color = model.value(QStringLiteral("colorHexString"));
    // The height must be a JSON number, so the string "20" fails. Its range is not checked: 0 or a
    // negative height is accepted.
    if (!identifier.isString() || !height.isDouble() || !color.isString())
        return std::nullopt;
    return HorizontalRuleWidgetModel(identifier.toString(), height.toDouble(), color.toString());
}

} // namespace ondrix
