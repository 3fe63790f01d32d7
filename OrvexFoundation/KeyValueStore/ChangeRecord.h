#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class QJsonObject;

namespace orvex {

/// One change of a store's per-device log: a key, the value written under it
/// (absent when the change removed the value) and the change's timestamp
/// (microseconds since 2001, as `Timestamp`).
///
/// A value is absent when the record holds an invalid QVariant; the null
/// object given to the constructor is taken as absent too, since that is what
/// it stands for in the store.
class ORVEX_FOUNDATION_EXPORT ChangeRecord {
public:
    ChangeRecord() = default;
    ChangeRecord(QString key, QVariant propertyList, qint64 timestamp);

    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] const QVariant &propertyList() const { return m_propertyList; }
    [[nodiscard]] bool hasPropertyList() const { return m_propertyList.isValid(); }
    [[nodiscard]] qint64 timestamp() const { return m_timestamp; }

    /// The form in which records travel between devices: "key" (text),
    /// "timestamp" (integer) and, unless the value is absent, "propertyList"
    /// in the JSON-ready form of values, so the dictionary passes through JSON
    /// and property lists alike and comes back equal.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// The record a dictionary of `propertyDictionary()` describes, also after
    /// a trip through JSON (where the timestamp may have become a real);
    /// none when the key is missing or not text, the timestamp is missing or
    /// not a whole number, or the value is malformed. A record that cannot be
    /// read exactly is refused rather than taken with a guessed value, which
    /// would overwrite the user's data on every device.
    [[nodiscard]] static std::optional<ChangeRecord> withPropertyDictionary(const QVariantMap &dictionary);
    /// `propertyDictionary()` as a JSON object, and back by the rules of
    /// `withPropertyDictionary`: the same content, made without passing the
    /// whole dictionary through the general variant conversions (records
    /// travel by the hundred thousand).
    [[nodiscard]] QJsonObject jsonObject() const;
    [[nodiscard]] static std::optional<ChangeRecord> withJsonObject(const QJsonObject &object);

    /// "<key> @ <timestamp> = <value>", for logs.
    [[nodiscard]] QString description() const;

    /// Same key and timestamp, and values equal by `platform::valuesEqual`.
    friend ORVEX_FOUNDATION_EXPORT bool operator==(const ChangeRecord &a, const ChangeRecord &b);

private:
    QString m_key;
    QVariant m_propertyList;
    qint64 m_timestamp = 0;
};

} // namespace orvex
