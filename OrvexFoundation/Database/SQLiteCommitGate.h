#pragma once
#include "OrvexFoundationExport.h"
#include <functional>

struct sqlite3;

namespace orvex {

class SQLiteDatabase;

/// Holds the commits of one connection until work done elsewhere has ended:
/// while the gate stands, every commit on the connection (the outer one of a
/// transaction, or a statement outside any) first calls `admits` on the
/// committing thread, and when it answers false SQLite rolls the
/// transaction back instead and the commit fails (SQLITE_CONSTRAINT_COMMITHOOK).
/// `admits` must not use the connection. Make and remove the gate while no
/// other thread uses the connection; a connection has at most one gate.
class ORVEX_FOUNDATION_EXPORT SQLiteCommitGate {
public:
    SQLiteCommitGate(SQLiteDatabase &database, std::function<bool()> admits);
    ~SQLiteCommitGate();
    SQLiteCommitGate(const SQLiteCommitGate &) = delete;
    SQLiteCommitGate &operator=(const SQLiteCommitGate &) = delete;

private:
    static int commitHook(void *gate);
    sqlite3 *m_handle;
    std::function<bool()> m_admits;
};

} // namespace orvex
