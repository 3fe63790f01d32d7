#pragma once
#include "OndrixCloudContainerExport.h"
#include <QString>
#include "Platform/CloudKit/CKError.h"

namespace platform {

/// The error of a container folder that could not be written (or locked),
/// saying what is wrong with it, with the folder: missing
/// (networkUnavailable), read-only (permissionFailure), out of room
/// (quotaExceeded); anything else is a transient networkFailure carrying
/// `failure`. `errorNumber` is the failing call's errno when known, else 0;
/// the folder itself is looked at too.
[[nodiscard]] ONDRIX_CLOUD_CONTAINER_EXPORT CKError containerFolderFailure(const QString &folder, int errorNumber, const QString &failure);

} // namespace platform
