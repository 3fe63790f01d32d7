#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <optional>
#include "OndrixWidgetKit/Model/Timeline.h"

namespace ondrix {

/// What a widget host shows of a timeline at a moment, and when it must
/// look again: at the next entry's date, or, under `atEnd`, to ask for a new
/// timeline once the last entry's date has passed. A reload never comes
/// sooner than `minimumReloadInterval` after the timeline arrived, so a
/// provider whose last entry lies in the past is not asked again and again.
struct ONDRIX_WIDGET_KIT_EXPORT TimelineStep {
    /// The entry to show: the last one dated at or before the moment, else
    /// the first; none for an empty timeline.
    std::optional<qsizetype> shownEntry;
    /// When to look again; none means never on its own.
    std::optional<platform::Date> nextChange;
    /// Whether that moment asks the provider for a new timeline (else it
    /// only moves on to another entry).
    bool reloadsAtNextChange = false;

    static constexpr platform::TimeInterval minimumReloadInterval = 300.0;

    [[nodiscard]] static TimelineStep at(platform::Date now, const QList<platform::Date> &entryDates,
                                         TimelineReloadPolicy policy, platform::Date receivedAt);
};

} // namespace ondrix
