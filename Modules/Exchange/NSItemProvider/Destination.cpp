/*
 * Turns a project and note pair into a property dictionary and back. The property enum supplies
 * the keys for both directions, with `rawValue` and `fromRawValue` translating between a key and
 * its text, so writing and reading stay in step as long as they name the same keys.
 */
#include "NSItemProvider/Destination.h"

#include "OrvexFoundation/Core/Keyed.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

QString rawValue(Destination::DestinationProperty key) {
    switch (key) {
    case Destination::DestinationProperty::document:
        return QStringLiteral("document");
    case Destination::DestinationProperty::section:
        return QStringLiteral("section");
    }
    // Reached only by a value outside the enum, since both enumerators return above.
    return {};
}

std::optional<Destination::DestinationProperty> fromRawValue(std::type_identity<Destination::DestinationProperty>,
                                                             const QString &rawValue) {
    // A new enumerator has to be added to this list as well as to the switch above.
    return orvex::caseWithRawValue(rawValue,
                                   {Destination::DestinationProperty::document, Destination::DestinationProperty::section});
}

Destination::Destination() = default;

// `value_or` builds its fallback note even when a section is given.
Destination::Destination(const Document &document, const std::optional<Section> &section)
    : m_document(document), m_section(section.value_or(Section())) {}

Destination Destination::withPropertyDictionary(const QVariantMap &dictionary) {
    // Starts from the defaults, so an entry missing from the dictionary leaves a new project or
    // note in its place.
    Destination destination;
    destination.setPropertyValues(dictionary);
    return destination;
}

QVariantMap Destination::propertyDictionary() const {
    orvex::DictionaryBuilder<DestinationProperty> builder;
    builder.addRecord(DestinationProperty::document, m_document);
    builder.addRecord(DestinationProperty::section, m_section);
    return std::move(builder).dictionary();
}

void Destination::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<DestinationProperty> extractor(dictionary);
    extractor.readRecord(DestinationProperty::document, m_document);
    extractor.readRecord(DestinationProperty::section, m_section);
}

QString Destination::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Destination &a, const Destination &b) {
    return a.m_document == b.m_document && a.m_section == b.m_section;
}

} // namespace ondrix
