/*
 * Converts a bundle scope to and from its stored 16-bit number; a number other than 0, 1 or 2
 * yields no scope.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleScope.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

qint16 rawValue(ChangeSetBundleScope scope) { return static_cast<qint16>(scope); }

std::optional<ChangeSetBundleScope> fromRawValue(std::type_identity<ChangeSetBundleScope>, qint16 rawValue) {
    using S = ChangeSetBundleScope;
    return orvex::caseWithRawValue(rawValue, {S::local, S::cloud, S::cloudAndLocal});
}

} // namespace ondrix
