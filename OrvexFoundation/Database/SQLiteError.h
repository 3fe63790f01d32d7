#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

/// A failure reported by SQLite: its extended result code (`code()`), the
/// connection's message at the moment of failure and, when a statement
/// failed, that statement's SQL text.
class ORVEX_FOUNDATION_EXPORT SQLiteError : public Error {
public:
    SQLiteError(int extendedResultCode, QString message, QString sql = {});
    ~SQLiteError() override;

    /// The primary result code (the low byte of the extended code), e.g.
    /// SQLITE_BUSY for every kind of busy.
    [[nodiscard]] int resultCode() const { return code() & 0xff; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] QString sql() const { return m_sql; }

    /// "<message> (SQLite code <n>)", followed by " in: <sql>" when a
    /// statement failed.
    [[nodiscard]] QString description() const override;

private:
    QString m_message;
    QString m_sql;
};

} // namespace orvex
