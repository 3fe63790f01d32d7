#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "LibraryManager/Manifest/ManifestAttributeType.h"

namespace ondrix {

/// One key property of a manifest entry type: the property-dictionary key
/// whose value is copied into an indexed column of that name and type.
struct ONDRIX_LIBRARY_EXPORT ManifestKeyProperty {
    QString name;
    ManifestAttributeType attributeType = ManifestAttributeType::string;

    friend bool operator==(const ManifestKeyProperty &, const ManifestKeyProperty &) = default;
};

} // namespace ondrix
