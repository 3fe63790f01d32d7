/*
 * Translates built-in sidebar nodes to names and back by scanning one shared table, so both
 * directions agree. The node identifiers are derived from the same names.
 */
#include "DataSources/Sidebar/BuiltInSidebarItem.h"

#include <QLatin1String>
#include <array>
#include <utility>

namespace ondrix {

namespace {

// A new case needs a row here and a larger count; without a row, rawValue returns a null string
// for it.
constexpr std::array<std::pair<BuiltInSidebarItem, const char *>, 9> builtInSidebarItemNames{{
    {BuiltInSidebarItem::overviewHeader, "overviewHeader"},
    {BuiltInSidebarItem::onTheOndrix, "onTheOndrix"},
    {BuiltInSidebarItem::today, "today"},
    {BuiltInSidebarItem::scratchPad, "scratchPad"},
    {BuiltInSidebarItem::toDo, "toDo"},
    {BuiltInSidebarItem::searchAll, "searchAll"},
    {BuiltInSidebarItem::trash, "trash"},
    {BuiltInSidebarItem::savedHeaderItem, "savedHeaderItem"},
    {BuiltInSidebarItem::otherHeader, "otherHeader"},
}};

} // namespace

QString rawValue(BuiltInSidebarItem item) {
    for (const auto &[candidate, name] : builtInSidebarItemNames)
        if (candidate == item)
            return QLatin1String(name);
    return {};
}

// The match is exact and case-sensitive: "today" is found, while "Today" and "todayItemIdentifier"
// give nullopt.
std::optional<BuiltInSidebarItem> builtInSidebarItemFromRawValue(const QString &rawValue) {
    for (const auto &[item, name] : builtInSidebarItemNames)
        if (rawValue == QLatin1String(name))
            return item;
    return std::nullopt;
}

// For example, today becomes "todayItemIdentifier".
QString identifier(BuiltInSidebarItem item) { return rawValue(item) + QStringLiteral("ItemIdentifier"); }

} // namespace ondrix
