/*
 * Turns a manifest column type into its number and back, and gives the words that error texts use
 * for it. The way back picks from a list written out by hand, so an enumerator added to the header
 * must also be added to that list and to the switch in `description`.
 */
#include "LibraryManager/Manifest/ManifestAttributeType.h"
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

quint16 rawValue(ManifestAttributeType type) {
    return static_cast<quint16>(type);
}

std::optional<ManifestAttributeType> fromRawValue(std::type_identity<ManifestAttributeType>, quint16 rawValue) {
    return orvex::caseWithRawValue(rawValue, {ManifestAttributeType::integer16, ManifestAttributeType::integer64,
                                              ManifestAttributeType::string, ManifestAttributeType::boolean,
                                              ManifestAttributeType::date});
}

QString description(ManifestAttributeType type) {
    switch (type) {
    case ManifestAttributeType::integer16: return QStringLiteral("16-bit integer");
    case ManifestAttributeType::integer64: return QStringLiteral("64-bit integer");
    case ManifestAttributeType::string: return QStringLiteral("string");
    case ManifestAttributeType::boolean: return QStringLiteral("Boolean");
    case ManifestAttributeType::date: return QStringLiteral("date");
    }
    // Reached only when a number cast to the enum matches none of its enumerators.
    return {};
}

} // namespace ondrix
