#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include "Filter/Filter.h"
#include "Filter/FilterCondition.h"

namespace ondrix {

/// Selects the notes that mention a person whose alias meets a condition;
/// the database finds the people with one fetch. With `doesNotContain` it
/// selects the notes that mention someone whose alias lacks the query; a
/// note that mentions nobody is never selected. Stored as a member of a
/// compound filter with "filterType" "PersonFilter".
class ONDRIX_NOTE_TEXT_EXPORT PersonFilter final : public Filter {
public:
    /// The one case, `alias(query:condition:)`.
    [[nodiscard]] static PersonFilter alias(const QString &query, FilterCondition condition);
    /// The stored form. None unless "property" and "condition" are texts, the
    /// condition names one and "query" is present (a text for "alias").
    /// Another "property" reads as an empty `contains` alias.
    [[nodiscard]] static std::optional<PersonFilter> withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] FilterCondition condition() const { return m_condition; }

    [[nodiscard]] QString filterType() const override;
    [[nodiscard]] QVariantMap propertyDictionary() const override;
    /// "@" and the alias for `contains`; otherwise the condition and alias in words.
    [[nodiscard]] QString minimumDescription() const override;
    /// The normalised words of the alias, as person terms.
    [[nodiscard]] QSet<SearchTerm> matchingTerms() const override;
    [[nodiscard]] QSet<Section> apply(const QSet<Section> &sections, FilterDatabase &from) const override;

    friend bool operator==(const PersonFilter &a, const PersonFilter &b) { return filtersEqual(a, b); }

private:
    PersonFilter(QString query, FilterCondition condition);
    QString m_query;
    FilterCondition m_condition;
};

} // namespace ondrix
