#include "OrvexFoundation/Database/SQLiteConnection.h"
#include <sqlite3.h>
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

bool SQLiteConnection::transactionWasLost() const {
    return transactionDepth > 0 && sqlite3_get_autocommit(handle) != 0;
}

} // namespace orvex::detail
