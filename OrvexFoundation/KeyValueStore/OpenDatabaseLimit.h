#pragma once
#include "OrvexFoundationExport.h"
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace orvex::detail {

/// Something that holds an open database the limit may close.
class ORVEX_FOUNDATION_EXPORT OpenDatabaseOwner {
public:
    virtual ~OpenDatabaseOwner();
    /// Closes the database unless an operation is using it right now; true
    /// when it is closed. Must not block, and must not call back into the
    /// limit.
    virtual bool tryCloseForLimit() = 0;
};

/// Keeps the number of open store databases in the process bounded: a library
/// can hold thousands of stores, and each open database costs three file
/// handles and a page cache. Owners report each use; past the maximum the
/// least recently used owners that are idle are closed, and they open again
/// on their next use.
///
/// Lock order: an owner calls `noteUse` and `noteClosed` while holding its
/// own lock; the limit only ever tries (never waits for) another owner's lock,
/// so two owners can never wait for each other.
class ORVEX_FOUNDATION_EXPORT OpenDatabaseLimit {
public:
    static OpenDatabaseLimit &shared();

    [[nodiscard]] int maximumCount() const;
    /// At least 1.
    void setMaximumCount(int count);

    void noteUse(const std::shared_ptr<OpenDatabaseOwner> &owner);
    void noteClosed(const OpenDatabaseOwner *owner);

private:
    using Entries = std::list<std::weak_ptr<OpenDatabaseOwner>>;

    mutable std::mutex m_mutex;
    int m_maximumCount = 32;
    Entries m_entries;   // most recently used first
    std::unordered_map<const OpenDatabaseOwner *, Entries::iterator> m_positions;
};

} // namespace orvex::detail
