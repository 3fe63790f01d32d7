/*
 * Finds the app extensions that keep a library next to this one and brings their store changes
 * into the main library. A scan reads the device record of each extension folder and the result
 * replaces the registered set, which the device queries then use. checkForLocalChanges rescans,
 * collects the changed stores each extension lists, takes those stores off the sync services'
 * local-only lists, has the store manager examine them and finally clears the extensions' lists.
 * The order matters, because a list cleared too early would lose changes if the process ended in
 * between.
 */
#include "LibraryManager/LibraryExtensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>
#include "Core/CaughtError.h"
#include "Core/DecodingError.h"
#include "Core/FileURL.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/SyncInterfaces/LocalOnlyUploads.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/PropertyListForm.h"

namespace ondrix {

namespace {

/// The device record at `url`: none when there is no readable file; an
/// error when the file cannot be read or holds no device record.
std::optional<Device> readDevice(const QUrl &url) {
    if (!orvex::resourceIsReadableFile(url))
        return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("LibraryExtensions"), 50,
                              QStringLiteral("Could not read the Info.plist data at '") + url.toString() + QLatin1Char('\''));
    const QByteArray data = file.readAll();
    // readAll reports a failure only through the file's error state, and the bytes it returns may
    // then be incomplete, so the state is checked before they are parsed.
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(QStringLiteral("LibraryExtensions"), 50,
                              QStringLiteral("Could not read the Info.plist data at '") + url.toString() + QLatin1Char('\''));
    // A record without identity names no device.
    const QVariantMap dictionary = orvex::dictionaryWithPropertyList(data);
    const QString identifierKey = rawValue(DeviceProperty::identifier);
    if (!dictionary.contains(identifierKey))
        throw DecodingError(DecodingError::Case::keyNotFound, identifierKey);
    const QVariant identifier = dictionary.value(identifierKey);
    // A key that is present but holds a non-string or an empty string counts as a type mismatch,
    // apart from the missing key above.
    if (identifier.typeId() != QMetaType::QString || identifier.toString().isEmpty())
        throw DecodingError(DecodingError::Case::typeMismatch, identifierKey);
    return Device::withPropertyList(data);
}

void removeFromLocalOnlyUploads(LocalOnlyUploads &service, const QString &storeIdentifier) {
    QSet<QString> identifiers = service.identifiersOfStoresUploadingForOnlyTheLocalDevice();
    // remove returns false when the store was not in the set, and the service is then left
    // unwritten.
    if (identifiers.remove(storeIdentifier))
        service.setIdentifiersOfStoresUploadingForOnlyTheLocalDevice(identifiers);
}

/// The library's sync services, which keep such lists.
std::vector<std::shared_ptr<LocalOnlyUploads>> localOnlyUploadLists(const LibraryManager &libraryManager) {
    std::vector<std::shared_ptr<LocalOnlyUploads>> lists;
    for (const auto &[type, service] : libraryManager.services())
        if (auto list = std::dynamic_pointer_cast<LocalOnlyUploads>(service))
            lists.push_back(std::move(list));
    return lists;
}

} // namespace

// Looks beside the shared root, not inside it: for /Lib/Main the folder is /Lib/Extensions. A
// missing folder gives an empty set, not an error.
QSet<Extension> LibraryExtensions::scanExtensions(const QUrl &sharedRoot) {
    const QUrl folder = appendingPathComponent(deletingLastPathComponent(sharedRoot), QStringLiteral("Extensions"));
    const QDir directory(folder.toLocalFile());
    QSet<Extension> found;
    if (!directory.exists())
        return found;
    const QFileInfoList entries = directory.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QUrl root = QUrl::fromLocalFile(entry.absoluteFilePath());
        // An extension's folder serves as both of its roots, so the record of
        // /Lib/Extensions/Share is /Lib/Extensions/Share/PersistentInfo/Info.plist.
        const QUrl record = appendingPathComponent(url(LibraryDirectory::persistentInfo, root, root), QStringLiteral("Info.plist"));
        // The try lies inside the loop, so one damaged record costs only that extension and the
        // scan goes on.
        try {
            // A folder with no readable record is skipped without a log entry; only a record that
            // fails to be read or decoded is logged.
            if (const std::optional<Device> device = readDevice(record))
                found.insert(Extension(entry.fileName(), device->identifier(), root));
        } catch (...) {
            const platform::ErrorPointer error = caughtError();
            orvex::Log().error([&] {
                return QStringLiteral("Skipping the app extension at ") + root.toString()
                    + QStringLiteral(": its device record cannot be read due to error: ") + error->description();
            });
        }
    }
    return found;
}

// The scan finishes before the value is set, so a scan that throws leaves the earlier set in
// place.
void LibraryExtensions::registerExtensions(const QUrl &sharedRoot) { m_extensions.setValue(scanExtensions(sharedRoot)); }

QSet<QString> LibraryExtensions::extensionDeviceIdentifiers() const {
    QSet<QString> identifiers;
    for (const Extension &extension : extensions())
        identifiers.insert(extension.deviceIdentifier());
    return identifiers;
}

// Compares identifiers only, and builds the identifier set anew on each call.
bool LibraryExtensions::isExtension(const Device &device) const {
    return extensionDeviceIdentifiers().contains(device.identifier());
}

// Leaves at once when the library has no store manager, before any list is read, so the
// extensions' changes stay listed for a later call. Failures of the scan or of a single store are
// logged and do not reach the caller.
void LibraryExtensions::checkForLocalChanges(LibraryManager &libraryManager) {
    const std::shared_ptr<StoreManager> storeManager = libraryManager.component<StoreManager>();
    if (!storeManager)
        return;
    try {
        // Rescans first so that an extension installed since the last call is included; if this
        // fails, the work continues with the set registered before.
        registerExtensions(libraryManager.sharedRoot());
    } catch (...) {
        const platform::ErrorPointer error = caughtError();
        orvex::Log().error([&] { return QStringLiteral("Failed to register new app extensions due to error: ") + error->description(); });
    }

    // Each list is read now and cleared of exactly what was read only after
    // the stores were examined: an identifier added meanwhile stays, and one
    // read by a process that ends before the examination is read again.
    const QSet<Extension> known = extensions();
    QHash<Extension, QStringList> listed;
    // Merges the lists, so a store changed by two extensions is examined once.
    QSet<QString> storeIdentifiers;
    for (const Extension &extension : known) {
        const QStringList changed = extension.checkForChanges();
        listed.insert(extension, changed);
        storeIdentifiers.unite(QSet<QString>(changed.cbegin(), changed.cend()));
    }

    const std::vector<std::shared_ptr<LocalOnlyUploads>> syncServices = localOnlyUploadLists(libraryManager);
    for (const QString &identifier : std::as_const(storeIdentifiers)) {
        // Runs before the examination, so the store is already off these lists when the store
        // manager looks at it.
        for (const std::shared_ptr<LocalOnlyUploads> &service : syncServices)
            removeFromLocalOnlyUploads(*service, identifier);
        // Caught for each store, so a failure in one does not keep the remaining stores from being
        // examined.
        try {
            storeManager->checkForLocalChanges(identifier);
        } catch (...) {
            const platform::ErrorPointer error = caughtError();
            orvex::Log().warning([&] {
                return QStringLiteral("Failed to check for local changes in store with identifier ") + identifier
                    + QStringLiteral(": ") + error->description();
            });
        }
    }

    // Goes through the same set that was read above, so each extension has an entry in listed and
    // is told exactly the identifiers it reported.
    for (const Extension &extension : known)
        extension.markAsUpToDate(listed.value(extension));
}

} // namespace ondrix
