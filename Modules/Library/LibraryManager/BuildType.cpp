/*
 * Converts build types to 16-bit numbers and back, where only debug and release are offered as
 * matches.
 */
#include "LibraryManager/BuildType.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

qint16 rawValue(BuildType type) {
    return static_cast<qint16>(type);
}

std::optional<BuildType> fromRawValue(std::type_identity<BuildType>, qint16 rawValue) {
    return orvex::caseWithRawValue(rawValue, {BuildType::debug, BuildType::release});
}

} // namespace ondrix
