#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct sqlite3_stmt;

namespace orvex {

namespace detail {
struct SQLiteConnection;
}

/// One prepared SQL statement: bind parameters, step through the rows, read
/// the columns of the current row. Made by `SQLiteDatabase::prepare`; it may
/// be reset and run again with other parameters, which is how bulk writes
/// avoid compiling their SQL over and over.
///
/// Values cross into SQLite as follows (anything else is refused with an
/// SQLiteError rather than stored in some made-up form):
///   invalid QVariant, the null object   NULL
///   bool                                integer 0 or 1
///   signed and unsigned integers        integer (unsigned above 2^63-1 refused)
///   float, double                       real (SQLite stores NaN as NULL)
///   QString                             text (UTF-8)
///   QByteArray                          blob
/// and come back as: NULL an invalid QVariant, integer qint64, real double,
/// text QString, blob QByteArray.
///
/// A statement belongs to the connection it was prepared on and shares its
/// thread confinement (see SQLiteDatabase).
class ORVEX_FOUNDATION_EXPORT SQLiteStatement {
public:
    SQLiteStatement(SQLiteStatement &&other) noexcept;
    SQLiteStatement &operator=(SQLiteStatement &&other) noexcept;
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;
    ~SQLiteStatement();

    [[nodiscard]] const QString &sql() const { return m_sql; }
    [[nodiscard]] int parameterCount() const;

    /// Binds the parameter at `index`, counted from 1 as SQLite counts.
    void bind(int index, const QVariant &value);
    /// Binds an integer, without going through a QVariant (bulk writes bind
    /// millions of them).
    void bindInteger(int index, qint64 value);
    /// Binds a blob, NULL for a null array (as `bind` binds an invalid
    /// QVariant from one), an empty blob for an empty one.
    void bindBlob(int index, const QByteArray &value);
    /// `bindBlob` without a copy of the bytes: the caller keeps `value`
    /// alive and unchanged until the statement has run and the parameter is
    /// bound again or the bindings are cleared.
    void bindBlobWithoutCopy(int index, const QByteArray &value);
    /// Binds `values` to parameters 1…n; their number must equal `parameterCount()`.
    void bind(const QVariantList &values);

    /// Runs the statement up to its next row: true when a row is ready to
    /// read, false when the statement is done (it is then reset, its
    /// bindings kept). Throws SQLiteError on failure, after resetting.
    bool step();
    /// Steps through to the end, ignoring rows.
    void run();
    /// Makes the statement ready to run again; bindings stay.
    void reset();
    void clearBindings();

    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    /// The column of the current row, counted from 0, converted as above.
    [[nodiscard]] QVariant value(int column) const;
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] QByteArray blob(int column) const;

private:
    friend class SQLiteDatabase;
    SQLiteStatement(std::shared_ptr<detail::SQLiteConnection> connection, sqlite3_stmt *statement, QString sql);

    std::shared_ptr<detail::SQLiteConnection> m_connection;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
};

} // namespace orvex
