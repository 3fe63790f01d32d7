#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace ondrix {

// The envelope a widget's model travels in as widget data: the bytes of a
// JSON object with one member, "value", holding the model's own object.

/// The envelope around a model's object.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QByteArray widgetData(const QJsonObject &wrappingModel);
/// The model's object inside widget data; nothing for bytes that are not
/// JSON, or an object without a "value" object.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<QJsonObject> modelInWidgetData(const QByteArray &data);

} // namespace ondrix
