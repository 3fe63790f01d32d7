#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

// Where the system keeps shared and per-user files on Linux.
//
// App-group containers, shared by every deliverable of one group, live in
//   $ONDRIX_GROUP_CONTAINERS_ROOT/<group identifier>/   when that variable is set
//                                                       (tests and sandboxes point it at a scratch folder)
//   $XDG_DATA_HOME/group-containers/<group identifier>/ otherwise, XDG_DATA_HOME
//                                                       defaulting to ~/.local/share
// The environment is read on every call.

/// The folder that holds every group container (not created here).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QString groupContainersRoot();

/// The file URL (ending in "/") of an application group's container, created
/// when missing. None when the identifier is not one safe path component
/// (empty, ".", "..", or holding "/" or NUL) or the folder cannot be created.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<QUrl> containerURL(const QString &forSecurityApplicationGroupIdentifier);

/// The file URL (ending in "/") of the user's Documents folder; none when the
/// system names none. Not created here.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<QUrl> documentsDirectory();

} // namespace platform
