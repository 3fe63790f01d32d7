/*
 * Converts a bundle entry to and from a property dictionary and declares the manifest columns that
 * hold its keys. Both uses take their names from rawValue, so changing a text there changes the
 * dictionary key and the column name together. Writing goes through propertyDictionary, on which
 * the debug text and equality also rest. Reading goes through setPropertyValues, which updates an
 * entry in place and keeps what the dictionary does not mention.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleManifestEntry.h"

#include <algorithm>
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using BundleKey = ChangeSetBundleManifestEntryProperty;

QString rawValue(ChangeSetBundleManifestEntryProperty property) {
    switch (property) {
    case BundleKey::storeIdentifier: return QStringLiteral("storeIdentifier");
    case BundleKey::bundleIdentifier: return QStringLiteral("bundleIdentifier");
    case BundleKey::changeSetIdentifiers: return QStringLiteral("changeSetIdentifiers");
    case BundleKey::scope: return QStringLiteral("scope");
    }
    // Reached only by a value outside the enumeration, such as one made by a cast. Without a
    // default label, compilers can warn when a new key has no case.
    return {};
}

std::optional<ChangeSetBundleManifestEntryProperty> fromRawValue(std::type_identity<ChangeSetBundleManifestEntryProperty>,
                                                                 const QString &rawValue) {
    // A key absent from this list cannot be found from its text, even if rawValue names it, so a
    // new key has to go into both.
    return orvex::caseWithRawValue(rawValue, {BundleKey::storeIdentifier, BundleKey::bundleIdentifier, BundleKey::changeSetIdentifiers, BundleKey::scope});
}

namespace {

QStringList sorted(const QSet<QString> &identifiers) {
    QStringList list(identifiers.cbegin(), identifiers.cend());
    // QString compares by UTF-16 code unit, not by locale, so the order is the same on every
    // machine: "B" comes before "a".
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

ChangeSetBundleManifestEntry::ChangeSetBundleManifestEntry(QString storeIdentifier, QString bundleIdentifier,
                                                           QSet<QString> changeSetIdentifiers,
                                                           ChangeSetBundleScope scope)
    : m_storeIdentifier(std::move(storeIdentifier)),
      m_bundleIdentifier(std::move(bundleIdentifier)),
      m_changeSetIdentifiers(std::move(changeSetIdentifiers)),
      m_scope(scope) {}

ChangeSetBundleManifestEntry ChangeSetBundleManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<ChangeSetBundleManifestEntry>(dictionary);
}

QVariantMap ChangeSetBundleManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<BundleKey> builder;
    builder.add(BundleKey::storeIdentifier, m_storeIdentifier);
    builder.add(BundleKey::bundleIdentifier, m_bundleIdentifier);
    // A set has no order of its own; the sorted list makes equal sets write
    // equal dictionaries, which equality and the stored form rely on.
    builder.add(BundleKey::changeSetIdentifiers, sorted(m_changeSetIdentifiers));
    // Written as the number and not as a name: cloudAndLocal goes out as 2.
    builder.addRawValue(BundleKey::scope, m_scope);
    return std::move(builder).dictionary();
}

void ChangeSetBundleManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<BundleKey> extractor(dictionary);
    extractor.read(BundleKey::storeIdentifier, m_storeIdentifier);
    extractor.read(BundleKey::bundleIdentifier, m_bundleIdentifier);
    if (extractor.contains(BundleKey::changeSetIdentifiers)) {
        // Filled with the current identifiers first, so a read that leaves the list alone gives
        // back the same set and not an empty one.
        QStringList identifiers(m_changeSetIdentifiers.cbegin(), m_changeSetIdentifiers.cend());
        extractor.read(BundleKey::changeSetIdentifiers, identifiers);
        // Repeated identifiers collapse here: "a", "b", "a" becomes a set of two and is written
        // back as "a", "b".
        m_changeSetIdentifiers = QSet<QString>(identifiers.cbegin(), identifiers.cend());
    }
    extractor.readRawValue(BundleKey::scope, m_scope);
}

QString ChangeSetBundleManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("ChangeSetBundleManifestEntry"), propertyDictionary());
}

QList<ManifestKeyProperty> ChangeSetBundleManifestEntry::keyProperties() {
    // The change-set identifiers are not declared as a key column. The scope is an integer16
    // because its raw value is a qint16.
    return {{rawValue(BundleKey::storeIdentifier), ManifestAttributeType::string},
            {rawValue(BundleKey::bundleIdentifier), ManifestAttributeType::string},
            {rawValue(BundleKey::scope), ManifestAttributeType::integer16}};
}

QStringList ChangeSetBundleManifestEntry::primaryKeyProperties() {
    // A bundle identifier need only be unique within its store: "s1" with "b" and "s2" with "b"
    // are two entries.
    return {rawValue(BundleKey::storeIdentifier), rawValue(BundleKey::bundleIdentifier)};
}

bool operator==(const ChangeSetBundleManifestEntry &a, const ChangeSetBundleManifestEntry &b) {
    // A field left out of propertyDictionary would no longer count towards equality.
    return propertyDictionariesEqual(a, b);
}

} // namespace ondrix
