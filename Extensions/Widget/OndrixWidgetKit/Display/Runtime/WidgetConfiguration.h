#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include "OndrixWidgetKit/Display/Runtime/EnvironmentValues.h"
#include "OndrixWidgetKit/Display/Runtime/View.h"
#include "OndrixWidgetKit/Model/Timeline.h"
#include "OndrixWidgetKit/Model/WidgetFamily.h"

namespace ondrix::widgetui {

/// A timeline entry as the host sees it, whatever the widget's entry type:
/// its date, its relevance and the view it shows.
struct ONDRIX_WIDGET_KIT_EXPORT HostEntry {
    platform::Date date;
    TimelineEntryRelevance relevance;
    std::function<View(const EnvironmentValues &)> content;
};

using HostTimeline = Timeline<HostEntry>;

/// One widget as a host runs it: its names, families and provider, with the
/// provider's entries already turned into views. The provider is called on
/// a worker thread of the host; it must call each completion exactly once
/// before it returns.
struct ONDRIX_WIDGET_KIT_EXPORT WidgetConfiguration {
    QString kind;
    QString displayName;
    QString description;
    QList<WidgetFamily> supportedFamilies;

    std::function<HostEntry(const TimelineProviderContext &)> placeholder;
    /// The configuration intent comes as its parameters by name.
    std::function<void(const QVariantMap &, const TimelineProviderContext &, const std::function<void(const HostEntry &)> &)>
        snapshot;
    std::function<void(const QVariantMap &, const TimelineProviderContext &, const std::function<void(const HostTimeline &)> &)>
        timeline;
};

/// The configuration of a widget whose provider takes a configuration intent:
/// `Intent::withParameters` makes the intent from the host's parameters, and
/// `content` turns each of the provider's entries into the widget's view.
template <typename Intent, typename Provider, typename Entry>
[[nodiscard]] WidgetConfiguration intentConfiguration(
    const QString &kind, std::shared_ptr<const Provider> provider,
    std::function<View(const Entry &, const EnvironmentValues &)> content) {
    const auto hostEntry = [content](const Entry &entry) {
        return HostEntry{entry.date(), entry.relevance(),
                         [content, entry](const EnvironmentValues &environment) { return content(entry, environment); }};
    };
    WidgetConfiguration configuration;
    configuration.kind = kind;
    configuration.placeholder = [provider, hostEntry](const TimelineProviderContext &context) {
        return hostEntry(provider->placeholder(context));
    };
    configuration.snapshot = [provider, hostEntry](const QVariantMap &parameters, const TimelineProviderContext &context,
                                                   const std::function<void(const HostEntry &)> &completion) {
        provider->getSnapshot(Intent::withParameters(parameters), context,
                              [&](const Entry &entry) { completion(hostEntry(entry)); });
    };
    configuration.timeline = [provider, hostEntry](const QVariantMap &parameters, const TimelineProviderContext &context,
                                                   const std::function<void(const HostTimeline &)> &completion) {
        provider->getTimeline(Intent::withParameters(parameters), context, [&](const Timeline<Entry> &timeline) {
            HostTimeline hostTimeline;
            hostTimeline.policy = timeline.policy;
            for (const Entry &entry : timeline.entries)
                hostTimeline.entries.append(hostEntry(entry));
            completion(hostTimeline);
        });
    };
    return configuration;
}

} // namespace ondrix::widgetui
