/*
 * Binds Qt values to a prepared SQLite statement, steps through its rows and reads the columns
 * back. The object owns the sqlite3_stmt and shares the connection. Parameters count from 1 and
 * columns from 0. Columns may be read only after step() has returned true and before the next
 * step() or reset(). A run that finishes or fails resets the statement but keeps its bindings, so
 * it can be run again with the same or new values.
 */
#include "OrvexFoundation/Database/SQLiteStatement.h"
#include <QMetaType>
#include <limits>
#include <sqlite3.h>
#include <utility>
#include "OrvexFoundation/Database/SQLiteConnection.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "Platform/Values/Value.h"

namespace orvex {

SQLiteStatement::SQLiteStatement(std::shared_ptr<detail::SQLiteConnection> connection, sqlite3_stmt *statement,
                                 QString sql)
    : m_connection(std::move(connection)), m_statement(statement), m_sql(std::move(sql)) {}

// The source is left with a null statement, which sqlite3_finalize() ignores in its destructor.
SQLiteStatement::SQLiteStatement(SQLiteStatement &&other) noexcept
    : m_connection(std::move(other.m_connection)), m_statement(std::exchange(other.m_statement, nullptr)),
      m_sql(std::move(other.m_sql)) {}

SQLiteStatement &SQLiteStatement::operator=(SQLiteStatement &&other) noexcept {
    if (this != &other) {
        // Finalised before the connection is replaced: letting go of the connection may close it,
        // and a statement still alive would put that close off.
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_connection = std::move(other.m_connection);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement() {
    // Finalising releases the statement's read snapshot and locks as well.
    sqlite3_finalize(m_statement);
}

int SQLiteStatement::parameterCount() const {
    // SQLite reports the largest parameter index, so a statement whose only parameter is ?3 counts
    // 3.
    return sqlite3_bind_parameter_count(m_statement);
}

namespace {

[[noreturn]] void refuseBinding(const QVariant &value, const QString &why, const QString &sql) {
    throw SQLiteError(SQLITE_MISMATCH,
                      QStringLiteral("Cannot bind %1 to a statement: %2").arg(platform::valueDescription(value), why),
                      sql);
}

} // namespace

// The type held by the QVariant picks the storage class. SQLite refuses to bind while a run is
// under way, so finish it or call reset() first; an index out of range also ends in the throw at
// the bottom.
void SQLiteStatement::bind(int index, const QVariant &value) {
    int result = SQLITE_OK;
    if (!value.isValid() || platform::isNullValue(value)) {
        result = sqlite3_bind_null(m_statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            result = sqlite3_bind_int64(m_statement, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::Short: case QMetaType::Long: case QMetaType::LongLong:
        case QMetaType::Char: case QMetaType::SChar: case QMetaType::UInt: case QMetaType::UShort:
        case QMetaType::UChar:
            result = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        // Only these types can exceed the signed range: 9223372036854775807 is bound, while one
        // more would turn negative in the cast and is refused.
        case QMetaType::ULong: case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            if (number > qulonglong(std::numeric_limits<qint64>::max()))
                refuseBinding(value, QStringLiteral("SQLite integers are signed 64-bit"), m_sql);
            result = sqlite3_bind_int64(m_statement, index, qint64(number));
            break;
        }
        case QMetaType::Float: case QMetaType::Double:
            result = sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case QMetaType::QString: {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because this array is
            // gone when the case ends.
            const QByteArray utf8 = value.toString().toUtf8();
            // A null data pointer would bind NULL instead of the empty text.
            result = sqlite3_bind_text64(m_statement, index, utf8.isEmpty() ? "" : utf8.constData(),
                                         sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray data = value.toByteArray();
            // A zero-length zeroblob keeps an empty array a blob, distinct from NULL.
            result = data.isEmpty() ? sqlite3_bind_zeroblob(m_statement, index, 0)
                                    : sqlite3_bind_blob64(m_statement, index, data.constData(),
                                                          sqlite3_uint64(data.size()), SQLITE_TRANSIENT);
            break;
        }
        // Other types, such as QDateTime, are refused rather than turned into text silently; the
        // caller chooses their form.
        default:
            refuseBinding(value, QStringLiteral("it has no SQLite form"), m_sql);
        }
    }
    if (result != SQLITE_OK)
        m_connection->fail(result, m_sql);
}

void SQLiteStatement::bindInteger(int index, qint64 value) {
    const int result = sqlite3_bind_int64(m_statement, index, value);
    if (result != SQLITE_OK)
        m_connection->fail(result, m_sql);
}

namespace {

// A null array becomes NULL and an empty one that is not null becomes an empty blob. `lifetime`
// tells SQLite whether to copy the bytes or only keep the pointer.
int sqliteStatementBindBlob(sqlite3_stmt *statement, int index, const QByteArray &value, sqlite3_destructor_type lifetime) {
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    if (value.isEmpty())
        return sqlite3_bind_zeroblob(statement, index, 0);
    return sqlite3_bind_blob64(statement, index, value.constData(), sqlite3_uint64(value.size()), lifetime);
}

} // namespace

void SQLiteStatement::bindBlob(int index, const QByteArray &value) {
    const int result = sqliteStatementBindBlob(m_statement, index, value, SQLITE_TRANSIENT);
    if (result != SQLITE_OK)
        m_connection->fail(result, m_sql);
}

// SQLite keeps only the pointer, so the bytes must stay alive and unchanged until the parameter is
// bound anew, the bindings are cleared or the statement is finalised. A reset() does not end this.
void SQLiteStatement::bindBlobWithoutCopy(int index, const QByteArray &value) {
    const int result = sqliteStatementBindBlob(m_statement, index, value, SQLITE_STATIC);
    if (result != SQLITE_OK)
        m_connection->fail(result, m_sql);
}

void SQLiteStatement::bind(const QVariantList &values) {
    // Checked before the first value is bound, so a wrong count leaves the earlier bindings as
    // they were.
    if (values.size() != parameterCount())
        throw SQLiteError(SQLITE_RANGE,
                          QStringLiteral("%1 values given for %2 parameters").arg(values.size()).arg(parameterCount()),
                          m_sql);
    // A value refused half-way leaves those before it bound.
    for (qsizetype index = 0; index < values.size(); ++index)
        bind(int(index + 1), values.at(index));
}

bool SQLiteStatement::step() {
    // Checked on each step, so a loop already reading rows stops too when the transaction is lost.
    if (m_connection->transactionWasLost()) {
        sqlite3_reset(m_statement);
        throw SQLiteError(SQLITE_ABORT,
                          QStringLiteral("The enclosing transaction was already rolled back after an earlier failure"),
                          m_sql);
    }
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE) {
        // Ends the statement's read and rewinds it, so calling step() again after false starts
        // over from the first row.
        sqlite3_reset(m_statement);
        return false;
    }
    // The error is built before the reset, another call on the connection that could replace the
    // message.
    SQLiteError error = m_connection->error(result, m_sql);
    sqlite3_reset(m_statement);
    throw error;
}

// Leaves the statement reset, whether the last step() returned false or threw.
void SQLiteStatement::run() {
    while (step()) {
    }
}

void SQLiteStatement::reset() {
    sqlite3_reset(m_statement);
}

void SQLiteStatement::clearBindings() {
    // Sets every parameter to NULL, which reset() does not do.
    sqlite3_clear_bindings(m_statement);
}

int SQLiteStatement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

QString SQLiteStatement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

bool SQLiteStatement::isNull(int column) const {
    // Ask this before reading the column, as a read that converts the value makes its type
    // undefined. integer() gives 0 for NULL, so only this tells the two apart.
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QVariant SQLiteStatement::value(int column) const {
    // Goes by the type stored in this row, not the column's declared type; a bound `true` comes
    // back as the integer 1.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return QVariant::fromValue(integer(column));
    case SQLITE_FLOAT: return real(column);
    case SQLITE_TEXT: return text(column);
    case SQLITE_BLOB: return blob(column);
    default: return {};
    }
}

qint64 SQLiteStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

double SQLiteStatement::real(int column) const {
    return sqlite3_column_double(m_statement, column);
}

QString SQLiteStatement::text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change its
    // byte count. The QString is a copy and outlives the next step().
    const auto *characters = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(characters, sqlite3_column_bytes(m_statement, column));
}

QByteArray SQLiteStatement::blob(int column) const {
    // SQLite returns a null pointer for an empty blob as well as for NULL, so both give a null
    // QByteArray; isNull() tells them apart.
    const void *bytes = sqlite3_column_blob(m_statement, column);
    return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(m_statement, column));
}

} // namespace orvex
