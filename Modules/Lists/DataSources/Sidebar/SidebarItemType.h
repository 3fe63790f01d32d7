#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <optional>
#include "Models/SectionType.h"
#include "OrvexFoundation/Dates/DayRange.h"

namespace ondrix {

/// The kind of a sidebar node. Two kinds carry a value (the section type of
/// an overview, the day range of a date overview); the others are plain.
/// The raw value is what the cached sidebar file stores.
class ONDRIX_LISTS_EXPORT SidebarItemType {
public:
    enum class Kind { overview, dateOverview, header, searchAll, scratchPad, toDo, trash, smartOverview, category, document, archive, custom };

    SidebarItemType() = default;  // custom
    // Plain kinds only; `overview` and `dateOverview` go through their factories.
    static SidebarItemType plain(Kind kind);
    static SidebarItemType overview(SectionType sectionType);
    static SidebarItemType dateOverview(const orvex::DayRange &dayRange);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::optional<SectionType> sectionType() const { return m_sectionType; }
    [[nodiscard]] std::optional<orvex::DayRange> dayRange() const { return m_dayRange; }

    /// "header", "overview:50", "dateOverview:" followed by the Base64 of the
    /// day range's JSON dictionary, …
    [[nodiscard]] QString rawValue() const;
    /// Exact, case-sensitive; an overview of another section type, or a date
    /// overview whose text is not strict Base64 of a JSON dictionary, is no type.
    [[nodiscard]] static std::optional<SidebarItemType> fromRawValue(const QString &rawValue);

    friend ONDRIX_LISTS_EXPORT bool operator==(const SidebarItemType &a, const SidebarItemType &b);

private:
    Kind m_kind = Kind::custom;
    std::optional<SectionType> m_sectionType;
    std::optional<orvex::DayRange> m_dayRange;
};

} // namespace ondrix
