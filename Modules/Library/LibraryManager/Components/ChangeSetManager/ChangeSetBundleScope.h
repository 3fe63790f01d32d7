#pragma once
#include "OndrixLibraryExport.h"
#include <QHashFunctions>
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// Where a change-set bundle is known to exist. Stored and compared by raw value.
enum class ChangeSetBundleScope : qint16 {
    local = 0,           ///< on this installation only; new bundles start here
    cloud = 1,           ///< in the cloud only
    cloudAndLocal = 2,   ///< both in the cloud and here
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT qint16 rawValue(ChangeSetBundleScope scope);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ChangeSetBundleScope> fromRawValue(std::type_identity<ChangeSetBundleScope>, qint16 rawValue);

[[nodiscard]] inline size_t qHash(ChangeSetBundleScope scope, size_t seed = 0) {
    return ::qHash(static_cast<qint16>(scope), seed);
}

} // namespace ondrix
