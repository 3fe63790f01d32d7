/*
 * Wraps a widget's model object in a one-member JSON envelope and takes it out again.
 */
#include "TextTransformation/Widgets/WidgetData.h"
#include <QJsonDocument>
#include <QJsonValue>

namespace ondrix {

QByteArray widgetData(const QJsonObject &wrappingModel) {
    return QJsonDocument(QJsonObject{{QStringLiteral("value"), wrappingModel}}).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> modelInWidgetData(const QByteArray &data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Bytes that fail to parse give a null document, which is no object, so damaged or empty data
    // ends here.
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("value"));
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

} // namespace ondrix
