#pragma once
#include "OndrixLibraryExport.h"
#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The keys of a contact's property dictionary, in key order.
enum class ContactProperty {
    identifier,
    storeIdentifier,
    deviceIdentifier,
    localIdentifier,
    name,
    alias,
    email,
    vcardData,
    markedDeleted,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(ContactProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ContactProperty> fromRawValue(std::type_identity<ContactProperty>, const QString &rawValue);

/// One contact of a device's address book as that device saw it. The record
/// keeps the values only: the card is opaque bytes and the address is not
/// parsed. A plain value: copies carry their own fields.
class ONDRIX_LIBRARY_EXPORT Contact {
public:
    /// A fresh identifier, store "System" and the name "Anonymous".
    Contact();
    /// `init(withIdentifier:name:)`: the given identifier when there is one;
    /// the name as given, an empty one included.
    Contact(const std::optional<QString> &identifier, const QString &name);

    [[nodiscard]] static Contact withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] QString storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] std::optional<QString> deviceIdentifier() const { return m_deviceIdentifier; }
    void setDeviceIdentifier(const std::optional<QString> &deviceIdentifier) { m_deviceIdentifier = deviceIdentifier; }
    [[nodiscard]] std::optional<QString> localIdentifier() const { return m_localIdentifier; }
    void setLocalIdentifier(const std::optional<QString> &localIdentifier) { m_localIdentifier = localIdentifier; }
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    [[nodiscard]] std::optional<QString> alias() const { return m_alias; }
    void setAlias(const std::optional<QString> &alias) { m_alias = alias; }
    [[nodiscard]] std::optional<QString> email() const { return m_email; }
    void setEmail(const std::optional<QString> &email) { m_email = email; }
    [[nodiscard]] std::optional<QByteArray> vcardData() const { return m_vcardData; }
    void setVcardData(const std::optional<QByteArray> &vcardData) { m_vcardData = vcardData; }
    [[nodiscard]] bool markedDeleted() const { return m_markedDeleted; }
    void setMarkedDeleted(bool markedDeleted) { m_markedDeleted = markedDeleted; }

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Contact - <identifier>: '<name>'."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Identifiers, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const Contact &a, const Contact &b);
    /// Name (numbers by value), then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const Contact &a, const Contact &b);
    friend bool operator>(const Contact &a, const Contact &b) { return b < a; }
    friend bool operator<=(const Contact &a, const Contact &b) { return !(b < a); }
    friend bool operator>=(const Contact &a, const Contact &b) { return !(a < b); }

private:
    QString m_identifier;
    QString m_storeIdentifier;
    std::optional<QString> m_deviceIdentifier;
    std::optional<QString> m_localIdentifier;
    QString m_name;
    std::optional<QString> m_alias;
    std::optional<QString> m_email;
    std::optional<QByteArray> m_vcardData;
    bool m_markedDeleted = false;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const Contact &contact, size_t seed = 0);

} // namespace ondrix
