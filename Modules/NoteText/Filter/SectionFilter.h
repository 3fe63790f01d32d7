#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>
#include "Filter/Filter.h"
#include "Filter/FilterCondition.h"
#include "Models/SectionStatus.h"
#include "Models/SectionType.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

/// Selects notes by one of their own fields: type, status, title, collapsed
/// flag, start, end or edited date, the days they cover, or whether the
/// database holds paragraphs of them; `empty` selects nothing. Stored as a
/// member of a compound filter with "filterType" "SectionFilter".
class ONDRIX_NOTE_TEXT_EXPORT SectionFilter final : public Filter {
public:
    /// The cases; each name is also the "property" of the stored form.
    enum class Case { type, status, title, isCollapsed, startDate, endDate, editedDate, dayRange, hasParagraphs, empty };

    [[nodiscard]] static SectionFilter type(SectionType query, FilterCondition condition);
    [[nodiscard]] static SectionFilter status(SectionStatus query, FilterCondition condition);
    [[nodiscard]] static SectionFilter title(const QString &query, FilterCondition condition);
    [[nodiscard]] static SectionFilter isCollapsed(bool query, FilterCondition condition);
    [[nodiscard]] static SectionFilter startDate(platform::Date query, FilterCondition condition);
    [[nodiscard]] static SectionFilter endDate(platform::Date query, FilterCondition condition);
    [[nodiscard]] static SectionFilter editedDate(platform::Date query, FilterCondition condition);
    [[nodiscard]] static SectionFilter dayRange(const orvex::DayRange &query, FilterCondition condition);
    [[nodiscard]] static SectionFilter hasParagraphs(bool query);
    [[nodiscard]] static SectionFilter empty();

    /// The stored form. None when "property" is not a text, or (for every
    /// case but "empty", which needs no other key) when "condition" names no
    /// condition, "query" is missing or does not read for its property. An
    /// unknown "property" reads as an empty `contains` title.
    [[nodiscard]] static std::optional<SectionFilter> withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] Case filterCase() const { return m_case; }
    /// `equalTo` for `hasParagraphs`; meaningless for `empty`.
    [[nodiscard]] FilterCondition condition() const { return m_condition; }

    [[nodiscard]] QString filterType() const override;
    [[nodiscard]] QVariantMap propertyDictionary() const override;
    [[nodiscard]] QString minimumDescription() const override;
    /// The normalised words of a title query, whatever the condition.
    [[nodiscard]] QSet<SearchTerm> matchingTerms() const override;
    /// Tests each given note once; only `hasParagraphs` asks the database,
    /// once for all of them.
    [[nodiscard]] QSet<Section> apply(const QSet<Section> &sections, FilterDatabase &from) const override;

    friend bool operator==(const SectionFilter &a, const SectionFilter &b) { return filtersEqual(a, b); }

private:
    using Query = std::variant<std::monostate, SectionType, SectionStatus, QString, bool, platform::Date, orvex::DayRange>;
    SectionFilter(Case filterCase, Query query, FilterCondition condition);
    [[nodiscard]] bool selects(const Section &section) const;

    Case m_case;
    Query m_query;
    FilterCondition m_condition;
};

} // namespace ondrix
