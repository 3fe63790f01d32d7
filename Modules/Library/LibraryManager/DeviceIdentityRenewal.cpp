/*
 * Keeps a small marker file in the library's persistent info folder that holds the text of one
 * device identifier. Noting a taken identity writes the marker; the renewal compares it with the
 * current device's identifier, sets the device again under a fresh UUID and then deletes the
 * marker. Because the marker names the identity it refers to, it has no effect on a device with a
 * different identifier.
 */
#include "LibraryManager/DeviceIdentityRenewal.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/FileSystem/AtomicFileWrite.h"

namespace ondrix {

namespace {

QString takenIdentityPath(const LibraryManager &libraryManager) {
    return QDir(libraryManager.directoryURL(LibraryDirectory::persistentInfo).toLocalFile())
        .filePath(QStringLiteral("TakenDeviceIdentity"));
}

QString takenIdentity(const LibraryManager &libraryManager) {
    QFile file(takenIdentityPath(libraryManager));
    // A marker that cannot be opened reads as an empty string, just like an empty one, and
    // trimming lets a trailing newline still match.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

void DeviceIdentityRenewal::noteIdentityTaken(const LibraryManager &libraryManager, const QString &deviceIdentifier) {
    if (!platform::writeFileAtomically(takenIdentityPath(libraryManager), deviceIdentifier.toUtf8()))
        ORVEX_LOG_ERROR(QStringLiteral("Could not note that the device identity is taken: ") + takenIdentityPath(libraryManager));
}

bool DeviceIdentityRenewal::isIdentityTaken(const LibraryManager &libraryManager, const QString &deviceIdentifier) {
    // An absent marker reads as empty, so without the first test an empty identifier would equal
    // it and count as taken.
    return !deviceIdentifier.isEmpty() && takenIdentity(libraryManager) == deviceIdentifier;
}

bool DeviceIdentityRenewal::renewIfTaken(LibraryManager &libraryManager) {
    const std::optional<Device> current = libraryManager.currentDevice();
    if (!current || !isIdentityTaken(libraryManager, current->identifier()))
        return false;
    // Everything but the identity stays: the name, the owner, the library's
    // creation date.
    QVariantMap dictionary = current->propertyDictionary();
    const QString renewed = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    dictionary.insert(rawValue(DeviceProperty::identifier), renewed);
    libraryManager.setCurrentDevice(Device::withPropertyDictionary(dictionary));
    // The result is not checked: a marker left behind still holds the old identifier, which
    // differs from the renewed one.
    QFile::remove(takenIdentityPath(libraryManager));
    ORVEX_LOG_INFO(QStringLiteral("Another installation syncs under this library's device identity ") + current->identifier()
                   + QStringLiteral(" (the library was copied); this one syncs as ") + renewed + QStringLiteral(" from now on."));
    return true;
}

} // namespace ondrix
