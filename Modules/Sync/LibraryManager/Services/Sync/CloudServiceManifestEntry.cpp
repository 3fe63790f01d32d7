/*
 * Turns one store's manifest entry into a property dictionary and back, which is also how two
 * entries are compared. Writing and reading use the same key strings, taken from the property
 * enum, so an entry that is written and read again finds its values under the same names. The two
 * identifier sets travel as sorted lists, because a set has no fixed order, and become sets again
 * on reading. Reading changes only what the dictionary holds, so a partial dictionary acts as a
 * patch on the entry.
 */
#include "LibraryManager/Services/Sync/CloudServiceManifestEntry.h"

#include <algorithm>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "Platform/Values/Value.h"

namespace ondrix {

using EntryKey = CloudServiceManifestEntryProperty;

// These strings are the dictionary's keys for writing, reading and the key properties alike. A
// changed string would leave values stored under the old one unread.
QString rawValue(CloudServiceManifestEntryProperty property) {
    switch (property) {
    case EntryKey::storeIdentifier: return QStringLiteral("storeIdentifier");
    case EntryKey::latestFetchToken: return QStringLiteral("latestFetchToken");
    case EntryKey::changeSetIdentifiersInCloud: return QStringLiteral("changeSetIdentifiersInCloud");
    case EntryKey::blobIdentifiersInCloud: return QStringLiteral("blobIdentifiersInCloud");
    case EntryKey::storeLifeCycleStage: return QStringLiteral("storeLifeCycleStage");
    }
    return {};
}

std::optional<CloudServiceManifestEntryProperty> fromRawValue(std::type_identity<CloudServiceManifestEntryProperty>,
                                                              const QString &rawValue) {
    // The candidates are listed by hand, so a new enum case has to be added here as well as in the
    // switch above.
    return orvex::caseWithRawValue(rawValue, {EntryKey::storeIdentifier, EntryKey::latestFetchToken,
                                              EntryKey::changeSetIdentifiersInCloud, EntryKey::blobIdentifiersInCloud,
                                              EntryKey::storeLifeCycleStage});
}

namespace {

// QSet iterates in an unspecified order that can differ between equal sets. Sorting gives {b, a}
// and {a, b} the same list, [a, b], which the comparison of entries relies on.
QStringList sortedList(const QSet<QString> &set) {
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    return list;
}

void readSet(const orvex::DictionaryExtractor<EntryKey> &extractor, EntryKey key, QSet<QString> &set) {
    // An absent key keeps the present set, whereas a key with an empty list goes on to the read
    // below.
    if (!extractor.contains(key))
        return;
    // The list starts with the present identifiers, so a read that leaves it untouched gives back
    // the same set.
    QStringList identifiers(set.cbegin(), set.cend());
    extractor.read(key, identifiers);
    // The set is replaced, not merged, and duplicates collapse: [a, b, a] becomes {a, b}.
    set = QSet<QString>(identifiers.cbegin(), identifiers.cend());
}

} // namespace

CloudServiceManifestEntry CloudServiceManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<CloudServiceManifestEntry>(dictionary);
}

QVariantMap CloudServiceManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<EntryKey> builder;
    builder.add(EntryKey::storeIdentifier, m_storeIdentifier);
    QVariantMap dictionary = std::move(builder).dictionary();
    // The token goes in as it is, past the builder, and an invalid one writes no key. Applying
    // such a dictionary to an entry that has a token therefore does not clear that token.
    if (m_latestFetchToken.isValid())
        dictionary.insert(rawValue(EntryKey::latestFetchToken), m_latestFetchToken);
    dictionary.insert(rawValue(EntryKey::changeSetIdentifiersInCloud), sortedList(m_changeSetIdentifiersInCloud));
    dictionary.insert(rawValue(EntryKey::blobIdentifiersInCloud), sortedList(m_blobIdentifiersInCloud));
    dictionary.insert(rawValue(EntryKey::storeLifeCycleStage), rawValue(m_storeLifeCycleStage));
    return dictionary;
}

void CloudServiceManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<EntryKey> extractor(dictionary);
    extractor.read(EntryKey::storeIdentifier, m_storeIdentifier);
    if (dictionary.contains(rawValue(EntryKey::latestFetchToken)))
        m_latestFetchToken = dictionary.value(rawValue(EntryKey::latestFetchToken));
    readSet(extractor, EntryKey::changeSetIdentifiersInCloud, m_changeSetIdentifiersInCloud);
    readSet(extractor, EntryKey::blobIdentifiersInCloud, m_blobIdentifiersInCloud);
    extractor.readRawValue(EntryKey::storeLifeCycleStage, m_storeLifeCycleStage);
}

QString CloudServiceManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("CloudServiceManifestEntry"), propertyDictionary());
}

QList<ManifestKeyProperty> CloudServiceManifestEntry::keyProperties() {
    // Only the identifier and the stage are declared here; the token and the sets are found in the
    // dictionary alone.
    return {{rawValue(EntryKey::storeIdentifier), ManifestAttributeType::string},
            {rawValue(EntryKey::storeLifeCycleStage), ManifestAttributeType::integer16}};
}

QStringList CloudServiceManifestEntry::primaryKeyProperties() { return {rawValue(EntryKey::storeIdentifier)}; }

bool operator==(const CloudServiceManifestEntry &a, const CloudServiceManifestEntry &b) {
    // Comparing the dictionaries covers all five properties, and an entry without a token differs
    // from one with a token by the missing key.
    return platform::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

} // namespace ondrix
