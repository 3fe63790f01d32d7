/*
 * Asks a widget's provider for a placeholder, a snapshot or a timeline, each on a fresh thread
 * that is joined before the function returns. Snapshot and timeline go through onWorker, which
 * turns the provider's completion callback into an optional return value. A timeline without
 * entries leads to a second request, for a snapshot, once the first has ended.
 */
#include "OndrixWidgetKit/Display/Host/ProviderRequests.h"

#include <thread>
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix::widgetui {

namespace {

/// Runs `call` on a worker thread, handing it a completion that keeps the
/// first answer, and waits for it.
template <typename Answer>
std::optional<Answer> onWorker(const char *what,
                               const std::function<void(const std::function<void(const Answer &)> &)> &call) {
    std::optional<Answer> answer;
    int completions = 0;
    std::thread worker([&] {
        // The completion refers to locals of this frame, so it may be called only until onWorker
        // returns.
        call([&](const Answer &given) {
            if (++completions == 1)
                answer = given;
        });
    });
    // After the join the worker's writes are done, so the answer and the count are read without a
    // lock.
    worker.join();
    // No completion logs 0 and returns nullopt; two log 2 and return the first answer.
    if (completions != 1)
        orvex::Log().error([&] {
            return QStringLiteral("The widget's provider completed its %1 request %2 times instead of once.")
                .arg(QString::fromLatin1(what))
                .arg(completions);
        });
    return answer;
}

} // namespace

std::optional<HostEntry> requestSnapshot(const WidgetConfiguration &configuration, const QVariantMap &intentParameters,
                                         const TimelineProviderContext &context) {
    return onWorker<HostEntry>("snapshot", [&](const std::function<void(const HostEntry &)> &completion) {
        configuration.snapshot(intentParameters, context, completion);
    });
}

std::optional<TimelineAnswer> requestTimeline(const WidgetConfiguration &configuration,
                                              const QVariantMap &intentParameters,
                                              const TimelineProviderContext &context) {
    const std::optional<HostTimeline> timeline =
        onWorker<HostTimeline>("timeline", [&](const std::function<void(const HostTimeline &)> &completion) {
            configuration.timeline(intentParameters, context, completion);
        });
    if (!timeline)
        return std::nullopt;
    TimelineAnswer answer{*timeline, std::nullopt};
    if (timeline->entries.isEmpty())
        answer.snapshot = requestSnapshot(configuration, intentParameters, context);
    return answer;
}

// There is no completion here: the worker assigns the returned entry directly, and the dereference
// relies on that having happened before the join ends.
HostEntry requestPlaceholder(const WidgetConfiguration &configuration, const TimelineProviderContext &context) {
    std::optional<HostEntry> entry;
    std::thread worker([&] { entry = configuration.placeholder(context); });
    worker.join();
    return *entry;
}

} // namespace ondrix::widgetui
