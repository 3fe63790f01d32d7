/*
 * Carries a change-set bundle with the full contents of its change sets as nested property
 * dictionaries. Writing hands the payloads to the builder as records; reading rebuilds a
 * ChangeSetPayload from each element that is a dictionary and drops the others with a log entry.
 * The store and bundle identifiers frame the list in both directions.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"

#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

namespace {

enum class ChangeSetBundlePayloadProperty { storeIdentifier, bundleIdentifier, changeSetPayloads };

// The key texts are part of the exchanged form, and changing one makes dictionaries written
// earlier unreadable under the new name. A value outside the enumerators gives a null string.
QString rawValue(ChangeSetBundlePayloadProperty key) {
    switch (key) {
    case ChangeSetBundlePayloadProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ChangeSetBundlePayloadProperty::bundleIdentifier: return QStringLiteral("bundleIdentifier");
    case ChangeSetBundlePayloadProperty::changeSetPayloads: return QStringLiteral("changeSetPayloads");
    }
    return {};
}

} // namespace

ChangeSetBundlePayload ChangeSetBundlePayload::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<ChangeSetBundlePayload>(dictionary);
}

QVariantMap ChangeSetBundlePayload::propertyDictionary() const {
    using P = ChangeSetBundlePayloadProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::bundleIdentifier, m_bundleIdentifier);
    // The payloads are objects, not plain values, hence addRecords() in place of add(); the
    // reading side expects a dictionary for each of them.
    builder.addRecords(P::changeSetPayloads, m_changeSetPayloads);
    return std::move(builder).dictionary();
}

// Replaces the whole payload: the members are assigned only at the end, from locals that start out
// empty, so old change sets are not mixed with new ones.
void ChangeSetBundlePayload::setPropertyValues(const QVariantMap &dictionary) {
    using P = ChangeSetBundlePayloadProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    QString storeIdentifier;
    QString bundleIdentifier;
    extractor.read(P::storeIdentifier, storeIdentifier);
    extractor.read(P::bundleIdentifier, bundleIdentifier);
    QVariantList elements;
    extractor.read(P::changeSetPayloads, elements);
    QList<ChangeSetPayload> payloads;
    payloads.reserve(elements.size());
    for (const QVariant &element : std::as_const(elements)) {
        QVariantMap payload;
        // Only the kind of the element is tested here. A dictionary with missing or odd contents
        // still counts as a change set, and what becomes of it is up to ChangeSetPayload.
        if (orvex::readPropertyValue(element, payload))
            payloads.append(ChangeSetPayload::withPropertyDictionary(payload));
    }
    // The difference in size is the number of dropped elements: four elements and three payloads
    // report 1 of 4. The log has to precede the moves, because its message still uses the local
    // bundleIdentifier.
    if (const qsizetype skipped = elements.size() - payloads.size(); skipped > 0) {
        orvex::Log().error([&] {
            return QStringLiteral("Skipping %1 of %2 change sets of bundle '%3' that are not dictionaries")
                .arg(skipped)
                .arg(elements.size())
                .arg(bundleIdentifier);
        });
    }
    m_storeIdentifier = std::move(storeIdentifier);
    m_bundleIdentifier = std::move(bundleIdentifier);
    m_changeSetPayloads = std::move(payloads);
}

QString ChangeSetBundlePayload::debugDescription() const { return orvex::debugDescription(*this); }

} // namespace ondrix
