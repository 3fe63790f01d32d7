/*
 * Selects notes through the people they mention. The condition becomes a predicate on the alias,
 * the database fetches the matching people, and the given notes whose identifiers those people
 * carry are kept. The stored form is read with the checks shared by single filters, and the alias
 * also supplies the words to highlight.
 */
#include "Filter/PersonFilter.h"

#include "Core/FoundationBundle.h"
#include "Filter/FilterDatabase.h"
#include "Filter/FilterProperty.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/NormalizedWords.h"

namespace ondrix {

namespace {
const QString personFilterCase = QStringLiteral("alias");
} // namespace

PersonFilter::PersonFilter(QString query, FilterCondition condition) : m_query(std::move(query)), m_condition(condition) {}

PersonFilter PersonFilter::alias(const QString &query, FilterCondition condition) { return PersonFilter(query, condition); }

std::optional<PersonFilter> PersonFilter::withPropertyDictionary(const QVariantMap &dictionary) {
    const std::optional<StoredFilterKeys> keys = StoredFilterKeys::read(dictionary);
    if (!keys)
        return std::nullopt;
    if (keys->property != personFilterCase)
        return PersonFilter(QString(), FilterCondition::contains);
    const std::optional<QString> query = keys->queryText();
    if (!query)
        return std::nullopt;
    return PersonFilter(*query, keys->condition);
}

QString PersonFilter::filterType() const { return QStringLiteral("PersonFilter"); }

QVariantMap PersonFilter::propertyDictionary() const {
    return storedFilterDictionary(personFilterCase, m_condition, m_query);
}

QString PersonFilter::minimumDescription() const {
    if (m_condition == FilterCondition::contains)
        return QLatin1Char('@') + m_query;
    return orvex::localized(QStringLiteral("filters.personFilter"), {localizedDescription(m_condition), m_query},
                            foundationBundle());
}

QSet<SearchTerm> PersonFilter::matchingTerms() const {
    QSet<SearchTerm> terms;
    for (const QString &word : orvex::normalizedWords(m_query))
        terms.insert(SearchTerm::person(word));
    return terms;
}

QSet<Section> PersonFilter::apply(const QSet<Section> &sections, FilterDatabase &from) const {
    QSet<QString> identifiers;
    // The condition is tested per person, not per note: with doesNotContain "ann", a note that
    // mentions Ann and Bob is still selected through Bob. The ordering conditions give a predicate
    // that matches nobody, so they select nothing.
    for (const Person &person : from.peopleMatching(predicate(m_condition, rawValue(PersonProperty::alias), m_query)))
        if (const auto sectionIdentifier = person.sectionIdentifier())
            identifiers.insert(*sectionIdentifier);
    return sectionsWithIdentifiers(sections, identifiers);
}

} // namespace ondrix
