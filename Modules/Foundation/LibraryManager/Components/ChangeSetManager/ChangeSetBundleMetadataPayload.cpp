/*
 * Carries the identifiers of a change-set bundle, its store and its change sets as a property
 * dictionary, without the change sets themselves. Reading is tolerant of single bad elements: they
 * are dropped and logged, and the rest of the list is kept. The keys are private to this file, so
 * both directions have to agree here.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"

#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

namespace {

enum class ChangeSetBundleMetadataPayloadProperty { storeIdentifier, bundleIdentifier, changeSetIdentifiers };

// Nothing in this file calls this function by name; the builder and extractor templates find it
// through the namespace of their key type. It must stay in the same namespace as the enum for that
// lookup to work.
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

// Collects everything in locals and then replaces all three members, so nothing of the earlier
// contents survives, even for a key the dictionary lacks. The identifiers keep the order and any
// repeats of the incoming list.
void ChangeSetBundleMetadataPayload::setPropertyValues(const QVariantMap &dictionary) {
    using P = ChangeSetBundleMetadataPayloadProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    QString storeIdentifier;
    QString bundleIdentifier;
    extractor.read(P::storeIdentifier, storeIdentifier);
    extractor.read(P::bundleIdentifier, bundleIdentifier);
    QVariantList elements;
    extractor.read(P::changeSetIdentifiers, elements);
    QStringList identifiers;
    identifiers.reserve(elements.size());
    for (const QVariant &element : std::as_const(elements)) {
        QString identifier;
        if (orvex::readPropertyValue(element, identifier))
            identifiers.append(std::move(identifier));
    }
    // With five elements of which two are not readable as text, three are kept and the log says 2
    // of 5. The message reads bundleIdentifier by reference, so this step has to come before the
    // move below. The identifier is filled in last, so a percent marker inside it cannot be taken
    // for one of the other placeholders.
    if (const qsizetype skipped = elements.size() - identifiers.size(); skipped > 0) {
        orvex::Log().error([&] {
            return QStringLiteral("Skipping %1 of %2 change-set identifiers of bundle '%3' that are not texts")
                .arg(skipped)
                .arg(elements.size())
                .arg(bundleIdentifier);
        });
    }
    m_storeIdentifier = std::move(storeIdentifier);
    m_bundleIdentifier = std::move(bundleIdentifier);
    m_changeSetIdentifiers = std::move(identifiers);
}

QString ChangeSetBundleMetadataPayload::debugDescription() const { return orvex::debugDescription(*this); }

} // namespace ondrix
