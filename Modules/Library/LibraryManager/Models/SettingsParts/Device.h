#pragma once
#include "OndrixLibraryExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Models/SettingsParts/DevicePlatform.h"
#include "OrvexFoundation/PropertyDictionary/PropertyListTransformable.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

/// The keys of a device's property dictionary, in key order.
enum class DeviceProperty {
    identifier,
    storeIdentifier,
    name,
    model,
    platform,
    platformVersion,
    appVersion,
    modelVersion,
    libraryOwner,
    libraryCreationDate,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(DeviceProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<DeviceProperty> fromRawValue(std::type_identity<DeviceProperty>, const QString &rawValue);

class DeviceProperties;

/// One installation that uses the library: what it runs on, who owns the
/// library, when the library was created there and which data model wrote
/// the record. The library manager keeps the current installation's record
/// as a property list and refuses a library written by a newer data model.
class ONDRIX_LIBRARY_EXPORT Device : public orvex::PropertyListTransformable<Device> {
public:
    /// The data-model version this build writes.
    static constexpr qint64 currentModelVersion = 8;

    Device();
    explicit Device(const QString &identifier);
    Device(const Device &);
    Device(Device &&) noexcept;
    Device &operator=(const Device &);
    Device &operator=(Device &&) noexcept;
    ~Device();

    [[nodiscard]] static Device withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    [[nodiscard]] std::optional<QString> name() const;
    void setName(const std::optional<QString> &name);
    /// The hardware model as the machine reports it.
    [[nodiscard]] std::optional<QString> model() const;
    void setModel(const std::optional<QString> &model);
    [[nodiscard]] std::optional<DevicePlatform> platform() const;
    void setPlatform(const std::optional<DevicePlatform> &platform);
    [[nodiscard]] std::optional<QString> platformVersion() const;
    void setPlatformVersion(const std::optional<QString> &platformVersion);
    [[nodiscard]] std::optional<QString> appVersion() const;
    void setAppVersion(const std::optional<QString> &appVersion);
    /// The data-model version of the software that wrote the record.
    [[nodiscard]] qint64 modelVersion() const;
    void setModelVersion(qint64 modelVersion);
    [[nodiscard]] std::optional<QString> libraryOwner() const;
    void setLibraryOwner(const std::optional<QString> &libraryOwner);
    [[nodiscard]] std::optional<platform::Date> libraryCreationDate() const;
    void setLibraryCreationDate(const std::optional<platform::Date> &libraryCreationDate);

    /// Whether this build can read what the record's writer wrote: its model
    /// version is at most `currentModelVersion`.
    [[nodiscard]] bool isCompatible() const;

    /// A readable name of the hardware model (DeviceTypeRegistry); none
    /// without a model or when the registry does not know it.
    [[nodiscard]] std::optional<QString> modelDescription() const;

    /// Fills in what the running machine reports: its model, `macOS` as the
    /// platform (devices sync between installations, which all record this
    /// family), the operating-system version text, the main bundle's short
    /// version and the user's full name. Identity, name, model version and
    /// creation date are left as they are.
    void updateForCurrentMac();

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "<name or default device name> - <identifier> - <platform or other>".
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Same storage; else identifiers, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const Device &a, const Device &b);
    /// Named devices by name (numbers by value), then identifier; unnamed
    /// devices after all named ones and unordered among themselves.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const Device &a, const Device &b);
    friend bool operator>(const Device &a, const Device &b) { return b < a; }
    friend bool operator<=(const Device &a, const Device &b) { return !(b < a); }
    friend bool operator>=(const Device &a, const Device &b) { return !(a < b); }

    /// Whether two devices share one storage object (copies not yet written).
    [[nodiscard]] bool sharesStorage(const Device &other) const { return d == other.d; }

private:
    QSharedDataPointer<DeviceProperties> d;
};

/// The identifier alone, so equal devices hash alike.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const Device &device, size_t seed = 0);

} // namespace ondrix
