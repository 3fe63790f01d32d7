#pragma once
#include "OndrixLibraryExport.h"
#include <QString>

namespace ondrix {

/// One sort key of a manifest fetch: a key property and its direction.
/// Entries without a value for the key come first in ascending order and
/// last in descending order; texts order by their UTF-8 bytes.
struct ONDRIX_LIBRARY_EXPORT ManifestSortDescriptor {
    QString key;
    bool ascending = true;

    friend bool operator==(const ManifestSortDescriptor &, const ManifestSortDescriptor &) = default;
};

} // namespace ondrix
