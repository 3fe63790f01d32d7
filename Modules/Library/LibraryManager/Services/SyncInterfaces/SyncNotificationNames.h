#pragma once
#include "OndrixLibraryExport.h"
#include <QString>

namespace ondrix {

/// "cloudServiceDidDownloadBlobs": posted on the main thread by a sync
/// service after downloaded blobs reached their stores, for the lists that
/// show those attachments.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString cloudServiceDidDownloadBlobsNotificationName();

} // namespace ondrix
