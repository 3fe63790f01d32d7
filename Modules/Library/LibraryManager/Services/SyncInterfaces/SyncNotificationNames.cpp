/*
 * Keeps the notification's name in one place for posters and observers.
 */
#include "LibraryManager/Services/SyncInterfaces/SyncNotificationNames.h"

namespace ondrix {

QString cloudServiceDidDownloadBlobsNotificationName() { return QStringLiteral("cloudServiceDidDownloadBlobs"); }

} // namespace ondrix
