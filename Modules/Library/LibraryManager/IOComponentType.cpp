/*
 * Maps each format family to its number and back; the reverse compares against the listed cases,
 * so 15 matches none of them.
 */
#include "LibraryManager/IOComponentType.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

qint16 rawValue(IOComponentType type) { return static_cast<qint16>(type); }

std::optional<IOComponentType> fromRawValue(std::type_identity<IOComponentType>, qint16 raw) {
    using T = IOComponentType;
    // A new enum case must be added to this list as well, or its raw value will not be found.
    return orvex::caseWithRawValue<T>(raw, {T::ondrix, T::simplenote, T::markdown, T::appleNotes, T::evernote});
}

} // namespace ondrix
