/*
 * Turns a full-text search into a selection of notes. The filter asks the database for its search
 * service, runs the query, gathers the identifiers of the notes found, and keeps either those
 * notes or the rest of the given set. A missing service, an absent result or a failed search ends
 * in an empty selection. The words that decide whether a search runs are also the ones offered for
 * highlighting, and the filter can be turned into a dictionary and back.
 */
#include "Filter/FullTextFilter.h"

#include <exception>
#include "Core/FoundationBundle.h"
#include "Filter/FilterDatabase.h"
#include "Filter/SearchService.h"
#include "Filter/SearchIndexNormalization.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/Error.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

namespace {
// These spell the same keys as FilterProperty's raw values, so a change on either side must be
// made on both.
const QString propertyKey = QStringLiteral("property");
const QString queryKey = QStringLiteral("query");
const QString conditionKey = QStringLiteral("condition");
const QString textCase = QStringLiteral("text");
} // namespace

FullTextFilter::FullTextFilter(QString query, FilterCondition condition)
    : m_query(std::move(query)), m_condition(condition) {}

FullTextFilter FullTextFilter::text(const QString &query, FilterCondition condition) {
    return FullTextFilter(query, condition);
}

std::optional<FullTextFilter> FullTextFilter::withPropertyDictionary(const QVariantMap &dictionary) {
    const QVariant property = dictionary.value(propertyKey);
    const QVariant condition = dictionary.value(conditionKey);
    if (property.typeId() != QMetaType::QString || condition.typeId() != QMetaType::QString ||
        !dictionary.contains(queryKey))
        return std::nullopt;
    // The condition is checked before the property, so an unknown condition gives no filter even
    // for a property other than "text".
    const auto readCondition = fromRawValue(std::type_identity<FilterCondition>{}, condition.toString());
    if (!readCondition)
        return std::nullopt;
    // The query's type is not checked on this path. The empty query it yields has no words, so
    // apply selects nothing.
    if (property.toString() != textCase)
        return FullTextFilter(QString(), FilterCondition::contains);
    const QVariant query = dictionary.value(queryKey);
    if (query.typeId() != QMetaType::QString)
        return std::nullopt;
    return FullTextFilter(query.toString(), *readCondition);
}

QString FullTextFilter::filterType() const { return QStringLiteral("FullTextFilter"); }

QVariantMap FullTextFilter::propertyDictionary() const {
    return {{propertyKey, textCase}, {conditionKey, rawValue(m_condition)}, {queryKey, m_query}};
}

QString FullTextFilter::minimumDescription() const {
    if (m_condition == FilterCondition::contains)
        return m_query;
    return orvex::localized(QStringLiteral("filters.fullTextContentFilter"),
                            {localizedDescription(m_condition), m_query}, foundationBundle());
}

QSet<SearchTerm> FullTextFilter::matchingTerms() const {
    // The words searched, no more: a pasted page highlights what it found by.
    QSet<SearchTerm> terms;
    for (const QString &word : searchQueryWords(m_query))
        terms.insert(SearchTerm::text(word));
    return terms;
}

QSet<Section> FullTextFilter::apply(const QSet<Section> &sections, FilterDatabase &from) const {
    const std::shared_ptr<SearchService> service = from.fullTextSearchService();
    if (!service)
        return {};
    // No words, or only stop words, select nothing, also for `doesNotContain`.
    if (searchQueryWords(m_query).isEmpty())
        return {};
    if (m_condition != FilterCondition::contains && m_condition != FilterCondition::doesNotContain)
        return {};
    QSet<QString> found;
    try {
        const std::optional<SearchQueryResult> result = service->search(m_query);
        // Returning here matters for doesNotContain: going on with an empty found set would treat
        // every given note as one without the words.
        if (!result)
            return {};
        for (const ContentOwner &owner : result->contentOwners)
            found.insert(owner.sectionIdentifier);
    } catch (const std::exception &error) {
        const QString description = dynamic_cast<const orvex::Error *>(&error)
                                        ? static_cast<const orvex::Error &>(error).description()
                                        : QString::fromUtf8(error.what());
        // The query is what the person typed or pasted: its start names it.
        constexpr qsizetype loggedQueryLength = 200;
        // A query of 250 UTF-16 units is logged as its first 200 and an ellipsis; one of exactly
        // 200 is logged whole.
        const QString shown = m_query.size() > loggedQueryLength ? m_query.left(loggedQueryLength) + QStringLiteral("…") : m_query;
        ORVEX_LOG_ERROR("Failed to retrieve FTS search results for query '" + shown + "` due to error: " + description);
        return {};
    }
    // The last argument decides the side: true keeps the notes in found, false those outside it.
    return sectionsWithIdentifiers(sections, found, m_condition == FilterCondition::contains);
}

} // namespace ondrix
