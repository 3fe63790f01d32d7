/*
 * Describes a bundle of change sets of one store as a manifest entry and converts it to and from a
 * property dictionary. The change-set identifiers are held as a set but travel as a list, so
 * writing sorts them and reading removes duplicates. Equality is defined on the dictionaries,
 * which makes propertyDictionary() decide what counts as the same entry. The primary key is
 * narrower than equality: it consists of the store and bundle identifiers only.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleManifestEntry.h"

#include <algorithm>
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using P = ChangeSetBundleManifestEntryProperty;

QString rawValue(ChangeSetBundleManifestEntryProperty property) {
    switch (property) {
    case P::storeIdentifier: return QStringLiteral("storeIdentifier");
    case P::bundleIdentifier: return QStringLiteral("bundleIdentifier");
    case P::changeSetIdentifiers: return QStringLiteral("changeSetIdentifiers");
    case P::scope: return QStringLiteral("scope");
    }
    return {};
}

std::optional<ChangeSetBundleManifestEntryProperty> fromRawValue(std::type_identity<ChangeSetBundleManifestEntryProperty>,
                                                                 const QString &rawValue) {
    // A new enumerator has to be added to this list as well as to the switch in rawValue(); the
    // compiler does not check the list.
    return orvex::caseWithRawValue(rawValue, {P::storeIdentifier, P::bundleIdentifier, P::changeSetIdentifiers, P::scope});
}

namespace {

// The order in which a QSet is walked depends on hashing and may differ between runs. QString's
// operator< compares code units without regard to the locale, so the set of "b" and "a" becomes
// "a", "b" under every language setting.
QStringList sorted(const QSet<QString> &identifiers) {
    QStringList list(identifiers.cbegin(), identifiers.cend());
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
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::bundleIdentifier, m_bundleIdentifier);
    // A set has no order of its own; the sorted list makes equal sets write
    // equal dictionaries, which equality and the stored form rely on.
    builder.add(P::changeSetIdentifiers, sorted(m_changeSetIdentifiers));
    // The scope goes in as its raw value, not as the enum, which is why setPropertyValues() uses
    // readRawValue() for it.
    builder.addRawValue(P::scope, m_scope);
    return std::move(builder).dictionary();
}

void ChangeSetBundleManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::bundleIdentifier, m_bundleIdentifier);
    // The set cannot be read directly, so it passes through a list. Without the key the present
    // set stays untouched, and the list starts from the present identifiers rather than empty.
    // Turning the list back into a set drops repeats: "a", "b", "a" leaves two identifiers.
    if (extractor.contains(P::changeSetIdentifiers)) {
        QStringList identifiers(m_changeSetIdentifiers.cbegin(), m_changeSetIdentifiers.cend());
        extractor.read(P::changeSetIdentifiers, identifiers);
        m_changeSetIdentifiers = QSet<QString>(identifiers.cbegin(), identifiers.cend());
    }
    extractor.readRawValue(P::scope, m_scope);
}

QString ChangeSetBundleManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("ChangeSetBundleManifestEntry"), propertyDictionary());
}

QList<ManifestKeyProperty> ChangeSetBundleManifestEntry::keyProperties() {
    return {{rawValue(P::storeIdentifier), ManifestAttributeType::string},
            {rawValue(P::bundleIdentifier), ManifestAttributeType::string},
            {rawValue(P::scope), ManifestAttributeType::integer16}};
}

// Scope and change sets are not part of the key, so two entries for the same store and bundle
// share it even when their scopes differ.
QStringList ChangeSetBundleManifestEntry::primaryKeyProperties() {
    return {rawValue(P::storeIdentifier), rawValue(P::bundleIdentifier)};
}

// Compares all that propertyDictionary() writes, so entries with the same primary key are still
// unequal when their scope or change sets differ. A field left out of the dictionary would be
// ignored here too.
bool operator==(const ChangeSetBundleManifestEntry &a, const ChangeSetBundleManifestEntry &b) {
    return propertyDictionariesEqual(a, b);
}

} // namespace ondrix
