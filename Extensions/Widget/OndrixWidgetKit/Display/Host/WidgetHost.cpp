/*
 * Keeps the entry of one widget up to date from its provider's timelines. A reload starts a thread
 * that asks for the timeline; the answer is queued back to the host's own thread, where
 * timelineArrived stores it and calls update. That finds the entry due, announces it, and either
 * reloads at once or sets the single-shot timer that calls it again. A non-null m_request marks a
 * request under way.
 */
#include "OndrixWidgetKit/Display/Host/WidgetHost.h"

#include <QThread>
#include <algorithm>
#include "OndrixWidgetKit/Display/Host/ProviderRequests.h"

namespace ondrix::widgetui {

namespace {

/// Timers wake at least hourly and look again, so a long wait is never one
/// huge interval (and a changed system clock is noticed).
constexpr double longestWaitSeconds = 3600.0;

} // namespace

WidgetHost::WidgetHost(WidgetConfiguration configuration, WidgetFamily family, QVariantMap intentParameters,
                       QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_family(family),
      m_intentParameters(std::move(intentParameters)) {
    // Blocks until the provider has answered, so currentEntry has something to show from the
    // start.
    m_placeholder = requestPlaceholder(m_configuration, context());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &WidgetHost::update);
}

WidgetHost::~WidgetHost() {
    // The worker posts its answer to this object, so the object must outlive it.
    if (m_request)
        m_request->wait();
}

TimelineProviderContext WidgetHost::context() const {
    return {m_family, displaySize(m_family), false};
}

HostEntry WidgetHost::currentEntry() const {
    if (!m_answer)
        return m_placeholder;
    if (m_shownEntry && *m_shownEntry < m_answer->timeline.entries.size())
        return m_answer->timeline.entries.at(*m_shownEntry);
    return m_answer->snapshot.value_or(m_placeholder);
}

void WidgetHost::reload() {
    if (m_request)
        return;
    m_timer.stop();
    // The worker gets copies and so shares no members with the host's thread.
    const WidgetConfiguration configuration = m_configuration;
    const QVariantMap parameters = m_intentParameters;
    const TimelineProviderContext requestContext = context();
    m_request = QThread::create([this, configuration, parameters, requestContext] {
        const std::optional<TimelineAnswer> answer = requestTimeline(configuration, parameters, requestContext);
        QMetaObject::invokeMethod(this, [this, answer] { timelineArrived(answer); }, Qt::QueuedConnection);
    });
    m_request->setParent(this);
    connect(m_request, &QThread::finished, m_request, &QObject::deleteLater);
    m_request->start();
}

void WidgetHost::timelineArrived(const std::optional<TimelineAnswer> &answer) {
    // Cleared before update runs, since update may call reload, which does nothing while a request
    // is set.
    m_request = nullptr;
    ++m_timelineCount;
    // A request without an answer keeps the former timeline, but the count and the time of receipt
    // move on.
    if (answer)
        m_answer = answer;
    m_receivedAt = platform::Date::now();
    update();
}

void WidgetHost::update() {
    if (!m_answer) {
        emit entryChanged();
        return;
    }
    const platform::Date now = platform::Date::now();
    QList<platform::Date> dates;
    for (const HostEntry &entry : m_answer->timeline.entries)
        dates.append(entry.date);
    const TimelineStep step = TimelineStep::at(now, dates, m_answer->timeline.policy, m_receivedAt);
    m_shownEntry = step.shownEntry;
    emit entryChanged();
    if (step.reloadsAtNextChange && step.nextChange && *step.nextChange <= now) {
        reload();
        return;
    }
    if (step.nextChange) {
        // A change 5400 seconds away wakes the timer after 3600, then after the other 1800. The
        // added millisecond makes up for the truncation: 0.2504 seconds becomes 251 ms, not 250,
        // which would be before the change.
        const double seconds = std::clamp(step.nextChange->timeIntervalSince(now), 0.0, longestWaitSeconds);
        m_timer.start(int(seconds * 1000.0) + 1);
    }
}

} // namespace ondrix::widgetui
