#pragma once
#include "OndrixLibraryExport.h"
#include <QSet>
#include <QString>

namespace ondrix {

/// A sync service's list of stores whose uploads carry only this device's
/// changes. The library empties it of the stores an app extension changed
/// when it takes over the extension's changes; the sync services, which
/// live above the library, keep the list.
class ONDRIX_LIBRARY_EXPORT LocalOnlyUploads {
public:
    virtual ~LocalOnlyUploads() = default;

    [[nodiscard]] virtual QSet<QString> identifiersOfStoresUploadingForOnlyTheLocalDevice() const = 0;
    virtual void setIdentifiersOfStoresUploadingForOnlyTheLocalDevice(const QSet<QString> &identifiers) = 0;

protected:
    LocalOnlyUploads() = default;
    LocalOnlyUploads(const LocalOnlyUploads &) = default;
    LocalOnlyUploads &operator=(const LocalOnlyUploads &) = default;
};

} // namespace ondrix
