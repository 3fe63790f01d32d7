#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include "Platform/Dates/Date.h"

namespace ondrix {

// The timeline a widget's provider hands to the host: entries shown from
// their own dates on, how relevant each is, and when to ask again.

/// How relevant an entry is while it is shown: a single-precision score
/// and how many seconds that score holds.
struct ONDRIX_WIDGET_KIT_EXPORT TimelineEntryRelevance {
    float score = 0.0f;
    platform::TimeInterval duration = 0.0;
    friend bool operator==(const TimelineEntryRelevance &, const TimelineEntryRelevance &) = default;
};

/// When the host asks the provider for a new timeline.
enum class TimelineReloadPolicy {
    atEnd,  ///< once the last entry's date has passed
    never,  ///< not on its own; only when the widget is reloaded from outside
};

/// Entries in ascending date order and the reload policy. An entry type
/// gives `date()` and `relevance()`.
template <typename Entry>
struct ONDRIX_WIDGET_KIT_EXPORT Timeline {
    QList<Entry> entries;
    TimelineReloadPolicy policy = TimelineReloadPolicy::never;
};

} // namespace ondrix
