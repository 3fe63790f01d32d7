#pragma once
#include "OndrixLibraryExport.h"
#include <QSet>
#include <QString>
#include <QUrl>
#include "LibraryManager/Extension.h"
#include "OrvexFoundation/Concurrency/SafeProperty.h"

namespace ondrix {

class Device;
class LibraryManager;

/// The app extensions a library knows, and the main application's side of
/// the hand-over of the stores they changed.
///
/// The extensions are found by a scan of the folder "Extensions" beside the
/// shared root: each direct subfolder with a readable device record
/// ("PersistentInfo/Info.plist") is one. The known set is replaced whole by
/// each scan. It may be read from any thread.
class ONDRIX_LIBRARY_EXPORT LibraryExtensions {
public:
    LibraryExtensions() = default;
    LibraryExtensions(const LibraryExtensions &) = delete;
    LibraryExtensions &operator=(const LibraryExtensions &) = delete;

    /// The extensions installed beside `sharedRoot`. A missing or unreadable
    /// folder gives none. A subfolder whose record is missing is no
    /// extension; one whose record cannot be read or decoded is logged and
    /// skipped, so one broken extension never keeps the library from opening.
    [[nodiscard]] static QSet<Extension> scanExtensions(const QUrl &sharedRoot);

    /// Replaces the known extensions with a new scan.
    void registerExtensions(const QUrl &sharedRoot);
    [[nodiscard]] QSet<Extension> extensions() const { return m_extensions.value(); }
    [[nodiscard]] QSet<QString> extensionDeviceIdentifiers() const;
    [[nodiscard]] bool isExtension(const Device &device) const;

    /// Takes over the stores the extensions changed: scans the extensions
    /// anew, reads each one's list, takes each listed store out of the cloud
    /// services' local-only uploads, has the store manager examine it, and
    /// then removes from each list what was taken over (see
    /// Extension::markAsUpToDate). Runs on the caller's thread; does
    /// nothing, and clears nothing, in a library without store manager.
    void checkForLocalChanges(LibraryManager &libraryManager);

private:
    orvex::SafeProperty<QSet<Extension>> m_extensions;
};

} // namespace ondrix
