#pragma once
#include "OndrixNoteTextExport.h"
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include "Filter/Filter.h"
#include "Filter/FilterCondition.h"
#include "Models/SearchTerm.h"

namespace ondrix {

class Section;

/// Selects notes by the words of their text, as the library's full-text
/// search answers: `contains` keeps the notes the search finds, and
/// `doesNotContain` the others; any other condition selects nothing. The
/// value is immutable and may be used from any thread.
class ONDRIX_NOTE_TEXT_EXPORT FullTextFilter final : public Filter {
public:
    /// The one case, `text(query:condition:)`.
    [[nodiscard]] static FullTextFilter text(const QString &query, FilterCondition condition);
    /// The stored form; none when "property" or "condition" is not a text,
    /// the condition names none, or "query" is missing or (for "text") not a
    /// text. Another "property" reads as an empty `contains` query.
    [[nodiscard]] static std::optional<FullTextFilter> withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] FilterCondition condition() const { return m_condition; }

    [[nodiscard]] QString filterType() const override;
    /// "property" ("text"), "condition" and "query".
    [[nodiscard]] QVariantMap propertyDictionary() const override;

    /// The query for `contains`, else the condition and the query in words.
    [[nodiscard]] QString minimumDescription() const override;
    /// The query's normalised words without the index's stop words.
    [[nodiscard]] QSet<SearchTerm> matchingTerms() const override;

    /// The given notes that the library's full-text search service selects.
    /// Without a service, without words to search, or while the service
    /// holds no index, nothing; a failed search is logged and selects
    /// nothing. Blocks while the index answers; never call it on the index's
    /// queue.
    [[nodiscard]] QSet<Section> apply(const QSet<Section> &sections, FilterDatabase &from) const override;

    friend bool operator==(const FullTextFilter &a, const FullTextFilter &b) { return filtersEqual(a, b); }

private:
    FullTextFilter(QString query, FilterCondition condition);
    QString m_query;
    FilterCondition m_condition;
};

} // namespace ondrix
