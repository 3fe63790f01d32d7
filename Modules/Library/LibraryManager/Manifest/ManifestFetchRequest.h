#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <optional>
#include "LibraryManager/Manifest/ManifestPredicate.h"
#include "LibraryManager/Manifest/ManifestSortDescriptor.h"

namespace ondrix {

/// What a manifest fetch or delete selects: the entries matching
/// `predicate`, ordered by `sortDescriptors` (ties, and everything when there
/// are none, in the order the entries were inserted), at most `fetchLimit` of
/// them. A limit of 0 or less selects nothing.
struct ONDRIX_LIBRARY_EXPORT ManifestFetchRequest {
    ManifestPredicate predicate;
    QList<ManifestSortDescriptor> sortDescriptors;
    std::optional<qsizetype> fetchLimit;
};

} // namespace ondrix
