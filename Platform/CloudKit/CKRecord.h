#pragma once
#include "OndrixCloudContainerExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

namespace platform {

/// The owner name of the zones of the signed-in user.
inline const QString CKCurrentUserDefaultName = QStringLiteral("__defaultOwner__");

/// A record zone: its name and owner. The default zone has a fixed name.
struct ONDRIX_CLOUD_CONTAINER_EXPORT CKRecordZoneID {
    QString zoneName;
    QString ownerName = CKCurrentUserDefaultName;

    static QString defaultZoneName() { return QStringLiteral("_defaultZone"); }
    friend bool operator==(const CKRecordZoneID &, const CKRecordZoneID &) = default;
};

inline size_t qHash(const CKRecordZoneID &zoneID, size_t seed = 0) { return qHashMulti(seed, zoneID.zoneName, zoneID.ownerName); }

/// A record's name within its zone.
struct ONDRIX_CLOUD_CONTAINER_EXPORT CKRecordID {
    QString recordName;
    CKRecordZoneID zoneID;

    friend bool operator==(const CKRecordID &, const CKRecordID &) = default;
};

inline size_t qHash(const CKRecordID &recordID, size_t seed = 0) {
    return qHashMulti(seed, recordID.recordName, recordID.zoneID);
}

/// A file attached to a record: where its bytes are on this machine.
struct ONDRIX_CLOUD_CONTAINER_EXPORT CKAsset {
    QUrl fileURL;

    friend bool operator==(const CKAsset &, const CKAsset &) = default;
};

/// The kinds of field value the library's records use.
using CKRecordValue = std::variant<QString, qint64, QByteArray, CKAsset>;

/// One record: its type, identifier, parent and typed fields.
class ONDRIX_CLOUD_CONTAINER_EXPORT CKRecord {
public:
    CKRecord() = default;
    CKRecord(QString recordType, CKRecordID recordID)
        : m_recordType(std::move(recordType)), m_recordID(std::move(recordID)) {}

    [[nodiscard]] const QString &recordType() const { return m_recordType; }
    [[nodiscard]] const CKRecordID &recordID() const { return m_recordID; }

    /// The parent record, referenced without a delete action.
    [[nodiscard]] const std::optional<CKRecordID> &parent() const { return m_parent; }
    void setParent(std::optional<CKRecordID> parent) { m_parent = std::move(parent); }

    [[nodiscard]] std::optional<CKRecordValue> value(const QString &key) const {
        const auto found = m_fields.constFind(key);
        return found == m_fields.cend() ? std::nullopt : std::optional<CKRecordValue>(*found);
    }
    void setValue(const QString &key, std::optional<CKRecordValue> value) {
        if (value)
            m_fields.insert(key, std::move(*value));
        else
            m_fields.remove(key);
    }
    /// The field as a string, integer, bytes or asset; none when missing or of another kind.
    template <typename T>
    [[nodiscard]] std::optional<T> valueOfType(const QString &key) const {
        const auto found = m_fields.constFind(key);
        if (found == m_fields.cend() || !std::holds_alternative<T>(*found))
            return std::nullopt;
        return std::get<T>(*found);
    }
    [[nodiscard]] const QHash<QString, CKRecordValue> &fields() const { return m_fields; }

    friend bool operator==(const CKRecord &, const CKRecord &) = default;

private:
    QString m_recordType;
    CKRecordID m_recordID;
    std::optional<CKRecordID> m_parent;
    QHash<QString, CKRecordValue> m_fields;
};

} // namespace platform
