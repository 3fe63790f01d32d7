/*
 * Keeps a device record as a value whose copies share one `DeviceProperties` object until one of
 * them is written to. The record is turned into a dictionary by `propertyDictionary` and filled
 * from one by `setPropertyValues`, both using the key texts of `rawValue`. Equality compares those
 * same dictionaries, so a field left out of them is neither stored nor compared.
 * `updateForCurrentMac` draws on `CurrentMachine` and the main bundle to describe the running
 * installation.
 */
#include "LibraryManager/Models/SettingsParts/Device.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SettingsParts/CurrentMachine.h"
#include "LibraryManager/Models/SettingsParts/DeviceTypeRegistry.h"
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

// These texts are the keys of stored dictionaries, so changing one cuts existing records off from
// their value. The empty return after the switch is reached just for a number outside the enum.
QString rawValue(DeviceProperty key) {
    switch (key) {
    case DeviceProperty::identifier: return QStringLiteral("identifier");
    case DeviceProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case DeviceProperty::name: return QStringLiteral("name");
    case DeviceProperty::model: return QStringLiteral("model");
    case DeviceProperty::platform: return QStringLiteral("platform");
    case DeviceProperty::platformVersion: return QStringLiteral("platformVersion");
    case DeviceProperty::appVersion: return QStringLiteral("appVersion");
    case DeviceProperty::modelVersion: return QStringLiteral("modelVersion");
    case DeviceProperty::libraryOwner: return QStringLiteral("libraryOwner");
    case DeviceProperty::libraryCreationDate: return QStringLiteral("libraryCreationDate");
    }
    return {};
}

// The candidates are listed by hand: a new key has to be added here as well as in `rawValue`.
std::optional<DeviceProperty> fromRawValue(std::type_identity<DeviceProperty>, const QString &rawValue) {
    using P = DeviceProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::name, P::model, P::platform,
                                              P::platformVersion, P::appVersion, P::modelVersion, P::libraryOwner,
                                              P::libraryCreationDate});
}

class DeviceProperties : public QSharedData {
public:
    // The initialisers run for new storage only. When a shared object is split for a write, its
    // copy keeps the identifiers it had.
    QString identifier = newRecordIdentifier();
    QString storeIdentifier = settingsStoreIdentifier();
    std::optional<QString> name;
    std::optional<QString> model;
    std::optional<DevicePlatform> platform;
    std::optional<QString> platformVersion;
    std::optional<QString> appVersion;
    // A new record starts at 1, not at `currentModelVersion`, and `updateForCurrentMac` does not
    // raise it. Whoever writes a record of the current model has to call `setModelVersion`.
    qint64 modelVersion = 1;
    std::optional<QString> libraryOwner;
    std::optional<platform::Date> libraryCreationDate;
};

Device::Device() : d(new DeviceProperties) {}
Device::Device(const QString &identifier) : d(new DeviceProperties) {
    d->identifier = identifier;
}
// The copy, move and destroy members are defaulted here, where `DeviceProperties` is complete,
// because the shared pointer must be able to copy and delete it.
Device::Device(const Device &) = default;
// The source is left without storage; afterwards it may only be assigned to or destroyed, since
// its getters would follow a null pointer.
Device::Device(Device &&) noexcept = default;
Device &Device::operator=(const Device &) = default;
Device &Device::operator=(Device &&) noexcept = default;
Device::~Device() = default;

Device Device::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Device>(dictionary);
}

QString Device::identifier() const { return d->identifier; }
// In this and the other setters the non-const `d` gives the device its own storage before the
// write. That happens even if the value is unchanged, so `sharesStorage` turns false for former
// copies.
void Device::setIdentifier(const QString &identifier) { d->identifier = identifier; }
QString Device::storeIdentifier() const { return d->storeIdentifier; }
void Device::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
std::optional<QString> Device::name() const { return d->name; }
void Device::setName(const std::optional<QString> &name) { d->name = name; }
std::optional<QString> Device::model() const { return d->model; }
void Device::setModel(const std::optional<QString> &model) { d->model = model; }
std::optional<DevicePlatform> Device::platform() const { return d->platform; }
void Device::setPlatform(const std::optional<DevicePlatform> &platform) { d->platform = platform; }
std::optional<QString> Device::platformVersion() const { return d->platformVersion; }
void Device::setPlatformVersion(const std::optional<QString> &platformVersion) { d->platformVersion = platformVersion; }
std::optional<QString> Device::appVersion() const { return d->appVersion; }
void Device::setAppVersion(const std::optional<QString> &appVersion) { d->appVersion = appVersion; }
qint64 Device::modelVersion() const { return d->modelVersion; }
void Device::setModelVersion(qint64 modelVersion) { d->modelVersion = modelVersion; }
std::optional<QString> Device::libraryOwner() const { return d->libraryOwner; }
void Device::setLibraryOwner(const std::optional<QString> &libraryOwner) { d->libraryOwner = libraryOwner; }
std::optional<platform::Date> Device::libraryCreationDate() const { return d->libraryCreationDate; }
void Device::setLibraryCreationDate(const std::optional<platform::Date> &libraryCreationDate) {
    d->libraryCreationDate = libraryCreationDate;
}

