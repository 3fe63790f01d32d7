/*
 * Converts widget kinds to and from their raw strings, and builds the configuration's kind string
 * on top of them.
 */
#include "OndrixWidgetKit/Model/WidgetKind.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(WidgetKind kind) {
    switch (kind) {
    case WidgetKind::upcoming: return QStringLiteral("upcoming");
    case WidgetKind::note: return QStringLiteral("note");
    case WidgetKind::project: return QStringLiteral("project");
    }
    // Reached only by a value outside the enum; kindString() would then return the bare prefix.
    return {};
}

std::optional<WidgetKind> fromRawValue(std::type_identity<WidgetKind>, const QString &raw) {
    return orvex::caseWithRawValue(raw, {WidgetKind::upcoming, WidgetKind::note, WidgetKind::project});
}

QString kindString(WidgetKind kind) {
    return QStringLiteral("com.tarvelo.ondrix.widget.") + rawValue(kind);
}

} // namespace ondrix
