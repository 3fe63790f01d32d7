#include "OrvexFoundation/Database/SQLiteConnection.h"
#include <sqlite3.h>
#include <algorithm>
#include <thread>
#include "OrvexFoundation/Database/SQLiteError.h"

namespace orvex::detail {

SQLiteConnection::~SQLiteConnection() {
    // close_v2 defers the close until every statement is finalised, which
    // the shared ownership already guarantees; it cannot fail otherwise.
    sqlite3_close_v2(handle);
}

SQLiteError SQLiteConnection::error(int resultCode, const QString &sql) const {
    const QString message = handle && sqlite3_extended_errcode(handle) == resultCode
                                ? QString::fromUtf8(sqlite3_errmsg(handle))
                                : QString::fromUtf8(sqlite3_errstr(resultCode));
    return SQLiteError(resultCode, message, sql);
}

int SQLiteConnection::waitWhileBusy(void *context, int attempt) {
    auto *connection = static_cast<SQLiteConnection *>(context);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        connection->busySince = now;
    if (now - connection->busySince >= connection->busyTimeout)
        return 0;
    // Naps of 0.2 ms growing to 2 ms. SQLite's own handler naps up to 100 ms,
    // and a writer that naps that long keeps missing the short moments
    // between the transactions of other busy writers until it gives up.
    const auto nap = std::chrono::microseconds(std::min(2000, 200 << std::min(attempt, 4)));
    std::this_thread::sleep_for(nap);
    return 1;
}

bool SQLiteConnection::transactionWasLost() const {
    return transactionDepth > 0 && sqlite3_get_autocommit(handle) != 0;
}

} // namespace orvex::detail
