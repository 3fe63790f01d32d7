// This installation's identity: the device record in the library's
// "PersistentInfo/Info.plist", how it is read, made, refreshed and saved,
// and the main application's device.

#include "LibraryManager/LibraryManager.h"

#include <QDebug>
#include <QFile>
#include <QUuid>
#include "Core/CaughtError.h"
#include "Core/DecodingError.h"
#include "Core/FileOperations.h"
#include "Core/FileURL.h"
#include "LibraryManager/ContainerConfiguration.h"
#include "LibraryManager/Models/SettingsParts/CurrentMachine.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/MakeError.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyListForm.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

namespace {

// This code goes into the error readDevice throws when the record's file exists but its bytes
// cannot be read.
constexpr int infoPlistNotReadCode = 50;
const QString infoPlistName = QStringLiteral("Info.plist");
// Both readDevice and makeNewCurrentDevice put this on the device, so a record read from disk and
// a new one carry the same store identifier.
const QString settingsStoreIdentifier = QStringLiteral("Settings");

QString describe(const QVariantMap &dictionary) {
    QString text;
    // The QDebug temporary dies at the end of this statement, which flushes its output into the
    // string before it is returned.
    QDebug(&text).noquote() << dictionary;
    return text;
}

} // namespace

// MARK: The current device

std::optional<Device> LibraryManager::currentDevice() const {
    // One snapshot of the pointer serves both the null test and the copy, so a setCurrentDevice
    // running in between cannot mix two devices.
    const std::shared_ptr<const Device> device = m_currentDevice.value();
    return device ? std::optional<Device>(*device) : std::nullopt;
}

// Swaps in a new immutable device instead of changing the old one, so whoever still holds the old
// pointer keeps a consistent value. This changes memory only; the record on disk follows with
// saveCurrentDeviceInfo.
void LibraryManager::setCurrentDevice(const std::optional<Device> &device) {
    m_currentDevice.setValue(device ? std::make_shared<const Device>(*device) : nullptr);
}

// Precondition for the accessors below: the device must have been set, otherwise this is a fatal
// error. The result is a copy, so a change to it counts only once it is passed to
// setCurrentDevice.
Device LibraryManager::requireCurrentDevice() const {
    const std::shared_ptr<const Device> device = m_currentDevice.value();
    if (!device)
        orvex::fatalError(QStringLiteral("The current device is not known before the library has been set up"));
    return *device;
}

QString LibraryManager::currentDeviceIdentifier() const {
    return requireCurrentDevice().identifier();
}

bool LibraryManager::isCurrent(const Device &device) const {
    return device.identifier() == currentDeviceIdentifier();
}

std::optional<QString> LibraryManager::currentDeviceName() const {
    return requireCurrentDevice().name();
}

QString LibraryManager::libraryOwner() const {
    if (const std::optional<QString> owner = requireCurrentDevice().libraryOwner())
        return *owner;
    // An owner stored as an empty string is returned as it is; only an absent one falls back to
    // the machine's user name, and then to an empty string.
    return CurrentMachine::fullUserName().value_or(QString());
}

void LibraryManager::setLibraryOwner(const QString &libraryOwner) {
    Device device = requireCurrentDevice();
    device.setLibraryOwner(libraryOwner);
    // Must come before the save, because saveCurrentDeviceInfo takes the device from
    // m_currentDevice again.
    setCurrentDevice(device);
    saveCurrentDeviceInfo();
}

std::optional<platform::Date> LibraryManager::creationDate() const {
    return requireCurrentDevice().libraryCreationDate();
}

// The main application is told by its folders, not by its bundle: its private root and the shared
// root are the same place.
bool LibraryManager::isMainApplication() const {
    std::lock_guard lock(m_mutex);
    return sameLocation(m_privateRoot, m_sharedRoot);
}

bool LibraryManager::isExtension() const {
    return !isMainApplication();
}

bool LibraryManager::isAuxiliaryApplication() {
    return ContainerConfiguration::isAuxiliaryApplication(platform::Bundle::main());
}

bool LibraryManager::isMainApplication(const Device &device) const {
    return isCurrent(device);
}

