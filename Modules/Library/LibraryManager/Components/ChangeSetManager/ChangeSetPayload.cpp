/*
 * Holds one change set in an implicitly shared block and converts it to and from the dictionary
 * that travels between devices. Writing emits each key, filling in a model version where none is
 * set. Reading builds a new block, drops change records it cannot use, sorts the rest by timestamp
 * and only then replaces the old block. Copies share a block until a setter is called on one of
 * them.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"

#include <QHashFunctions>
#include <QSharedData>
#include <algorithm>
#include <memory>
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

namespace {

enum class ChangeSetPayloadProperty {
    storeIdentifier,
    deviceIdentifier,
    changeSetIdentifier,
    firstTimestamp,
    lastTimestamp,
    changeSet,
    modelVersion,
    previousIdentifierOnSameDevice,
};

// Other devices look values up under exactly these texts, so they cannot be changed on one side
// alone. Six of them match the keys of ChangeSetManagerManifestEntry; "changeSet" and
// "modelVersion" exist just in the payload.
QString rawValue(ChangeSetPayloadProperty key) {
    switch (key) {
    case ChangeSetPayloadProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ChangeSetPayloadProperty::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case ChangeSetPayloadProperty::changeSetIdentifier: return QStringLiteral("changeSetIdentifier");
    case ChangeSetPayloadProperty::firstTimestamp: return QStringLiteral("firstTimestamp");
    case ChangeSetPayloadProperty::lastTimestamp: return QStringLiteral("lastTimestamp");
    case ChangeSetPayloadProperty::changeSet: return QStringLiteral("changeSet");
    case ChangeSetPayloadProperty::modelVersion: return QStringLiteral("modelVersion");
    case ChangeSetPayloadProperty::previousIdentifierOnSameDevice:
        return QStringLiteral("previousIdentifierOnSameDevice");
    }
    return {};
}

/// Why a "changeSet" element cannot become a change record; none when it can.
/// A record at or before the reference moment, or at the distant future,
/// names no moment any device wrote at; taken in, it would sort before every
/// real change or win every later comparison of timestamps for ever.
std::optional<orvex::ChangeRecord> changeRecord(const QVariant &element, QString &reason) {
    QVariantMap dictionary;
    if (!orvex::readPropertyValue(element, dictionary)) {
        reason = QStringLiteral("it is not a dictionary");
        return std::nullopt;
    }
    // Conversion gives none when the dictionary does not form a record, so the timestamp test
    // below runs on complete records only.
    std::optional<orvex::ChangeRecord> record = orvex::ChangeRecord::withPropertyDictionary(dictionary);
    if (!record) {
        reason = QStringLiteral("it lacks a text key or a whole-number timestamp, or its value is malformed");
        return std::nullopt;
    }
    // Both bounds are excluded: 0 and -5 are refused, 1 is accepted, and so is the number just
    // below the distant future.
    if (record->timestamp() <= 0 || record->timestamp() >= orvex::Timestamp::distantFuture().numberValue()) {
        reason = QStringLiteral("its timestamp %1 is not a positive timestamp before the distant future")
                     .arg(record->timestamp());
        return std::nullopt;
    }
    return record;
}

/// The change records of a "changeSet" entry, in its order, without those
/// that cannot be read. Anything but a list gives none: a payload without
/// changes carries nothing to apply. What was left out is logged in one
/// line, so a hostile payload cannot flood the log.
QList<orvex::ChangeRecord> changeRecords(const QVariant &entry, const QString &changeSetIdentifier) {
    QVariantList elements;
    if (!orvex::readPropertyValue(entry, elements))
        return {};
    QList<orvex::ChangeRecord> records;
    records.reserve(elements.size());
    // If records 1 and 3 of five are unreadable, `skipped` ends at 2 while `firstSkipped` and
    // `firstReason` stay with record 1, since the post-increment equals zero only at the first
    // failure. Positions count from zero, and the log line then speaks of 2 of 5 and record 1.
    qsizetype skipped = 0;
    qsizetype firstSkipped = 0;
    QString firstReason;
    for (qsizetype index = 0; index < elements.size(); ++index) {
        QString reason;
        if (std::optional<orvex::ChangeRecord> record = changeRecord(elements.at(index), reason)) {
            records.append(std::move(*record));
        } else if (skipped++ == 0) {
            firstSkipped = index;
            firstReason = std::move(reason);
        }
    }
    if (skipped > 0) {
        orvex::Log().error([&] {
            return QStringLiteral("Skipping %1 of %2 change records of change set '%3' that cannot be read; "
                                  "record %4 because %5")
                .arg(skipped)
                .arg(elements.size())
                .arg(changeSetIdentifier)
                .arg(firstSkipped)
                .arg(firstReason);
        });
    }
    return records;
}

} // namespace

// The reference count comes from QSharedData. The class is defined here and merely declared in the
// header, so fields can be added without touching the header.
class ChangeSetPayloadProperties : public QSharedData {
public:
    QString storeIdentifier;
    QString deviceIdentifier;
    QString changeSetIdentifier;
    std::optional<QString> previousIdentifierOnSameDevice;
    orvex::TimestampRange timestampRange;
    // None means that no version was stated. propertyDictionary() writes `defaultModelVersion` in
    // its place, so a payload without a version comes back from a round trip with 8 and no longer
    // equals the one it was made from.
    std::optional<qint64> modelVersion;
    QList<orvex::ChangeRecord> changes;
};

ChangeSetPayload::ChangeSetPayload() : d(new ChangeSetPayloadProperties) {
    // The clock is read once and used for both ends; two readings could differ and give a range
    // that is not a single moment.
    const orvex::Timestamp present(platform::Date::now());
    d->timestampRange = orvex::TimestampRange(present, present);
}
// These members are defaulted here because QSharedDataPointer needs the complete properties class
// to copy or destroy the block, and the header has just a forward declaration. A copy shares the
// block and raises its count. A moved-from payload holds no block, so it may only be assigned to
// or destroyed.
ChangeSetPayload::ChangeSetPayload(const ChangeSetPayload &) = default;
ChangeSetPayload::ChangeSetPayload(ChangeSetPayload &&) noexcept = default;
ChangeSetPayload &ChangeSetPayload::operator=(const ChangeSetPayload &) = default;
ChangeSetPayload &ChangeSetPayload::operator=(ChangeSetPayload &&) noexcept = default;
ChangeSetPayload::~ChangeSetPayload() = default;

ChangeSetPayload ChangeSetPayload::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<ChangeSetPayload>(dictionary);
}

QString ChangeSetPayload::storeIdentifier() const { return d->storeIdentifier; }
// In this setter and those below, access through the non-const `d` first detaches: a shared block
// is copied before the write, so other payloads keep their values. The getters are const and never
// copy the block.
void ChangeSetPayload::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
QString ChangeSetPayload::deviceIdentifier() const { return d->deviceIdentifier; }
void ChangeSetPayload::setDeviceIdentifier(const QString &deviceIdentifier) { d->deviceIdentifier = deviceIdentifier; }
QString ChangeSetPayload::changeSetIdentifier() const { return d->changeSetIdentifier; }
void ChangeSetPayload::setChangeSetIdentifier(const QString &changeSetIdentifier) {
    d->changeSetIdentifier = changeSetIdentifier;
}
std::optional<QString> ChangeSetPayload::previousIdentifierOnSameDevice() const {
    return d->previousIdentifierOnSameDevice;
}
void ChangeSetPayload::setPreviousIdentifierOnSameDevice(const std::optional<QString> &previousIdentifierOnSameDevice) {
    d->previousIdentifierOnSameDevice = previousIdentifierOnSameDevice;
}
orvex::TimestampRange ChangeSetPayload::timestampRange() const { return d->timestampRange; }
void ChangeSetPayload::setTimestampRange(const orvex::TimestampRange &timestampRange) {
    d->timestampRange = timestampRange;
}
std::optional<qint64> ChangeSetPayload::modelVersion() const { return d->modelVersion; }
void ChangeSetPayload::setModelVersion(const std::optional<qint64> &modelVersion) { d->modelVersion = modelVersion; }
QList<orvex::ChangeRecord> ChangeSetPayload::changes() const { return d->changes; }
void ChangeSetPayload::setChanges(const QList<orvex::ChangeRecord> &changes) { d->changes = changes; }

QVariantMap ChangeSetPayload::propertyDictionary() const {
    using P = ChangeSetPayloadProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::deviceIdentifier, d->deviceIdentifier);
    builder.add(P::changeSetIdentifier, d->changeSetIdentifier);
    builder.add(P::previousIdentifierOnSameDevice, d->previousIdentifierOnSameDevice);
    builder.add(P::firstTimestamp, d->timestampRange.start().numberValue());
    builder.add(P::lastTimestamp, d->timestampRange.end().numberValue());
    QVariantList changeSet;
    changeSet.reserve(d->changes.size());
    for (const orvex::ChangeRecord &record : std::as_const(d->changes))
        changeSet.append(QVariant(record.propertyDictionary()));
    builder.add(P::changeSet, changeSet);
    builder.add(P::modelVersion, d->modelVersion.value_or(defaultModelVersion));
    return std::move(builder).dictionary();
}

void ChangeSetPayload::setPropertyValues(const QVariantMap &dictionary) {
    using P = ChangeSetPayloadProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Starts from a blank block, not the current one, so a key the dictionary lacks ends up blank
    // instead of keeping its old value, unlike in ChangeSetManagerManifestEntry. Should anything
    // throw on the way, the payload is still unchanged and the new block is freed.
    auto read = std::make_unique<ChangeSetPayloadProperties>();
    extractor.read(P::storeIdentifier, read->storeIdentifier);
    extractor.read(P::deviceIdentifier, read->deviceIdentifier);
    extractor.read(P::changeSetIdentifier, read->changeSetIdentifier);
    extractor.read(P::previousIdentifierOnSameDevice, read->previousIdentifierOnSameDevice);
    // A missing timestamp therefore reads as zero, not as the present moment that the default
    // constructor uses.
    qint64 firstTimestamp = 0;
    qint64 lastTimestamp = 0;
    extractor.read(P::firstTimestamp, firstTimestamp);
    extractor.read(P::lastTimestamp, lastTimestamp);
    read->timestampRange = orvex::TimestampRange(orvex::Timestamp(firstTimestamp), orvex::Timestamp(lastTimestamp));
    // Needs the change-set identifier read above, which the log line names when records are
    // skipped.
    read->changes = changeRecords(extractor.value(P::changeSet), read->changeSetIdentifier);
    // Setters leave the order to the caller, but a received list may come in any order. The sort
    // is stable so that records of equal timestamp keep the sender's order: a at 5, b at 3 and c
    // at 5 become b, a, c.
    std::stable_sort(read->changes.begin(), read->changes.end(),
                     [](const orvex::ChangeRecord &a, const orvex::ChangeRecord &b) { return a.timestamp() < b.timestamp(); });
    extractor.read(P::modelVersion, read->modelVersion);
    // The pointer takes ownership from the unique_ptr. Other payloads that shared the old block go
    // on using it.
    d.reset(read.release());
}

QString ChangeSetPayload::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const ChangeSetPayload &a, const ChangeSetPayload &b) {
    // Compares the pointers: payloads sharing one block are equal without a look at their changes.
    // Otherwise the change lists are compared last, after the cheaper fields.
    if (a.d == b.d)
        return true;
    const ChangeSetPayloadProperties &x = *a.d;
    const ChangeSetPayloadProperties &y = *b.d;
    return x.storeIdentifier == y.storeIdentifier && x.deviceIdentifier == y.deviceIdentifier &&
           x.changeSetIdentifier == y.changeSetIdentifier &&
           x.previousIdentifierOnSameDevice == y.previousIdentifierOnSameDevice &&
           x.timestampRange == y.timestampRange && x.modelVersion == y.modelVersion && x.changes == y.changes;
}

// Consistent with operator==, since equal payloads have equal identifiers. Two payloads with one
// identifier but different changes stay separate in a set, whereas two such manifest entries count
// as one.
size_t qHash(const ChangeSetPayload &payload, size_t seed) { return ::qHash(payload.changeSetIdentifier(), seed); }

} // namespace ondrix
