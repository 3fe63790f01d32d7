#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <atomic>
#include <memory>
#include "Filter/SearchIndex.h"

namespace platform {
class OperationQueue;
}
namespace orvex {
class SQLiteDatabase;
}

namespace ondrix {

/// The search index in an SQLite file with one FTS4 table: one row of
/// normalised words per note. Every statement runs on one serial operation
/// queue of its own; writes return at once and report on the main queue,
/// while a search waits only for its own operation, which passes the writes
/// that have not started yet.
///
/// Writes leave the write-ahead log to grow; it is copied into the database
/// once the index has had no write for a moment (and when it closes), so a
/// one-note rewrite does not wait for that copy and its disk flushes.
///
/// Typed text never reaches the statements' SQL: a query is bound as one
/// parameter and is built only from normalised words, each a quoted prefix;
/// a query searches at most its first `searchQueryWordLimit` words.
class ONDRIX_LIBRARY_EXPORT FullTextSearchIndex final : public SearchIndex, public std::enable_shared_from_this<FullTextSearchIndex> {
public:
    /// Opens (creating when missing) the database file at `databasePath` and
    /// makes sure the table exists; throws the database's error.
    [[nodiscard]] static std::shared_ptr<FullTextSearchIndex> withDatabasePath(const QString &databasePath);
    ~FullTextSearchIndex() override;

    /// Whether opening made the table: the file was new or empty, so the
    /// index holds no note yet.
    [[nodiscard]] bool isNew() const { return m_isNew; }

    /// Runs every operation already queued, then closes the database; a
    /// failure is logged. The index must not be used afterwards.
    void close();

    void update(const QList<SearchIndexEntry> &entries, CompletionHandler completionHandler) override;
    void deleteEntries(const QString &documentIdentifier, CompletionHandler completionHandler) override;
    void deleteEntries(const QStringList &sectionIdentifiers, CompletionHandler completionHandler) override;
    [[nodiscard]] SearchQueryResult search(const QString &query) override;

    /// The MATCH expression for a query already normalised: every word as a
    /// quoted prefix, all of them required. Empty for no words.
    [[nodiscard]] static QString matchExpression(const QString &normalizedQuery);

    /// The index's own queue, for tests that hold it up to watch the order
    /// in which operations run.
    [[nodiscard]] std::shared_ptr<platform::OperationQueue> operationQueue() const { return m_operationQueue; }

private:
    FullTextSearchIndex();
    void createTableIfNeeded();
    /// The database; throws once the index is closed. On the queue only.
    [[nodiscard]] orvex::SQLiteDatabase &openDatabase();
    void report(orvex::ErrorPointer error, CompletionHandler completionHandler);
    /// On the queue, after a write: asks for a checkpoint once writes pause.
    void noteWrite();
    void checkpointIfIdleSince(quint64 writeCount);

    std::shared_ptr<platform::OperationQueue> m_operationQueue;
    std::unique_ptr<orvex::SQLiteDatabase> m_database;
    bool m_isNew = false;
    std::atomic<quint64> m_writeCount{0};
    std::atomic<bool> m_checkpointPending{false};
};

} // namespace ondrix
