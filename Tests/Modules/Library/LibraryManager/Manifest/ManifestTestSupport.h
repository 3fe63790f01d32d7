#pragma once
// Entry types for the manifest tests, shaped like the system's own (text
// identifiers, a small enumeration, a timestamp, a flag, an optional date and
// a property that lives only in the dictionary), and a library manager to
// own the manifests.
#include <QDateTime>
#include <QUrl>
#include <memory>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Support/TestSupport.h"

namespace manifesttests {

/// A library manager over `root` without components or services: a
/// manifest only keeps its manager, so nothing more is needed.
inline std::shared_ptr<ondrix::LibraryManager> makeLibraryManager(const QString &root) {
    const QUrl url = QUrl::fromLocalFile(root);
    return ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(url, url),
                                          QList<ondrix::LibraryComponentType>{}, QList<ondrix::LibraryServiceType>{});
}

using ondrix::ManifestAttributeType;
using ondrix::ManifestKeyProperty;

/// Primary key: store and device identifier and service type. The store
/// identifier is left out of the dictionary when absent, so its primary-key
/// query lacks a property; every other optional is written as the nil marker.
struct TestEntry {
    std::optional<QString> storeIdentifier;
    QString deviceIdentifier;
    qint16 serviceTypeValue = -1;
    qint64 timestamp = 0;
    bool isDeletedByUser = false;
    std::optional<QDateTime> modificationDate;
    QString note;   // not a key property

    static QList<ManifestKeyProperty> keyProperties() {
        return {{QStringLiteral("storeIdentifier"), ManifestAttributeType::string},
                {QStringLiteral("deviceIdentifier"), ManifestAttributeType::string},
                {QStringLiteral("serviceTypeValue"), ManifestAttributeType::integer16},
                {QStringLiteral("timestamp"), ManifestAttributeType::integer64},
                {QStringLiteral("isDeletedByUser"), ManifestAttributeType::boolean},
                {QStringLiteral("modificationDate"), ManifestAttributeType::date}};
    }
    static QStringList primaryKeyProperties() {
        return {QStringLiteral("storeIdentifier"), QStringLiteral("deviceIdentifier"),
                QStringLiteral("serviceTypeValue")};
    }

    [[nodiscard]] QVariantMap propertyDictionary() const {
        QVariantMap dictionary;
        if (storeIdentifier)
            dictionary.insert(QStringLiteral("storeIdentifier"), *storeIdentifier);
        dictionary.insert(QStringLiteral("deviceIdentifier"), deviceIdentifier);
        dictionary.insert(QStringLiteral("serviceTypeValue"), orvex::propertyValue(serviceTypeValue));
        dictionary.insert(QStringLiteral("timestamp"), orvex::propertyValue(timestamp));
        dictionary.insert(QStringLiteral("isDeletedByUser"), isDeletedByUser);
        dictionary.insert(QStringLiteral("modificationDate"),
                          modificationDate ? orvex::propertyValue(*modificationDate) : orvex::nilPlaceholder());
        dictionary.insert(QStringLiteral("note"), note);
        return dictionary;
    }
    void setPropertyValues(const QVariantMap &dictionary) {
        const auto read = [&](const char *key, auto &field) {
            const auto found = dictionary.constFind(QString::fromLatin1(key));
            if (found != dictionary.cend())
                orvex::readPropertyValue(*found, field);
        };
        QString store;
        if (dictionary.contains(QStringLiteral("storeIdentifier"))) {
            read("storeIdentifier", store);
            storeIdentifier = store;
        }
        read("deviceIdentifier", deviceIdentifier);
        read("serviceTypeValue", serviceTypeValue);
        read("timestamp", timestamp);
        read("isDeletedByUser", isDeletedByUser);
        QDateTime date;
        read("modificationDate", date);
        if (date.isValid())
            modificationDate = date;
        read("note", note);
    }
    friend bool operator==(const TestEntry &a, const TestEntry &b) { return ondrix::propertyDictionariesEqual(a, b); }
};

inline TestEntry entry(const QString &note, std::optional<QString> store, const QString &device, qint64 timestamp = 0,
                       qint16 serviceType = 0) {
    TestEntry result;
    result.note = note;
    result.storeIdentifier = std::move(store);
    result.deviceIdentifier = device;
    result.timestamp = timestamp;
    result.serviceTypeValue = serviceType;
    return result;
}

/// The notes of entries, which tests use as the entries' names.
template <typename Entry>
QStringList notes(const QList<Entry> &entries) {
    QStringList result;
    for (const Entry &entry : entries)
        result.append(entry.note);
    return result;
}

using testsupport::s;

} // namespace manifesttests
