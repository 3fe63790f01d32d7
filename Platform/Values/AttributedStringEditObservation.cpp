#include "Platform/Values/AttributedStringEditObservation.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Platform/Values/AttributedString.h"

namespace platform {

namespace {

/// The observers of every observed string, by the string's address. Strings
/// are plain values (copied and moved everywhere), so the few observed ones
/// are looked up here rather than each carrying a list; while nothing is
/// observed an edit costs one atomic load.
struct EditObserverRegistry {
    QMutex mutex;
    std::unordered_map<const AttributedString *, std::vector<std::pair<int, AttributedStringEditObservation::Observer>>>
        observers;
    int lastToken = 0;
    std::atomic<int> observationCount{0};
};

EditObserverRegistry &editObserverRegistry() {
    // Never destroyed: strings may be edited while statics go at exit.
    static EditObserverRegistry *const registry = new EditObserverRegistry;
    return *registry;
}

} // namespace

AttributedStringEditObservation::AttributedStringEditObservation(std::shared_ptr<MutableAttributedString> string,
                                                                 Observer observer)
    : m_string(std::move(string)) {
    EditObserverRegistry &registry = editObserverRegistry();
    const QMutexLocker lock(&registry.mutex);
    m_token = ++registry.lastToken;
    registry.observers[m_string.get()].emplace_back(m_token, std::move(observer));
    registry.observationCount.fetch_add(1, std::memory_order_relaxed);
}

AttributedStringEditObservation::~AttributedStringEditObservation() {
    EditObserverRegistry &registry = editObserverRegistry();
    const QMutexLocker lock(&registry.mutex);
    const auto found = registry.observers.find(m_string.get());
    if (found == registry.observers.end())
        return;
    std::erase_if(found->second, [this](const auto &entry) { return entry.first == m_token; });
    if (found->second.empty())
        registry.observers.erase(found);
    registry.observationCount.fetch_sub(1, std::memory_order_relaxed);
}

void AttributedStringEditObservation::announce(const AttributedString *string, AttributedStringEditActions actions,
                                               Range range, qsizetype changeInLength, const QString &attribute) {
    EditObserverRegistry &registry = editObserverRegistry();
    if (registry.observationCount.load(std::memory_order_relaxed) == 0)
        return;
    std::vector<std::pair<int, Observer>> told;
    {
        const QMutexLocker lock(&registry.mutex);
        const auto found = registry.observers.find(string);
        if (found == registry.observers.end())
            return;
        told = found->second;
    }
    const AttributedStringEdit edit{actions, range, changeInLength, attribute};
    for (const auto &entry : told) {
        // An observer may end its own observation, or another's, while told:
        // one ended before its turn is not told.
        bool observing = false;
        {
            const QMutexLocker lock(&registry.mutex);
            const auto found = registry.observers.find(string);
            observing = found != registry.observers.end() &&
                        std::any_of(found->second.cbegin(), found->second.cend(),
                                    [&entry](const auto &each) { return each.first == entry.first; });
        }
        if (observing)
            entry.second(edit);
    }
}

} // namespace platform