// Outside the main application the device comes from the record under the shared root and is
// cached after the first successful read. A missing or unreadable record is not cached, so the
// next call tries again.
std::optional<Device> LibraryManager::applicationDevice() const {
    if (isMainApplication())
        return currentDevice();
    QUrl record;
    {
        std::lock_guard lock(m_mutex);
        if (m_applicationDevice)
            return *m_applicationDevice;
        // Built from the shared root and the plain file name, because infoPlistURL would lead to
        // this process's own record. The lock covers the roots and the cache, and is released
        // before the file is read.
        record = appendingPathComponent(url(LibraryDirectory::persistentInfo, m_sharedRoot, m_sharedRoot), infoPlistName);
    }
    std::optional<Device> device;
    try {
        device = readDevice(record);
    } catch (...) {
        const platform::ErrorPointer error = caughtError();
        orvex::Log().error([&] {
            return QStringLiteral("Could not read the main application's device record at '") + record.toString()
                + QStringLiteral("' due to error: ") + error->description();
        });
        return std::nullopt;
    }
    if (device) {
        std::lock_guard lock(m_mutex);
        // Another thread may have filled the cache while the file was read without the lock. The
        // first device stays, so both callers get the same one.
        if (!m_applicationDevice)
            m_applicationDevice = std::make_shared<const Device>(*device);
        return *m_applicationDevice;
    }
    return std::nullopt;
}

QString LibraryManager::applicationDeviceIdentifier() const {
    const std::optional<Device> device = applicationDevice();
    // Covers a missing record as well as an unreadable one, since applicationDevice answers both
    // with no value.
    if (!device)
        orvex::fatalError(QStringLiteral("The main application's device is not known"));
    return device->identifier();
}

// MARK: The record on disk

QUrl LibraryManager::infoPlistURL() const {
    const QUrl folder = directoryURL(LibraryDirectory::persistentInfo);
    if (!isAuxiliaryApplication())
        return appendingPathComponent(folder, infoPlistName);

    // Applications that share one private root keep one record each.
    const std::optional<QString> bundleIdentifier = platform::Bundle::main().bundleIdentifier();
    if (!bundleIdentifier)
        orvex::fatalError(QStringLiteral("An auxiliary application needs a bundle identifier"));
    // An identifier with "helper" after this prefix gives "helper-Info.plist".
    const QString name = orvex::withoutPrefix(*bundleIdentifier, QStringLiteral("com.tarvelo.ondrix."))
        + QStringLiteral("-Info.plist");
    // The name is derived from the bundle, so it is checked before it becomes part of a path.
    if (!isSafePathComponent(name))
        orvex::fatalError(QStringLiteral("The bundle identifier '%1' cannot name a device record").arg(*bundleIdentifier));
    return appendingPathComponent(folder, name);
}

// No readable file means no value, which is no error. A file that is there but cannot be read, or
// has no usable identifier, throws, so callers can tell a missing record from a broken one.
std::optional<Device> LibraryManager::readDevice(const QUrl &at) const {
    if (!orvex::resourceIsReadableFile(at))
        return std::nullopt;
    QFile file(at.toLocalFile());
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    // Catches both a failed open, which leaves the data empty, and an error during readAll, which
    // may leave it cut short.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw platform::Error(*orvex::makeError(*this, infoPlistNotReadCode,
                                                QStringLiteral("Could not read the Info.plist data at '")
                                                    + at.toString() + QLatin1Char('\'')));

    // A record without identity is no device record: reading it as a fresh
    // device would quietly give this installation a new identity.
    const QVariantMap dictionary = orvex::dictionaryWithPropertyList(data);
    const QString identifierKey = rawValue(DeviceProperty::identifier);
    if (!dictionary.contains(identifierKey))
        throw DecodingError(DecodingError::Case::keyNotFound, identifierKey);
    // An empty identifier is refused like one of the wrong type, and with the same error case.
    if (dictionary.value(identifierKey).typeId() != QMetaType::QString || dictionary.value(identifierKey).toString().isEmpty())
        throw DecodingError(DecodingError::Case::typeMismatch, identifierKey);

    // The dictionary above served only the identity check; the device is made from the same bytes.
    Device device = Device::withPropertyList(data);
    device.setStoreIdentifier(settingsStoreIdentifier);
    return device;
}

