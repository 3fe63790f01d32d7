/*
 * Turns a bundle's metadata into a dictionary and back, under three keys private to this code.
 * Writing passes the identifiers on in the order held. Reading collects everything in local
 * values, with readElements dropping list elements that are not texts, and then replaces all the
 * members together.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"

#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleElements.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

namespace {

enum class ChangeSetBundleMetadataPayloadProperty { storeIdentifier, bundleIdentifier, changeSetIdentifiers };

// These texts are what a payload carries, so after a change to one of them, payloads written with
// the old text read back with that field empty.
QString rawValue(ChangeSetBundleMetadataPayloadProperty key) {
    switch (key) {
    case ChangeSetBundleMetadataPayloadProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ChangeSetBundleMetadataPayloadProperty::bundleIdentifier: return QStringLiteral("bundleIdentifier");
    case ChangeSetBundleMetadataPayloadProperty::changeSetIdentifiers: return QStringLiteral("changeSetIdentifiers");
    }
    return {};
}

} // namespace

ChangeSetBundleMetadataPayload ChangeSetBundleMetadataPayload::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<ChangeSetBundleMetadataPayload>(dictionary);
}

QVariantMap ChangeSetBundleMetadataPayload::propertyDictionary() const {
    using P = ChangeSetBundleMetadataPayloadProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::bundleIdentifier, m_bundleIdentifier);
    builder.add(P::changeSetIdentifiers, m_changeSetIdentifiers);
    return std::move(builder).dictionary();
}

void ChangeSetBundleMetadataPayload::setPropertyValues(const QVariantMap &dictionary) {
    using P = ChangeSetBundleMetadataPayloadProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Starting from empty locals is what makes reading replace and not merge: a dictionary without
    // a store identifier clears one set earlier.
    QString storeIdentifier;
    QString bundleIdentifier;
    extractor.read(P::storeIdentifier, storeIdentifier);
    extractor.read(P::bundleIdentifier, bundleIdentifier);
    // Needs the bundle identifier read above, which names the bundle in the log line. If one of
    // three elements is not a text, the other two are kept in order and the log reports 1 of 3.
    QStringList identifiers = changesetbundle::readElements<QString>(
        extractor, P::changeSetIdentifiers, bundleIdentifier, "change-set identifiers", "not texts",
        [](QString identifier) { return identifier; });
    m_storeIdentifier = std::move(storeIdentifier);
    m_bundleIdentifier = std::move(bundleIdentifier);
    m_changeSetIdentifiers = std::move(identifiers);
}

QString ChangeSetBundleMetadataPayload::debugDescription() const { return orvex::debugDescription(*this); }

} // namespace ondrix
