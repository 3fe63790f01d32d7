/*
 * Turns a recorded change set into a property dictionary and back, names the columns it is keyed
 * by, and derives the identifier that stands for it. An entry made from its values gets that
 * identifier computed by the constructor, while one read from a dictionary takes over whatever
 * identifier the dictionary states. Later changes through setters or a dictionary do not recompute
 * it. Equality, hashing and the primary key all rest on the identifier, so these three have to
 * change together.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManagerManifestEntry.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/Text/StringUtilities.h"

namespace ondrix {

using ChangeSetKey = ChangeSetManagerManifestEntryProperty;

// These texts are dictionary keys and column names at once, so renaming one cuts the link to
// everything stored under the old text. The switch has no default case, which lets the compiler
// warn when a new key has no text here.
QString rawValue(ChangeSetManagerManifestEntryProperty property) {
    switch (property) {
    case ChangeSetKey::changeSetIdentifier: return QStringLiteral("changeSetIdentifier");
    case ChangeSetKey::previousIdentifierOnSameDevice: return QStringLiteral("previousIdentifierOnSameDevice");
    case ChangeSetKey::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ChangeSetKey::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case ChangeSetKey::firstTimestamp: return QStringLiteral("firstTimestamp");
    case ChangeSetKey::lastTimestamp: return QStringLiteral("lastTimestamp");
    }
    return {};
}

// The first parameter carries no data: a return type alone cannot select an overload, so its type
// says which enum is wanted.
std::optional<ChangeSetManagerManifestEntryProperty>
fromRawValue(std::type_identity<ChangeSetManagerManifestEntryProperty>, const QString &rawValue) {
    // The language cannot list an enum's cases, so they are spelled out. A key added to the enum
    // must be added here too, or its text will find no case.
    return orvex::caseWithRawValue(rawValue, {ChangeSetKey::changeSetIdentifier, ChangeSetKey::previousIdentifierOnSameDevice,
                                              ChangeSetKey::storeIdentifier, ChangeSetKey::deviceIdentifier, ChangeSetKey::firstTimestamp,
                                              ChangeSetKey::lastTimestamp});
}

// Hashes the same distant past that the timestamp members default to, so identifier and fields
// agree. Entries made this way all compare equal, so a set keeps just one of them until they are
// given identifiers.
ChangeSetManagerManifestEntry::ChangeSetManagerManifestEntry()
    : m_changeSetIdentifier(changeSetIdentifier(QString(), QString(), orvex::Timestamp::distantPast(),
                                                orvex::Timestamp::distantPast())) {}

// The identifier must be formed before the two strings are moved into their members. That holds
// because m_changeSetIdentifier is declared first in the class, and members are initialised in
// declaration order, whatever this list says. The previous identifier takes no part in the hash.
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

// For store "S", device "D" and timestamps 100 and 200 the digest is taken of "SD100200". Changing
// the order or the format would give known records a new identity, and insert() would record them
// a second time.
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
    orvex::DictionaryBuilder<ChangeSetKey> builder;
    builder.add(ChangeSetKey::changeSetIdentifier, m_changeSetIdentifier);
    builder.add(ChangeSetKey::previousIdentifierOnSameDevice, m_previousIdentifierOnSameDevice);
    builder.add(ChangeSetKey::storeIdentifier, m_storeIdentifier);
    builder.add(ChangeSetKey::deviceIdentifier, m_deviceIdentifier);
    builder.add(ChangeSetKey::firstTimestamp, m_firstTimestamp.numberValue());
    builder.add(ChangeSetKey::lastTimestamp, m_lastTimestamp.numberValue());
    return std::move(builder).dictionary();
}

// A partial update: a dictionary holding just "lastTimestamp" moves the end of the change set and
// leaves the identifier alone, so the entry still equals its former self.
void ChangeSetManagerManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<ChangeSetKey> extractor(dictionary);
    extractor.read(ChangeSetKey::changeSetIdentifier, m_changeSetIdentifier);
    extractor.read(ChangeSetKey::previousIdentifierOnSameDevice, m_previousIdentifierOnSameDevice);
    extractor.read(ChangeSetKey::storeIdentifier, m_storeIdentifier);
    extractor.read(ChangeSetKey::deviceIdentifier, m_deviceIdentifier);
    // Starts from the current number because a missing key leaves the local untouched; starting
    // from zero would wipe the timestamp. The same goes for the last timestamp below.
    qint64 first = m_firstTimestamp.numberValue();
    extractor.read(ChangeSetKey::firstTimestamp, first);
    m_firstTimestamp = orvex::Timestamp(first);
    qint64 last = m_lastTimestamp.numberValue();
    extractor.read(ChangeSetKey::lastTimestamp, last);
    m_lastTimestamp = orvex::Timestamp(last);
}

QString ChangeSetManagerManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("ChangeSetManagerManifestEntry"), propertyDictionary());
}

// The previous identifier is not among these; it appears only in propertyDictionary(). The
// timestamps are 64-bit integers to match the numbers written there.
QList<ManifestKeyProperty> ChangeSetManagerManifestEntry::keyProperties() {
    return {{rawValue(ChangeSetKey::changeSetIdentifier), ManifestAttributeType::string},
            {rawValue(ChangeSetKey::storeIdentifier), ManifestAttributeType::string},
            {rawValue(ChangeSetKey::deviceIdentifier), ManifestAttributeType::string},
            {rawValue(ChangeSetKey::firstTimestamp), ManifestAttributeType::integer64},
            {rawValue(ChangeSetKey::lastTimestamp), ManifestAttributeType::integer64}};
}

QStringList ChangeSetManagerManifestEntry::primaryKeyProperties() { return {rawValue(ChangeSetKey::changeSetIdentifier)}; }

// Has to use nothing beyond what operator== compares, or equal entries could land in different
// buckets and a QSet would keep both.
size_t qHash(const ChangeSetManagerManifestEntry &entry, size_t seed) {
    return ::qHash(entry.changeSetIdentifier(), seed);
}

} // namespace ondrix
