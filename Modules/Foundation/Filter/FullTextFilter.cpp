#include "Filter/FullTextFilter.h"

#include <exception>
#include "Core/FoundationBundle.h"
#include "Filter/SearchIndex.h"
#include "Filter/SearchIndexNormalization.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/NormalizedWords.h"

namespace ondrix {

namespace {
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
    const auto readCondition = fromRawValue(std::type_identity<FilterCondition>{}, condition.toString());
    if (!readCondition)
        return std::nullopt;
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

QList<SearchTerm> FullTextFilter::matchingTerms() const {
    QList<SearchTerm> terms;
    const QSet<QString> &stopWords = searchIndexStopWords();
    for (const QString &word : orvex::normalizedWords(m_query)) {
        const SearchTerm term = SearchTerm::text(word);
        if (!stopWords.contains(word) && !terms.contains(term))
            terms.append(term);
    }
    return terms;
}

QSet<Section> FullTextFilter::apply(const QSet<Section> &sections, SearchIndex &index) const {
    // No words, or only stop words, select nothing, also for `doesNotContain`.
    if (normalizedForSearchIndex(m_query).isEmpty())
        return {};
    if (m_condition != FilterCondition::contains && m_condition != FilterCondition::doesNotContain)
        return {};
    QSet<QString> found;
    try {
        for (const ContentOwner &owner : index.search(m_query).contentOwners)
            found.insert(owner.sectionIdentifier);
    } catch (const std::exception &error) {
        const QString description = dynamic_cast<const orvex::Error *>(&error)
                                        ? static_cast<const orvex::Error &>(error).description()
                                        : QString::fromUtf8(error.what());
        ORVEX_LOG_ERROR("Failed to retrieve FTS search results for query '" + m_query + "` due to error: " +
                        description);
        return {};
    }
    const bool keepFound = m_condition == FilterCondition::contains;
    QSet<Section> selected;
    for (const Section &section : sections)
        if (found.contains(section.identifier()) == keepFound)
            selected.insert(section);
    return selected;
}

} // namespace ondrix
