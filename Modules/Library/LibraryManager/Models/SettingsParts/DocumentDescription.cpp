/*
 * Converts a document description to and from a property dictionary, and defines its equality,
 * order and hash. The property enum is the shared vocabulary: rawValue gives the text of a key and
 * fromRawValue finds the key for a text, while propertyDictionary and setPropertyValues handle the
 * same six keys in opposite directions. Equality is built on the written dictionary, so a field
 * left out of propertyDictionary would also drop out of comparisons.
 */
#include "LibraryManager/Models/SettingsParts/DocumentDescription.h"

#include <QHashFunctions>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

QString rawValue(DocumentDescriptionProperty key) {
    switch (key) {
    case DocumentDescriptionProperty::identifier: return QStringLiteral("identifier");
    case DocumentDescriptionProperty::templateIdentifier: return QStringLiteral("templateIdentifier");
    case DocumentDescriptionProperty::isUnique: return QStringLiteral("isUnique");
    case DocumentDescriptionProperty::title: return QStringLiteral("title");
    case DocumentDescriptionProperty::displaySortOrder: return QStringLiteral("displaySortOrder");
    case DocumentDescriptionProperty::initialSectionDescriptionIdentifiers:
        return QStringLiteral("initialSectionDescriptionIdentifiers");
    }
    // Reached only when key holds a value outside the enum; the result is then a null string.
    return {};
}

std::optional<DocumentDescriptionProperty> fromRawValue(std::type_identity<DocumentDescriptionProperty>,
                                                        const QString &rawValue) {
    using P = DocumentDescriptionProperty;
    // The candidates are listed by hand, so a new property must be added here as well as in the
    // switch of rawValue, or its text would not be recognised.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::templateIdentifier, P::isUnique, P::title,
                                              P::displaySortOrder, P::initialSectionDescriptionIdentifiers});
}

// Each default-constructed description draws its own identifier, so two of them are not meant to
// compare equal even though their other fields start out alike.
DocumentDescription::DocumentDescription()
    : m_identifier(newRecordIdentifier()),
      m_title(orvex::localized(QStringLiteral("models.defaultDocumentDescriptionName"), foundationBundle())) {}

DocumentDescription DocumentDescription::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<DocumentDescription>(dictionary);
}

QVariantMap DocumentDescription::propertyDictionary() const {
    using P = DocumentDescriptionProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, m_identifier);
    builder.add(P::templateIdentifier, m_templateIdentifier);
    builder.add(P::isUnique, m_isUnique);
    builder.add(P::title, m_title);
    // The sort order is an enum, so it goes through the raw value call here and through
    // readRawValue in setPropertyValues; the two must stay paired.
    builder.addRawValue(P::displaySortOrder, m_displaySortOrder);
    builder.add(P::initialSectionDescriptionIdentifiers, m_initialSectionDescriptionIdentifiers);
    return std::move(builder).dictionary();
}

void DocumentDescription::setPropertyValues(const QVariantMap &dictionary) {
    using P = DocumentDescriptionProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, m_identifier);
    extractor.read(P::templateIdentifier, m_templateIdentifier);
    extractor.read(P::isUnique, m_isUnique);
    extractor.read(P::title, m_title);
    extractor.readRawValue(P::displaySortOrder, m_displaySortOrder);
    extractor.read(P::initialSectionDescriptionIdentifiers, m_initialSectionDescriptionIdentifiers);
}

QString DocumentDescription::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const DocumentDescription &a, const DocumentDescription &b) {
    // Two string comparisons settle most differences before two dictionaries have to be built.
    if (a.m_identifier != b.m_identifier || a.m_title != b.m_title)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const DocumentDescription &a, const DocumentDescription &b) {
    // An empty optional means the titles do not decide; a contained false is a real answer and is
    // returned, so the test is on the optional and not on its value.
    if (const std::optional<bool> byTitle = ordering::localizedStandardPrecedes(a.m_title, b.m_title))
        return *byTitle;
    return ordering::identifierPrecedes(a.m_identifier, b.m_identifier);
}

// Equal descriptions have equal identifiers, so hashing the identifier alone agrees with
// operator==. Changing the identifier of a description used as a hash key would make it
// unfindable.
size_t qHash(const DocumentDescription &description, size_t seed) {
    return ::qHash(description.identifier(), seed);
}

} // namespace ondrix
