#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>
#include "Filter/Filter.h"
#include "Filter/FilterCondition.h"
#include "Models/DocumentStatus.h"
#include "Models/DocumentType.h"

namespace orvex {
class Predicate;
}

namespace ondrix {

/// Selects the notes of the projects whose type, title, author or status
/// meets a condition; the database finds the projects with one fetch.
/// Stored as a member of a compound filter with "filterType" "DocumentFilter".
class ONDRIX_NOTE_TEXT_EXPORT DocumentFilter final : public Filter {
public:
    /// The cases; each name is also the "property" of the stored form.
    enum class Case { type, title, author, status };

    [[nodiscard]] static DocumentFilter type(DocumentType query, FilterCondition condition);
    [[nodiscard]] static DocumentFilter title(const QString &query, FilterCondition condition);
    [[nodiscard]] static DocumentFilter author(const QString &query, FilterCondition condition);
    [[nodiscard]] static DocumentFilter status(DocumentStatus query, FilterCondition condition);
    /// The stored form. None unless "property" and "condition" are texts, the
    /// condition names one and "query" is a text that reads for the case (a
    /// type or status raw value). Another "property" reads as an empty
    /// `contains` title.
    [[nodiscard]] static std::optional<DocumentFilter> withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] Case filterCase() const { return m_case; }
    [[nodiscard]] FilterCondition condition() const { return m_condition; }

    [[nodiscard]] QString filterType() const override;
    [[nodiscard]] QVariantMap propertyDictionary() const override;
    [[nodiscard]] QString minimumDescription() const override;
    /// The normalised words of a title or author query; none for type and status.
    [[nodiscard]] QSet<SearchTerm> matchingTerms() const override;
    /// The given notes whose project the database finds; a note without a
    /// project is never selected.
    [[nodiscard]] QSet<Section> apply(const QSet<Section> &sections, FilterDatabase &from) const override;

    /// The predicate over the database's projects.
    [[nodiscard]] orvex::Predicate fetchPredicate() const;

    friend bool operator==(const DocumentFilter &a, const DocumentFilter &b) { return filtersEqual(a, b); }

private:
    using Query = std::variant<DocumentType, QString, DocumentStatus>;
    DocumentFilter(Case filterCase, Query query, FilterCondition condition);
    [[nodiscard]] QString queryText() const;

    Case m_case;
    Query m_query;
    FilterCondition m_condition;
};

} // namespace ondrix
