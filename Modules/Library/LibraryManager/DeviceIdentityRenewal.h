#pragma once
#include "OndrixLibraryExport.h"
#include <QString>

namespace ondrix {

class LibraryManager;

/// A library copied to a second machine syncs, until one of the two notices,
/// as two installations under one device identity. The cloud service that
/// notices (another installation wrote under its identity) notes it in the
/// library and stops writing to the cloud; when the library is next set up
/// it gets a new identity before anything is written, and syncs as the new
/// installation it is. Its changes made under the old identity travel on as
/// that device's.
class ONDRIX_LIBRARY_EXPORT DeviceIdentityRenewal {
public:
    /// Notes that another installation writes under `deviceIdentifier`, this
    /// library's device identity.
    static void noteIdentityTaken(const LibraryManager &libraryManager, const QString &deviceIdentifier);
    /// Whether a new identity is waiting for the library's next set-up.
    [[nodiscard]] static bool isIdentityTaken(const LibraryManager &libraryManager, const QString &deviceIdentifier);
    /// During set-up, once the library's device is read: gives it a new
    /// identity when its identity was noted taken. Returns whether it did.
    static bool renewIfTaken(LibraryManager &libraryManager);
};

} // namespace ondrix
