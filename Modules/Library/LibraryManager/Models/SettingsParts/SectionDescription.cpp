/*
 * Converts a section description to and from a property dictionary, and defines its equality,
 * order and hash. The writing and the reading method cover the same ten keys and must change
 * together, using the same kind of call for each key: plain, raw value or record. Equality ends in
 * a comparison of the written dictionaries, while the order looks only at title and identifier and
 * the hash only at the identifier.
 */
#include "LibraryManager/Models/SettingsParts/SectionDescription.h"

#include <QHashFunctions>
#include "LibraryManager/Models/RecordOrdering.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

QString rawValue(SectionDescriptionProperty key) {
    switch (key) {
    case SectionDescriptionProperty::identifier: return QStringLiteral("identifier");
    case SectionDescriptionProperty::templateIdentifier: return QStringLiteral("templateIdentifier");
    case SectionDescriptionProperty::isUnique: return QStringLiteral("isUnique");
    case SectionDescriptionProperty::sectionType: return QStringLiteral("sectionType");
    case SectionDescriptionProperty::status: return QStringLiteral("status");
    case SectionDescriptionProperty::title: return QStringLiteral("title");
    case SectionDescriptionProperty::color: return QStringLiteral("color");
    case SectionDescriptionProperty::content: return QStringLiteral("content");
    case SectionDescriptionProperty::dayRange: return QStringLiteral("dayRange");
    case SectionDescriptionProperty::nextSectionDescriptionIdentifiers:
        return QStringLiteral("nextSectionDescriptionIdentifiers");
    }
    // Reached only when key holds a value outside the enum; the result is then a null string.
    return {};
}

std::optional<SectionDescriptionProperty> fromRawValue(std::type_identity<SectionDescriptionProperty>,
                                                       const QString &rawValue) {
    using P = SectionDescriptionProperty;
    // A new property has to be added to this list too, since the compiler does not check it for
    // completeness as it can check the switch above.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::templateIdentifier, P::isUnique, P::sectionType,
                                              P::status, P::title, P::color, P::content, P::dayRange,
                                              P::nextSectionDescriptionIdentifiers});
}

// Only the identifier is generated here. Title, colour, content and day range start without a
// value, so a new description sorts among the untitled ones.
SectionDescription::SectionDescription() : m_identifier(newRecordIdentifier()) {}

SectionDescription SectionDescription::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<SectionDescription>(dictionary);
}

// The calls do not follow the order of the enum, which has no effect on the result: a QVariantMap
// keeps its entries sorted by key.
QVariantMap SectionDescription::propertyDictionary() const {
    using P = SectionDescriptionProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, m_identifier);
    builder.add(P::templateIdentifier, m_templateIdentifier);
    builder.add(P::isUnique, m_isUnique);
    builder.addRawValue(P::sectionType, m_sectionType);
    builder.addRawValue(P::status, m_status);
    builder.add(P::nextSectionDescriptionIdentifiers, m_nextSectionDescriptionIdentifiers);
    builder.add(P::title, m_title);
    builder.add(P::color, m_color);
    builder.add(P::content, m_content);
    // The day range is a structured value, so it is added as a record and must be read back with
    // readRecord.
    builder.addRecord(P::dayRange, m_dayRange);
    return std::move(builder).dictionary();
}

void SectionDescription::setPropertyValues(const QVariantMap &dictionary) {
    using P = SectionDescriptionProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, m_identifier);
    extractor.read(P::templateIdentifier, m_templateIdentifier);
    extractor.read(P::isUnique, m_isUnique);
    extractor.readRawValue(P::sectionType, m_sectionType);
    extractor.readRawValue(P::status, m_status);
    extractor.read(P::nextSectionDescriptionIdentifiers, m_nextSectionDescriptionIdentifiers);
    extractor.read(P::title, m_title);
    extractor.read(P::color, m_color);
    extractor.read(P::content, m_content);
    extractor.readRecord(P::dayRange, m_dayRange);
}

QString SectionDescription::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const SectionDescription &a, const SectionDescription &b) {
    // The optionals compare by presence first: a missing title differs from an empty one, and the
    // same holds for the content. These checks come before the costlier building of two
    // dictionaries.
    if (a.m_identifier != b.m_identifier || a.m_title != b.m_title || a.m_content != b.m_content)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const SectionDescription &a, const SectionDescription &b) {
    // The presence of a title is settled before its text. An empty title still counts as a title,
    // so "" comes before a missing one.
    if (a.m_title && !b.m_title)
        return true;
    if (!a.m_title && b.m_title)
        return false;
    // Here both have a title or neither has; two untitled descriptions skip the text comparison
    // and go straight to their identifiers.
    if (a.m_title && b.m_title) {
        if (const std::optional<bool> byTitle = ordering::localizedStandardPrecedes(*a.m_title, *b.m_title))
            return *byTitle;
    }
    // Breaks ties, so that descriptions with the same title still get a repeatable order.
    return ordering::identifierPrecedes(a.m_identifier, b.m_identifier);
}

// Follows from equality: equal descriptions share an identifier and therefore a hash, while a
// differing title or content only costs a collision.
size_t qHash(const SectionDescription &description, size_t seed) {
    return ::qHash(description.identifier(), seed);
}

} // namespace ondrix
