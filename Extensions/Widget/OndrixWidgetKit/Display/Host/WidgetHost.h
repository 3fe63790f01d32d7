#pragma once
#include "OndrixWidgetKitExport.h"
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <optional>
#include "OndrixWidgetKit/Display/Host/ProviderRequests.h"
#include "OndrixWidgetKit/Display/Runtime/WidgetConfiguration.h"
#include "OndrixWidgetKit/Model/TimelineSchedule.h"

class QThread;

namespace ondrix::widgetui {

/// Runs one widget of one family: asks its provider for a timeline (on a
/// worker thread), shows each entry from its date on, and asks again as the
/// reload policy says. Until the first answer it shows the placeholder; a
/// timeline without entries shows the provider's snapshot.
class ONDRIX_WIDGET_KIT_EXPORT WidgetHost : public QObject {
    Q_OBJECT
public:
    WidgetHost(WidgetConfiguration configuration, WidgetFamily family, QVariantMap intentParameters,
               QObject *parent = nullptr);
    ~WidgetHost() override;

    [[nodiscard]] WidgetFamily family() const { return m_family; }
    [[nodiscard]] const WidgetConfiguration &configuration() const { return m_configuration; }
    [[nodiscard]] TimelineProviderContext context() const;

    /// The entry to show now.
    [[nodiscard]] HostEntry currentEntry() const;
    /// How many timelines have arrived.
    [[nodiscard]] int timelineCount() const { return m_timelineCount; }

    /// Asks the provider for a new timeline; a request already under way is not repeated.
    void reload();
    /// Looks at the clock: shows the entry due now, and asks for a new
    /// timeline when the reload is due. The host's timer calls it.
    void update();

signals:
    void entryChanged();

private:
    void timelineArrived(const std::optional<TimelineAnswer> &answer);

    WidgetConfiguration m_configuration;
    WidgetFamily m_family;
    QVariantMap m_intentParameters;
    HostEntry m_placeholder;
    std::optional<TimelineAnswer> m_answer;
    platform::Date m_receivedAt;
    std::optional<qsizetype> m_shownEntry;
    QTimer m_timer;
    QThread *m_request = nullptr;
    int m_timelineCount = 0;
};

} // namespace ondrix::widgetui
