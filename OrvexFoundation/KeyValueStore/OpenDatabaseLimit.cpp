#include "OrvexFoundation/KeyValueStore/OpenDatabaseLimit.h"
#include <algorithm>
#include <vector>

namespace orvex::detail {

OpenDatabaseOwner::~OpenDatabaseOwner() = default;

OpenDatabaseLimit &OpenDatabaseLimit::shared() {
    // Never destroyed: a store may be closed on a detached worker while the
    // process exits, and it reports its end here.
    static auto *const limit = new OpenDatabaseLimit();
    return *limit;
}

int OpenDatabaseLimit::maximumCount() const {
    std::lock_guard lock(m_mutex);
    return m_maximumCount;
}

void OpenDatabaseLimit::setMaximumCount(int count) {
    std::lock_guard lock(m_mutex);
    m_maximumCount = std::max(count, 1);
}

void OpenDatabaseLimit::noteUse(const std::shared_ptr<OpenDatabaseOwner> &owner) {
    // Owners locked here are released only after the mutex: dropping the last
    // reference to one runs its destructor, which reports back to the limit.
    std::vector<std::shared_ptr<OpenDatabaseOwner>> visited;
    std::lock_guard lock(m_mutex);
    if (const auto found = m_positions.find(owner.get()); found != m_positions.end())
        m_entries.splice(m_entries.begin(), m_entries, found->second);
    else
        m_positions.emplace(owner.get(), m_entries.emplace(m_entries.begin(), owner));

    auto position = m_entries.end();
    while (m_entries.size() > size_t(m_maximumCount) && position != m_entries.begin()) {
        --position;
        std::shared_ptr<OpenDatabaseOwner> candidate = position->lock();
        if (candidate == owner)
            continue;
        if (candidate && !candidate->tryCloseForLimit()) {
            visited.push_back(std::move(candidate));
            continue;   // busy: it is in use, so not the one to close
        }
        const auto erased = position;
        ++position;
        if (candidate) {
            m_positions.erase(candidate.get());
            visited.push_back(std::move(candidate));
        } else {
            // Owners report their end, so this is only a safety net.
            std::erase_if(m_positions, [&](const auto &entry) { return entry.second == erased; });
        }
        m_entries.erase(erased);
    }
}

void OpenDatabaseLimit::noteClosed(const OpenDatabaseOwner *owner) {
    std::lock_guard lock(m_mutex);
    if (const auto found = m_positions.find(owner); found != m_positions.end()) {
        m_entries.erase(found->second);
        m_positions.erase(found);
    }
}

} // namespace orvex::detail
