#include "OrvexFoundation/Database/SQLiteCommitGate.h"
#include <sqlite3.h>
#include "OrvexFoundation/Database/SQLiteDatabase.h"

namespace orvex {

SQLiteCommitGate::SQLiteCommitGate(SQLiteDatabase &database, std::function<bool()> admits)
    : m_handle(database.nativeHandle()), m_admits(std::move(admits)) {
    sqlite3_commit_hook(m_handle, &SQLiteCommitGate::commitHook, this);
}

SQLiteCommitGate::~SQLiteCommitGate() { sqlite3_commit_hook(m_handle, nullptr, nullptr); }

int SQLiteCommitGate::commitHook(void *gate) {
    // SQLite calls the hook from C: nothing may be thrown through it.
    try {
        return static_cast<SQLiteCommitGate *>(gate)->m_admits() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

} // namespace orvex
