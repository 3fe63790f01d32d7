#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"

namespace ondrix {

/// The candidate an item recorded earlier has become: the first with its
/// identifier, else with its external identifier, else among those with
/// its start and end date the one with its title; when several share the
/// title, the first of those dates whose embedded calendar is the item's
/// calendar as `cachedCalendar` knows it, or of that calendar's account.
/// Texts compare exactly, dates for equality.
template <typename Item>
std::optional<Item> matchCalendarItem(
    const Item &item, const QList<Item> &candidates,
    const std::function<std::optional<CalendarManagerCalendar>(const QString &identifier)> &cachedCalendar) {
    if (candidates.isEmpty())
        return std::nullopt;
    for (const Item &candidate : candidates) {
        if (candidate.identifier() == item.identifier())
            return candidate;
    }
    if (const std::optional<QString> external = item.externalIdentifier()) {
        for (const Item &candidate : candidates) {
            if (candidate.externalIdentifier() == external)
                return candidate;
        }
    }
    if (!item.endDate())
        return std::nullopt;
    QList<Item> dateMatches;
    for (const Item &candidate : candidates) {
        if (candidate.endDate() == item.endDate() && candidate.startDate() == item.startDate())
            dateMatches.append(candidate);
    }
    QList<Item> titleMatches;
    for (const Item &candidate : std::as_const(dateMatches)) {
        if (candidate.title() == item.title())
            titleMatches.append(candidate);
    }
    if (titleMatches.isEmpty())
        return std::nullopt;
    if (titleMatches.size() == 1)
        return titleMatches.first();
    const std::optional<QString> calendarIdentifier = item.calendarIdentifier();
    if (!calendarIdentifier)
        return std::nullopt;
    const std::optional<CalendarManagerCalendar> cached = cachedCalendar(*calendarIdentifier);
    if (!cached)
        return std::nullopt;
    for (const Item &candidate : std::as_const(dateMatches)) {
        const std::optional<QVariantMap> properties = candidate.calendarProperties();
        if (!properties)
            continue;
        const CalendarManagerCalendar calendar = CalendarManagerCalendar::withPropertyDictionary(*properties);
        if (calendar.identifier() == cached->identifier())
            return candidate;
        if (calendar.sourceTitle() && calendar.sourceIdentifier() && cached->sourceTitle() &&
            cached->sourceIdentifier() && calendar.sourceTitle() == cached->sourceTitle() &&
            calendar.sourceIdentifier() == cached->sourceIdentifier())
            return candidate;
    }
    return std::nullopt;
}

} // namespace ondrix
