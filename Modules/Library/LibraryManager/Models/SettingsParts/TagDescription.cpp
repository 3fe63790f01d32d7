/*
 * Converts a tag description to and from its property dictionary and defines how two descriptions
 * are compared, ordered and hashed. Writing and reading go through the same set of keys, so what
 * propertyDictionary stores under a key is what setPropertyValues looks for. Equality is built on
 * the dictionaries, while ordering uses only the name and identifier, and hashing only the
 * identifier.
 */
#include "LibraryManager/Models/SettingsParts/TagDescription.h"

#include <QHashFunctions>
#include "LibraryManager/Models/RecordOrdering.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

QString rawValue(TagDescriptionProperty key) {
    switch (key) {
    case TagDescriptionProperty::identifier: return QStringLiteral("identifier");
    case TagDescriptionProperty::templateIdentifier: return QStringLiteral("templateIdentifier");
    case TagDescriptionProperty::name: return QStringLiteral("name");
    case TagDescriptionProperty::value: return QStringLiteral("value");
    case TagDescriptionProperty::autosummarize: return QStringLiteral("autosummarize");
    }
    // Reached only when the key holds a number that is no enumerator; the result is then a null
    // string.
    return {};
}

// The type_identity argument carries no data. It picks the overload for this enum, since C++
// cannot overload on the return type alone.
std::optional<TagDescriptionProperty> fromRawValue(std::type_identity<TagDescriptionProperty>,
                                                   const QString &rawValue) {
    using P = TagDescriptionProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::templateIdentifier, P::name, P::value,
                                              P::autosummarize});
}

TagDescription::TagDescription() : m_identifier(newRecordIdentifier()), m_name(QStringLiteral("tag")) {}

TagDescription TagDescription::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<TagDescription>(dictionary);
}

QVariantMap TagDescription::propertyDictionary() const {
    using P = TagDescriptionProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, m_identifier);
    builder.add(P::templateIdentifier, m_templateIdentifier);
    builder.add(P::name, m_name);
    // The value is written in string form, so it has to be read back with readStringValue, as
    // setPropertyValues does.
    builder.addStringValue(P::value, m_value);
    builder.add(P::autosummarize, m_autosummarize);
    return std::move(builder).dictionary();
}

void TagDescription::setPropertyValues(const QVariantMap &dictionary) {
    using P = TagDescriptionProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, m_identifier);
    extractor.read(P::templateIdentifier, m_templateIdentifier);
    extractor.read(P::name, m_name);
    extractor.readStringValue(P::value, m_value);
    extractor.read(P::autosummarize, m_autosummarize);
}

QString TagDescription::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const TagDescription &a, const TagDescription &b) {
    // The identifier is part of the dictionary too, so this only saves building two dictionaries
    // when the answer is already known.
    if (a.m_identifier != b.m_identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const TagDescription &a, const TagDescription &b) {
    // The condition tests whether the names decide the order, not what they decide: a contained
    // false is returned as it is, and only an empty optional leads on to the identifiers.
    if (const std::optional<bool> byName = ordering::localizedStandardPrecedes(a.m_name, b.m_name))
        return *byName;
    return ordering::identifierPrecedes(a.m_identifier, b.m_identifier);
}

// Equal descriptions must hash alike, and they do, because equality requires equal identifiers.
size_t qHash(const TagDescription &description, size_t seed) { return ::qHash(description.identifier(), seed); }

} // namespace ondrix
