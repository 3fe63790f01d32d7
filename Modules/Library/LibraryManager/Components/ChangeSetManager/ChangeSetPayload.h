#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/PropertyDictionary/JSONTransformable.h"
#include "OrvexFoundation/Time/TimestampRange.h"

namespace ondrix {

class ChangeSetPayloadProperties;

/// One change set as it travels to and from the cloud: the change records of
/// one store taken from one device's log between a first and a last
/// timestamp, with the identifiers that chain it to the device's previous
/// change set.
///
/// The property dictionary is the wire format every device of a library
/// reads and writes. Payloads arrive from downloads, so reading never fails:
/// a key the dictionary lacks (or holds in another kind) leaves its field
/// empty, zero or absent, and a change record that is not a dictionary, has
/// no text key, has no positive whole-number timestamp below the distant
/// future, or holds a value that cannot be read is logged and left out, so
/// no guessed value ever reaches a store.
class ONDRIX_LIBRARY_EXPORT ChangeSetPayload : public orvex::JSONTransformable<ChangeSetPayload> {
public:
    /// The data-model version a payload states when it was made without one.
    static constexpr qint64 defaultModelVersion = 8;

    /// Empty identifiers, no previous change set, both ends of the range at
    /// the present moment, no model version and no changes.
    ChangeSetPayload();
    ChangeSetPayload(const ChangeSetPayload &);
    ChangeSetPayload(ChangeSetPayload &&) noexcept;
    ChangeSetPayload &operator=(const ChangeSetPayload &);
    ChangeSetPayload &operator=(ChangeSetPayload &&) noexcept;
    ~ChangeSetPayload();

    [[nodiscard]] static ChangeSetPayload withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    [[nodiscard]] QString deviceIdentifier() const;
    void setDeviceIdentifier(const QString &deviceIdentifier);
    [[nodiscard]] QString changeSetIdentifier() const;
    void setChangeSetIdentifier(const QString &changeSetIdentifier);
    /// None for the first change set of a store and device.
    [[nodiscard]] std::optional<QString> previousIdentifierOnSameDevice() const;
    void setPreviousIdentifierOnSameDevice(const std::optional<QString> &previousIdentifierOnSameDevice);
    [[nodiscard]] orvex::TimestampRange timestampRange() const;
    void setTimestampRange(const orvex::TimestampRange &timestampRange);
    [[nodiscard]] std::optional<qint64> modelVersion() const;
    void setModelVersion(const std::optional<qint64> &modelVersion);
    /// Ascending by timestamp. A payload read from a dictionary is sorted so
    /// (stably); a caller that sets the changes gives them in that order.
    [[nodiscard]] QList<orvex::ChangeRecord> changes() const;
    void setChanges(const QList<orvex::ChangeRecord> &changes);

    /// Always holds every key; "modelVersion" is `defaultModelVersion` when
    /// the payload has none, and "changeSet" holds each change record's own
    /// dictionary, in order.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Replaces every field with what the dictionary holds (see the class
    /// comment for what is left out).
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

    /// Field by field; change records by their own equality, in order.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const ChangeSetPayload &a, const ChangeSetPayload &b);

private:
    QSharedDataPointer<ChangeSetPayloadProperties> d;
};

/// Only the change-set identifier takes part: payloads that differ in
/// anything else still share a bucket.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const ChangeSetPayload &payload, size_t seed = 0);

} // namespace ondrix
