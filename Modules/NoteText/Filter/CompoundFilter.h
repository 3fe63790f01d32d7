#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Filter/Filter.h"
#include "Filter/FilterOperator.h"

namespace ondrix {

/// The keys of a compound filter's dictionary. "filterType" is written beside
/// each member, never at the top level.
enum class CompoundFilterProperty { filterOperator, filters, filterType, name };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(CompoundFilterProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<CompoundFilterProperty> fromRawValue(std::type_identity<CompoundFilterProperty>,
                                                                 const QString &rawValue);

/// Filters joined by one operator, compound ones included, with an optional
/// name its owner gives it (a saved search or overview). Its dictionary is
/// the one stored form of filters: smart overviews and sidebar items keep
/// filters in it and compare filters through it.
class ONDRIX_NOTE_TEXT_EXPORT CompoundFilter final : public Filter {
public:
    /// `and`, no members, no name.
    CompoundFilter();
    CompoundFilter(FilterOperator filterOperator, QList<FilterPointer> filters,
                   std::optional<QString> name = std::nullopt);

    [[nodiscard]] static CompoundFilter withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] FilterOperator filterOperator() const { return m_filterOperator; }
    [[nodiscard]] const QList<FilterPointer> &filters() const { return m_filters; }
    [[nodiscard]] std::optional<QString> name() const { return m_name; }
    void setName(const std::optional<QString> &name) { m_name = name; }

    [[nodiscard]] QString filterType() const override;

    /// The members' descriptions in order, joined by ", " (or), " + " (and)
    /// or " - " (not); the name takes no part.
    [[nodiscard]] QString minimumDescription() const override;
    /// Every member's terms, whatever the operator.
    [[nodiscard]] QSet<SearchTerm> matchingTerms() const override;
    /// Each member is applied to the given notes, in order: `or` is the union
    /// of the members' selections (nothing without members), `and` their
    /// intersection (ending at the first member that selects nothing), `not`
    /// the given notes without any member's selection (every note without
    /// members). Notes are matched by identifier.
    [[nodiscard]] QSet<Section> apply(const QSet<Section> &sections, FilterDatabase &from) const override;

    /// "filters" (each member's dictionary with its "filterType"),
    /// "filterOperator" (the raw value) and "name".
    [[nodiscard]] QVariantMap propertyDictionary() const override;
    /// Reads the operator when it names one, the name, and the members when
    /// "filters" holds a list of dictionaries; a member without a readable
    /// type, or of an unknown type, is skipped with a warning.
    void setPropertyValues(const QVariantMap &dictionary);

    /// The framework's debug description: the type name and the dictionary.
    [[nodiscard]] QString debugDescription() const;

    /// Equal dictionaries.
    friend bool operator==(const CompoundFilter &a, const CompoundFilter &b) { return filtersEqual(a, b); }

    /// The member a stored member dictionary describes, or null (with a
    /// warning) when its "filterType" is missing, not a text or unknown.
    [[nodiscard]] static FilterPointer filterWithMemberDictionary(const QVariantMap &dictionary);

private:
    FilterOperator m_filterOperator = FilterOperator::and_;
    QList<FilterPointer> m_filters;
    std::optional<QString> m_name;
};

} // namespace ondrix
