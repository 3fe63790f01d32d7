#include "OndrixWidgetKit/Model/WidgetFamily.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::systemSmall: return QStringLiteral("small");
    case WidgetFamily::systemMedium: return QStringLiteral("medium");
    case WidgetFamily::systemLarge: return QStringLiteral("large");
    }
    return {};
}

std::optional<WidgetFamily> fromRawValue(std::type_identity<WidgetFamily>, const QString &raw) {
    return orvex::caseWithRawValue(raw, {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge});
}

// Close to the sizes desktop widgets are usually given; the large one is
// taller than 360 points, so it shows seven note rows.
QSizeF displaySize(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::systemSmall: return {170.0, 170.0};
    case WidgetFamily::systemMedium: return {364.0, 170.0};
    case WidgetFamily::systemLarge: return {364.0, 382.0};
    }
    return {};
}

} // namespace ondrix