// Writes the device to its file first and then to the UI database. File errors of type
// platform::Error and all errors of the database step are logged instead of thrown, and a failed
// file write does not keep the database from being updated.
void LibraryManager::saveCurrentDeviceInfo() {
    const Device device = requireCurrentDevice();
    const QVariantMap dictionary = device.propertyDictionary();
    const std::optional<QByteArray> data = device.propertyList();
    // Without serialized data neither the file nor the database is touched.
    if (!data) {
        orvex::Log().error([&] { return QStringLiteral("Could not create Info.plist from Device info:\n") + describe(dictionary); });
        return;
    }

    const QUrl location = infoPlistURL();
    try {
        writeFileAtomically(location.toLocalFile(), *data);
    } catch (const platform::Error &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Could not save Info.plist data at url '") + location.toString()
                + QStringLiteral("' with content:\n") + describe(dictionary) + QStringLiteral(" due to error: ")
                + error.description();
        });
    }

    const std::shared_ptr<UIDatabase> database = uiDatabase();
    // With no UI database at hand, the file alone carries the change.
    if (!database)
        return;
    try {
        // The device record is housekeeping, not an edit the user should be able to undo.
        performSuppressingUndoRegistration([&] {
            database->upsertOrDelete(device);
            // Names this manager as the source of the save without keeping it alive.
            const std::weak_ptr<const void> source = weak_from_this();
            database->performAndWaitThrowingError([&] { database->performSave(source); });
        });
    } catch (...) {
        const platform::ErrorPointer error = caughtError();
        orvex::Log().error(
            [&] { return QStringLiteral("Failed to save device info into the UIDatabase due to error: ") + error->description(); });
    }
}

// MARK: Set-up and refresh

void LibraryManager::updateCurrentDeviceInfo() {
    // The stored copy stays untouched as the reference for the version tests and for the
    // comparison at the end.
    const Device stored = requireCurrentDevice();
    Device updated = stored;
    updated.updateForCurrentMac();

    // With a current model version of 5, a stored 3 is raised to 5 and flagged as an upgrade,
    // while a stored 6 is not lowered but flagged as an attempted downgrade.
    if (stored.modelVersion() < Device::currentModelVersion) {
        updated.setModelVersion(Device::currentModelVersion);
        m_hasPerformedUpgrade.store(true);
    } else if (stored.modelVersion() > Device::currentModelVersion) {
        m_isAttemptingDowngrade.store(true);
    }

    // Compares the property dictionaries, so only a difference in what they hold counts as a
    // change.
    if (orvex::dictionariesEqual(updated.propertyDictionary(), stored.propertyDictionary()))
        return;
    setCurrentDevice(updated);
    // Nothing is written here; the flag records that the device in memory has moved on from the
    // one it started with.
    m_didUpdateCurrentDeviceInfo.store(true);
}

// Only builds the device: the caller has to install it with setCurrentDevice, and each call yields
// a different identity.
Device LibraryManager::makeNewCurrentDevice() {
    // Qt writes UUIDs in lower case and with braces by default; the identifier is kept in upper
    // case without them.
    Device device(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    device.updateForCurrentMac();
    device.setStoreIdentifier(settingsStoreIdentifier);
    device.setLibraryCreationDate(platform::Date::now());
    device.setModelVersion(Device::currentModelVersion);
    return device;
}

void LibraryManager::setCurrentDeviceName(const std::optional<QString> &name) {
    Device device = requireCurrentDevice();
    // An unchanged name ends here, which spares a write of the file and the database at every
    // refresh.
    if (device.name() == name)
        return;
    device.setName(name);
    setCurrentDevice(device);
    // Waits until the save has run on the main thread, so capturing the bare pointer is enough. A
    // caller on another thread must not hold a lock the main thread needs.
    orvex::executeSynchronouslyOnMainThread([this] { saveCurrentDeviceInfo(); });
}

void LibraryManager::scheduleCurrentDeviceNameRefresh() {
    // The name is looked up off the main thread and applied back on it, and
    // only to a manager that still exists. Holding the manager across the
    // wait for the main thread kept a closed library alive, saved its device
    // record into a folder already gone and ended the manager on a worker.
    const std::weak_ptr<LibraryManager> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::QualityOfService::utility)->async([weakSelf] {
        const std::optional<QString> computerName = CurrentMachine::computerName();
        // When the name cannot be found, the device keeps the one it has.
        if (!computerName)
            return;
        platform::DispatchQueue::main()->async([weakSelf, name = *computerName] {
            // The strong reference lasts only for this call, which already runs on the main
            // thread. The device must be set by then, since setCurrentDeviceName requires it.
            if (const std::shared_ptr<LibraryManager> self = weakSelf.lock())
                self->setCurrentDeviceName(name + self->identifierSuffix());
        });
    });
}

} // namespace ondrix
