/*
 * Describes one change set, with its store, device and time span, as a manifest entry whose
 * identifier is derived from those four values. The constructors compute the identifier through
 * the static changeSetIdentifier(), while an entry filled from a dictionary takes over the
 * identifier found there. An optional link names the previous change set of the same device and
 * has no part in the digest. Timestamps are held as orvex::Timestamp but cross the dictionary as
 * plain numbers. The identifier alone serves as primary key and as hash.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManagerManifestEntry.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/Text/StringUtilities.h"

namespace ondrix {

using P = ChangeSetManagerManifestEntryProperty;

QString rawValue(ChangeSetManagerManifestEntryProperty property) {
    switch (property) {
    case P::changeSetIdentifier: return QStringLiteral("changeSetIdentifier");
    case P::previousIdentifierOnSameDevice: return QStringLiteral("previousIdentifierOnSameDevice");
    case P::storeIdentifier: return QStringLiteral("storeIdentifier");
    case P::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case P::firstTimestamp: return QStringLiteral("firstTimestamp");
    case P::lastTimestamp: return QStringLiteral("lastTimestamp");
    }
    return {};
}

std::optional<ChangeSetManagerManifestEntryProperty>
fromRawValue(std::type_identity<ChangeSetManagerManifestEntryProperty>, const QString &rawValue) {
    // Has to name the same six cases as the switch in rawValue(); a case missing here has a text
    // but cannot be found by it.
    return orvex::caseWithRawValue(rawValue, {P::changeSetIdentifier, P::previousIdentifierOnSameDevice,
                                              P::storeIdentifier, P::deviceIdentifier, P::firstTimestamp,
                                              P::lastTimestamp});
}

// Even a blank entry gets a computed identifier, from two empty strings and distantPast twice, so
// it follows the same rule as the other constructor instead of having an empty key.
ChangeSetManagerManifestEntry::ChangeSetManagerManifestEntry()
    : m_changeSetIdentifier(changeSetIdentifier(QString(), QString(), orvex::Timestamp::distantPast(),
                                                orvex::Timestamp::distantPast())) {}

// The digest needs both strings before they are moved away. Members are initialised in the order
// of their declaration, not of this list, so m_changeSetIdentifier must stay declared ahead of
// m_storeIdentifier and m_deviceIdentifier; otherwise it would be computed from moved-from
// strings.
ChangeSetManagerManifestEntry::ChangeSetManagerManifestEntry(QString storeIdentifier, QString deviceIdentifier,
                                                             orvex::Timestamp firstTimestamp,
                                                             orvex::Timestamp lastTimestamp,
                                                             std::optional<QString> previousIdentifierOnSameDevice)
    : m_changeSetIdentifier(changeSetIdentifier(storeIdentifier, deviceIdentifier, firstTimestamp, lastTimestamp)),
      m_previousIdentifierOnSameDevice(std::move(previousIdentifierOnSameDevice)),
      m_storeIdentifier(std::move(storeIdentifier)),
      m_deviceIdentifier(std::move(deviceIdentifier)),
      m_firstTimestamp(firstTimestamp),
      m_lastTimestamp(lastTimestamp) {}

ChangeSetManagerManifestEntry ChangeSetManagerManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<ChangeSetManagerManifestEntry>(dictionary);
}

// The same four values give the same identifier wherever it is computed. For store "S", device "D"
// and the timestamps 5 and 9 the digest is taken of the text "SD59". Changing the order of the
// parts or adding one would give existing change sets new identifiers that no longer match the
// stored ones.
QString ChangeSetManagerManifestEntry::changeSetIdentifier(const QString &storeIdentifier,
                                                           const QString &deviceIdentifier,
                                                           orvex::Timestamp firstTimestamp,
                                                           orvex::Timestamp lastTimestamp) {
    // Timestamp::description() is the plain decimal number, never a
    // localised or calendar text, and the digest reads the joined text as
    // UTF-8: both are the same on every installation.
    return orvex::sha1(storeIdentifier + deviceIdentifier + firstTimestamp.description() + lastTimestamp.description());
}

QVariantMap ChangeSetManagerManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::changeSetIdentifier, m_changeSetIdentifier);
    builder.add(P::previousIdentifierOnSameDevice, m_previousIdentifierOnSameDevice);
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::deviceIdentifier, m_deviceIdentifier);
    // Written as a number to match the integer64 attribute in keyProperties() and the qint64 that
    // setPropertyValues() reads.
    builder.add(P::firstTimestamp, m_firstTimestamp.numberValue());
    builder.add(P::lastTimestamp, m_lastTimestamp.numberValue());
    return std::move(builder).dictionary();
}

// The identifier is taken as it stands in the dictionary and is not recomputed from the values
// read beside it. Passing a dictionary with a different store, device or timestamp therefore does
// not bring the identifier into line.
void ChangeSetManagerManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::changeSetIdentifier, m_changeSetIdentifier);
    extractor.read(P::previousIdentifierOnSameDevice, m_previousIdentifierOnSameDevice);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::deviceIdentifier, m_deviceIdentifier);
    // The extractor fills a plain number, not a Timestamp. It starts from the current value, so if
    // the read leaves it alone the timestamp comes out unchanged.
    qint64 first = m_firstTimestamp.numberValue();
    extractor.read(P::firstTimestamp, first);
    m_firstTimestamp = orvex::Timestamp(first);
    qint64 last = m_lastTimestamp.numberValue();
    extractor.read(P::lastTimestamp, last);
    m_lastTimestamp = orvex::Timestamp(last);
}

QString ChangeSetManagerManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("ChangeSetManagerManifestEntry"), propertyDictionary());
}

// The link to the previous change set is left out here, though propertyDictionary() writes it.
QList<ManifestKeyProperty> ChangeSetManagerManifestEntry::keyProperties() {
    return {{rawValue(P::changeSetIdentifier), ManifestAttributeType::string},
            {rawValue(P::storeIdentifier), ManifestAttributeType::string},
            {rawValue(P::deviceIdentifier), ManifestAttributeType::string},
            {rawValue(P::firstTimestamp), ManifestAttributeType::integer64},
            {rawValue(P::lastTimestamp), ManifestAttributeType::integer64}};
}

QStringList ChangeSetManagerManifestEntry::primaryKeyProperties() { return {rawValue(P::changeSetIdentifier)}; }

size_t qHash(const ChangeSetManagerManifestEntry &entry, size_t seed) {
    // The global qualifier goes straight to Qt's overload for QString, past the overloads this
    // namespace declares for its own types.
    return ::qHash(entry.changeSetIdentifier(), seed);
}

} // namespace ondrix
