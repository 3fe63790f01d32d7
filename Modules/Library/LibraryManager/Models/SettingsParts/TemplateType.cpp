/*
 * Converts template types to their text names and back; both functions list the cases by hand, so
 * a new type must be added to the switch and to the list.
 */
#include "LibraryManager/Models/SettingsParts/TemplateType.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(TemplateType type) {
    switch (type) {
    case TemplateType::document: return QStringLiteral("document");
    case TemplateType::section: return QStringLiteral("section");
    case TemplateType::tag: return QStringLiteral("tag");
    }
    return {};
}

std::optional<TemplateType> fromRawValue(std::type_identity<TemplateType>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {TemplateType::document, TemplateType::section, TemplateType::tag});
}

} // namespace ondrix
