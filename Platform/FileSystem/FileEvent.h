#pragma once
#include "OndrixPlatformExport.h"
#include <QFlags>
#include <QList>
#include <QString>

namespace platform {

/// What happened to a path reported by a `FileEventStream`.
enum class FileEventFlag : quint32 {
    none = 0,
    created = 1u << 0,
    removed = 1u << 1,
    renamed = 1u << 2,      ///< moved away from or to this path
    modified = 1u << 3,     ///< contents or metadata changed
    isDirectory = 1u << 4,  ///< the item is a folder (file granularity only)
    isFile = 1u << 5,       ///< the item is not a folder (file granularity only)
    /// Events were lost (the kernel's queue overflowed, or a folder could not be
    /// watched); the path must be examined again in full.
    rescanNeeded = 1u << 6,
    /// A watched root itself was removed or moved away; nothing more is
    /// reported for it.
    rootChanged = 1u << 7,
};
Q_DECLARE_FLAGS(FileEventFlags, FileEventFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileEventFlags)

/// One reported change: a path (clean and absolute, without a trailing
/// slash), what happened to it since the previous delivery, and an
/// identifier that grows with every event in the process.
struct ONDRIX_PLATFORM_EXPORT FileEvent {
    QString path;
    FileEventFlags flags;
    quint64 identifier = 0;

    friend bool operator==(const FileEvent &, const FileEvent &) = default;
};

/// A readable text of flags, such as "created|isFile", for logs and tests.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QString fileEventFlagsDescription(FileEventFlags flags);

} // namespace platform
