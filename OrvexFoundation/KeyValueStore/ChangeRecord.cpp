/*
 * Builds change records and carries them to and from two exchange forms, a variant map and a JSON
 * object. Both writers encode the value with platform::jsonValue, and both readers decode it with
 * platform::valueFromJsonValue and give no record at all when any part fails. The two paths are
 * written out separately, so a change to one form has to be made in the other as well.
 */
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include <QJsonObject>
#include <QJsonValue>
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueJson.h"

namespace orvex {

namespace {
const QString keyKey = QStringLiteral("key");
const QString timestampKey = QStringLiteral("timestamp");
const QString propertyListKey = QStringLiteral("propertyList");
} // namespace

// A null value is stored as an invalid QVariant, which is the one state hasPropertyList() tests,
// so both ways of saying "no value" are written without a propertyList entry.
ChangeRecord::ChangeRecord(QString key, QVariant propertyList, qint64 timestamp)
    : m_key(std::move(key)), m_propertyList(platform::isNullValue(propertyList) ? QVariant() : std::move(propertyList)),
      m_timestamp(timestamp) {}

QVariantMap ChangeRecord::propertyDictionary() const {
    QVariantMap dictionary{{keyKey, m_key}, {timestampKey, m_timestamp}};
    if (hasPropertyList())
        dictionary.insert(propertyListKey, platform::jsonValue(m_propertyList));
    return dictionary;
}

QJsonObject ChangeRecord::jsonObject() const {
    QJsonObject object;
    object.insert(keyKey, m_key);
    object.insert(timestampKey, m_timestamp);
    if (hasPropertyList())
        object.insert(propertyListKey, QJsonValue::fromVariant(platform::jsonValue(m_propertyList)));
    return object;
}

std::optional<ChangeRecord> ChangeRecord::withJsonObject(const QJsonObject &object) {
    // A missing entry comes back as an undefined value, which is no string, so this one test
    // refuses both a missing key and one that is not text.
    const QJsonValue key = object.value(keyKey);
    if (!key.isString())
        return std::nullopt;
    const QVariant timestampValue = object.value(timestampKey).toVariant();
    const std::optional<qint64> timestamp =
        platform::isNumber(timestampValue) ? platform::integerValue(timestampValue) : std::nullopt;
    if (!timestamp)
        return std::nullopt;
    QVariant value;
    if (const auto found = object.constFind(propertyListKey); found != object.constEnd()) {
        std::optional<QVariant> decoded = platform::valueFromJsonValue(found->toVariant());
        if (!decoded)
            return std::nullopt;
        value = std::move(*decoded);
    }
    return ChangeRecord(key.toString(), std::move(value), *timestamp);
}

std::optional<ChangeRecord> ChangeRecord::withPropertyDictionary(const QVariantMap &dictionary) {
    const QVariant key = dictionary.value(keyKey);
    // The type is compared exactly because QVariant would convert on request: a key given as the
    // number 12 is refused, not read as "12".
    if (key.typeId() != QMetaType::QString)
        return std::nullopt;
    const QVariant timestampValue = dictionary.value(timestampKey);
    const std::optional<qint64> timestamp =
        platform::isNumber(timestampValue) ? platform::integerValue(timestampValue) : std::nullopt;
    if (!timestamp)
        return std::nullopt;
    QVariant value;
    // Looking for the entry itself keeps two cases apart: no entry leaves the value invalid,
    // meaning a removal, while an entry that does not decode refuses the record and so cannot pass
    // for a removal.
    if (const auto found = dictionary.constFind(propertyListKey); found != dictionary.constEnd()) {
        std::optional<QVariant> decoded = platform::valueFromJsonValue(*found);
        if (!decoded)
            return std::nullopt;
        value = std::move(*decoded);
    }
    return ChangeRecord(key.toString(), std::move(value), *timestamp);
}

QString ChangeRecord::description() const {
    return m_key + QStringLiteral(" @ ") + QString::number(m_timestamp) + QStringLiteral(" = ") +
           (hasPropertyList() ? platform::valueDescription(m_propertyList) : QStringLiteral("(no value)"));
}

bool operator==(const ChangeRecord &a, const ChangeRecord &b) {
    return a.m_key == b.m_key && a.m_timestamp == b.m_timestamp && platform::valuesEqual(a.m_propertyList, b.m_propertyList);
}

} // namespace orvex
