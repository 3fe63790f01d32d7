/*
 * Turns a whole bundle, change sets included, into a dictionary and back. Each change set is
 * nested as a record of its own, which ChangeSetPayload reads by its own rules, while readElements
 * drops elements that are not dictionaries. Reading gathers local values before it touches a
 * member.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"

#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleElements.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

namespace {

enum class ChangeSetBundlePayloadProperty { storeIdentifier, bundleIdentifier, changeSetPayloads };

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
    // Reading expects a list of dictionaries under this key, one for each change set, so the
    // records have to be written in that form.
    builder.addRecords(P::changeSetPayloads, m_changeSetPayloads);
    return std::move(builder).dictionary();
}

void ChangeSetBundlePayload::setPropertyValues(const QVariantMap &dictionary) {
    using P = ChangeSetBundlePayloadProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // These stay empty when their key is missing, and so clear the old value at the end.
    QString storeIdentifier;
    QString bundleIdentifier;
    extractor.read(P::storeIdentifier, storeIdentifier);
    extractor.read(P::bundleIdentifier, bundleIdentifier);
    QList<ChangeSetPayload> payloads = changesetbundle::readElements<QVariantMap>(
        extractor, P::changeSetPayloads, bundleIdentifier, "change sets", "not dictionaries",
        [](const QVariantMap &payload) { return ChangeSetPayload::withPropertyDictionary(payload); });
    // The members change only after every change set has been made, so an exception thrown while
    // reading one leaves this payload as it was.
    m_storeIdentifier = std::move(storeIdentifier);
    m_bundleIdentifier = std::move(bundleIdentifier);
    m_changeSetPayloads = std::move(payloads);
}

QString ChangeSetBundlePayload::debugDescription() const { return orvex::debugDescription(*this); }

} // namespace ondrix
