/*
 * Selects notes by a property of the project they belong to. The factories pair each case with a
 * query of the matching type, and the other methods rely on that pairing when they read the
 * variant. The stored form holds case, condition and query as text, which withPropertyDictionary
 * parses back. To select, apply turns the filter into a predicate, fetches the matching projects
 * and keeps the notes that point at one of them.
 */
#include "Filter/DocumentFilter.h"

#include "Filter/FilterDatabase.h"
#include "Filter/FilterProperty.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/Text/NormalizedWords.h"

namespace ondrix {

namespace {

// These texts are both written to and matched against stored dictionaries, so changing one sends
// filters stored earlier to the fallback at the end of withPropertyDictionary.
QString documentFilterCaseName(DocumentFilter::Case filterCase) {
    switch (filterCase) {
    case DocumentFilter::Case::type: return QStringLiteral("type");
    case DocumentFilter::Case::title: return QStringLiteral("title");
    case DocumentFilter::Case::author: return QStringLiteral("author");
    case DocumentFilter::Case::status: return QStringLiteral("status");
    }
    return {};
}

} // namespace

// Does not check that the query's alternative fits the case. The factories guarantee it; a
// mismatch would make std::get throw in queryText.
DocumentFilter::DocumentFilter(Case filterCase, Query query, FilterCondition condition)
    : m_case(filterCase), m_query(std::move(query)), m_condition(condition) {}

DocumentFilter DocumentFilter::type(DocumentType query, FilterCondition condition) {
    return DocumentFilter(Case::type, query, condition);
}
DocumentFilter DocumentFilter::title(const QString &query, FilterCondition condition) {
    return DocumentFilter(Case::title, query, condition);
}
DocumentFilter DocumentFilter::author(const QString &query, FilterCondition condition) {
    return DocumentFilter(Case::author, query, condition);
}
DocumentFilter DocumentFilter::status(DocumentStatus query, FilterCondition condition) {
    return DocumentFilter(Case::status, query, condition);
}

std::optional<DocumentFilter> DocumentFilter::withPropertyDictionary(const QVariantMap &dictionary) {
    const std::optional<StoredFilterKeys> keys = StoredFilterKeys::read(dictionary);
    if (!keys)
        return std::nullopt;
    const std::optional<QString> query = keys->queryText();
    const FilterCondition condition = keys->condition;
    if (keys->property == documentFilterCaseName(Case::type)) {
        // The type_identity argument selects the enum's fromRawValue overload. A text that names
        // no type gives no filter, and a compound filter then leaves the member out.
        const auto documentType = query ? fromRawValue(std::type_identity<DocumentType>{}, *query) : std::nullopt;
        return documentType ? std::optional(type(*documentType, condition)) : std::nullopt;
    }
    if (keys->property == documentFilterCaseName(Case::status)) {
        const auto documentStatus = query ? fromRawValue(std::type_identity<DocumentStatus>{}, *query) : std::nullopt;
        return documentStatus ? std::optional(status(*documentStatus, condition)) : std::nullopt;
    }
    // Tests whether a query is present, not whether it has characters: an empty text still makes a
    // title filter.
    if (keys->property == documentFilterCaseName(Case::title))
        return query ? std::optional(title(*query, condition)) : std::nullopt;
    if (keys->property == documentFilterCaseName(Case::author))
        return query ? std::optional(author(*query, condition)) : std::nullopt;
    // Reached for an unknown property even when the query is missing. The stored condition and
    // query are discarded, so writing this filter back stores a title property instead of the one
    // that was read.
    return title(QString(), FilterCondition::contains);
}

// One text serves storage, description and predicate: the raw value for type and status, the query
// itself for title and author.
QString DocumentFilter::queryText() const {
    switch (m_case) {
    case Case::type: return rawValue(std::get<DocumentType>(m_query));
    case Case::status: return rawValue(std::get<DocumentStatus>(m_query));
    case Case::title:
    case Case::author: return std::get<QString>(m_query);
    }
    return {};
}

QString DocumentFilter::filterType() const { return QStringLiteral("DocumentFilter"); }

QVariantMap DocumentFilter::propertyDictionary() const {
    return storedFilterDictionary(documentFilterCaseName(m_case), m_condition, queryText());
}

QString DocumentFilter::minimumDescription() const {
    // The fixed words of these descriptions are not localised.
    const QString query = queryText();
    // The words passed in end with their own space; the lambda adds only the one between condition
    // and query.
    const auto described = [&](const char *words) {
        return QString::fromLatin1(words) + localizedDescription(m_condition) + QLatin1Char(' ') + query;
    };
    // Each case has one condition that goes without saying: `contains` for title and author,
    // `equalTo` for type and status. A title containing "plan" is described as "plan"; under any
    // other condition the property and condition are spelled out first.
    switch (m_case) {
    case Case::type: return m_condition == FilterCondition::equalTo ? query : described("Project type ");
    case Case::title: return m_condition == FilterCondition::contains ? query : described("Project title ");
    case Case::author: return m_condition == FilterCondition::contains ? query : described("Author ");
    case Case::status: return m_condition == FilterCondition::equalTo ? query : described("Status ");
    }
    return {};
}

QSet<SearchTerm> DocumentFilter::matchingTerms() const {
    QSet<SearchTerm> terms;
    // Only these two cases hold a QString, so the check has to come before std::get. The condition
    // plays no part in the terms.
    if (m_case == Case::title || m_case == Case::author)
        for (const QString &word : orvex::normalizedWords(std::get<QString>(m_query)))
            terms.insert(SearchTerm::text(word));
    return terms;
}

orvex::Predicate DocumentFilter::fetchPredicate() const {
    using O = orvex::Predicate::Operator;
    switch (m_case) {
    case Case::title: return predicate(m_condition, rawValue(DocumentProperty::title), queryText());
    case Case::author: return predicate(m_condition, rawValue(DocumentProperty::author), queryText());
    case Case::type:
    case Case::status: {
        const QString key = rawValue(m_case == Case::type ? DocumentProperty::type : DocumentProperty::status);
        // Type and status are fixed values compared whole, so `contains` means the same as
        // `equalTo`, and `doesNotContain` the same as `notEqualTo`. Any other condition matches no
        // project, and apply then selects nothing.
        switch (m_condition) {
        case FilterCondition::contains:
        case FilterCondition::equalTo: return orvex::Predicate::comparison(key, O::equalTo, queryText());
        case FilterCondition::doesNotContain:
        case FilterCondition::notEqualTo: return orvex::Predicate::comparison(key, O::notEqualTo, queryText());
        default: return orvex::Predicate::withValue(false);
        }
    }
    }
    return orvex::Predicate::withValue(false);
}

QSet<Section> DocumentFilter::apply(const QSet<Section> &sections, FilterDatabase &from) const {
    QSet<QString> documentIdentifiers;
    // The fetch runs once, before the loop, so the number of notes adds lookups in the set but no
    // queries.
    for (const Document &document : from.documentsMatching(fetchPredicate()))
        documentIdentifiers.insert(document.identifier());
    QSet<Section> selected;
    for (const Section &section : sections) {
        // Ties a note to its project. If the fetch finds projects A and B, a note of A is kept,
        // while a note of C and one with no store identifier are left out.
        const std::optional<QString> storeIdentifier = section.storeIdentifier();
        if (storeIdentifier && documentIdentifiers.contains(*storeIdentifier))
            selected.insert(section);
    }
    return selected;
}

} // namespace ondrix
