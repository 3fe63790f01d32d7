#pragma once
#include "OndrixWidgetKitExport.h"
#include <QVariantMap>
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/WidgetConfiguration.h"

namespace ondrix::widgetui {

// The host's calls into a widget's provider: each runs on a worker thread
// of its own, as the provider expects, and the caller waits for it. A
// provider must call its completion exactly once before it returns; one
// that does not is logged, a missing answer gives none and a repeated one
// is ignored.

/// What a request for a timeline gave: the timeline and, when it has no
/// entries, the snapshot to show meanwhile.
struct ONDRIX_WIDGET_KIT_EXPORT TimelineAnswer {
    HostTimeline timeline;
    std::optional<HostEntry> snapshot;
};

[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<TimelineAnswer> requestTimeline(const WidgetConfiguration &configuration,
                                                            const QVariantMap &intentParameters,
                                                            const TimelineProviderContext &context);
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<HostEntry> requestSnapshot(const WidgetConfiguration &configuration,
                                                       const QVariantMap &intentParameters,
                                                       const TimelineProviderContext &context);
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT HostEntry requestPlaceholder(const WidgetConfiguration &configuration,
                                           const TimelineProviderContext &context);

} // namespace ondrix::widgetui
