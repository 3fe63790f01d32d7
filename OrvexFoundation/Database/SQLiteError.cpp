/*
 * Carries an SQLite failure and words its description, such as "disk I/O error (SQLite code 10)
 * in: SELECT 1", leaving out the last part when the SQL is empty.
 */
#include "OrvexFoundation/Database/SQLiteError.h"

namespace orvex {

SQLiteError::SQLiteError(int extendedResultCode, QString message, QString sql)
    : Error(QStringLiteral("SQLiteError"), extendedResultCode), m_message(std::move(message)), m_sql(std::move(sql)) {}

SQLiteError::~SQLiteError() = default;

QString SQLiteError::description() const {
    QString text = m_message + QStringLiteral(" (SQLite code ") + QString::number(code()) + QLatin1Char(')');
    if (!m_sql.isEmpty())
        text += QStringLiteral(" in: ") + m_sql;
    return text;
}

} // namespace orvex
