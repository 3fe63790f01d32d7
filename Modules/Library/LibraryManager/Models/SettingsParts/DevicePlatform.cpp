/*
 * Converts device platforms to and from the texts that stand for them in a device's property
 * dictionary.
 */
#include "LibraryManager/Models/SettingsParts/DevicePlatform.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

// Stored records hold these texts, so they must stay as they are; a number outside the enum gives
// an empty string.
QString rawValue(DevicePlatform platform) {
    switch (platform) {
    case DevicePlatform::macOS: return QStringLiteral("macOS");
    case DevicePlatform::iOS: return QStringLiteral("iOS");
    case DevicePlatform::tvOS: return QStringLiteral("tvOS");
    case DevicePlatform::watchOS: return QStringLiteral("watchOS");
    case DevicePlatform::web: return QStringLiteral("web");
    case DevicePlatform::android: return QStringLiteral("android");
    case DevicePlatform::other: return QStringLiteral("other");
    }
    return {};
}

std::optional<DevicePlatform> fromRawValue(std::type_identity<DevicePlatform>, const QString &rawValue) {
    using P = DevicePlatform;
    // A new platform must be added to this list as well as to the switch above.
    return orvex::caseWithRawValue(rawValue, {P::macOS, P::iOS, P::tvOS, P::watchOS, P::web, P::android, P::other});
}

} // namespace ondrix