// With the current version at 8, a record of version 8 or 3 passes and one of version 9 does not;
// there is no lower limit.
bool Device::isCompatible() const { return d->modelVersion <= currentModelVersion; }

std::optional<QString> Device::modelDescription() const {
    if (!d->model)
        return std::nullopt;
    return DeviceTypeRegistry::shared().description(*d->model);
}

// The first setter separates this device from its copies, so copies taken earlier keep their old
// values.
void Device::updateForCurrentMac() {
    setModel(CurrentMachine::model());
    setPlatform(DevicePlatform::macOS);
    setPlatformVersion(CurrentMachine::operatingSystemVersionString());
    const QVariant shortVersion = platform::Bundle::main().object(QStringLiteral("CFBundleShortVersionString"));
    // A missing version or one that is not text gives none, which also clears a version recorded
    // before.
    setAppVersion(shortVersion.typeId() == QMetaType::QString ? std::optional<QString>(shortVersion.toString())
                                                              : std::nullopt);
    // None from `fullUserName` likewise replaces an earlier owner.
    setLibraryOwner(CurrentMachine::fullUserName());
}

QVariantMap Device::propertyDictionary() const {
    using P = DeviceProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::name, d->name);
    builder.add(P::model, d->model);
    // The platform is an enum, so it goes in through its raw value, while the other fields are
    // added as they are.
    builder.addRawValue(P::platform, d->platform);
    builder.add(P::platformVersion, d->platformVersion);
    builder.add(P::appVersion, d->appVersion);
    builder.add(P::modelVersion, d->modelVersion);
    builder.add(P::libraryOwner, d->libraryOwner);
    builder.add(P::libraryCreationDate, d->libraryCreationDate);
    // `dictionary()` is called on the builder as an rvalue, so the builder is spent after this
    // line.
    return std::move(builder).dictionary();
}

// Has to read the same keys that `propertyDictionary` writes; a key handled on one side only would
// be lost on the way through a dictionary.
void Device::setPropertyValues(const QVariantMap &dictionary) {
    using P = DeviceProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // The non-const dereference separates shared storage once, and the reads below then write
    // straight into this device's own object.
    DeviceProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::name, p.name);
    extractor.read(P::model, p.model);
    extractor.readRawValue(P::platform, p.platform);
    extractor.read(P::platformVersion, p.platformVersion);
    extractor.read(P::appVersion, p.appVersion);
    extractor.read(P::modelVersion, p.modelVersion);
    extractor.read(P::libraryOwner, p.libraryOwner);
    extractor.read(P::libraryCreationDate, p.libraryCreationDate);
}

QString Device::description() const {
    // The default name is only shown, not stored, so `name()` stays none. A device named "Studio"
    // with identifier "A1" and no platform reads "Studio - A1 - other".
    const QString name =
        d->name ? *d->name : orvex::localized(QStringLiteral("models.defaultDeviceName"), foundationBundle());
    return name + QStringLiteral(" - ") + d->identifier + QStringLiteral(" - ") +
           rawValue(d->platform.value_or(DevicePlatform::other));
}

QString Device::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Device &a, const Device &b) {
    // The cheap tests come first: two dictionaries are built only for devices that have the same
    // identifier but separate storage.
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const Device &a, const Device &b) {
    // Must come before the test of `b`: with both names missing, each order gives false, as a
    // strict ordering for sorting requires.
    if (!a.d->name)
        return false;
    if (!b.d->name)
        return true;
    // When the name comparison gives no verdict, the identifiers decide, so devices with equal
    // names still get a steady order.
    if (const std::optional<bool> byName = ordering::localizedStandardPrecedes(*a.d->name, *b.d->name))
        return *byName;
    return ordering::identifierPrecedes(a.d->identifier, b.d->identifier);
}

// Devices with one identifier but different fields get the same hash, and `operator==` then tells
// them apart.
size_t qHash(const Device &device, size_t seed) { return ::qHash(device.identifier(), seed); }

} // namespace ondrix
