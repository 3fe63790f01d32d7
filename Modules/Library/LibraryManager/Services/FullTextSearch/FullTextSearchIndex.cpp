#include "LibraryManager/Services/FullTextSearch/FullTextSearchIndex.h"

#include <QStringList>
#include <exception>
#include "Filter/SearchIndexNormalization.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Operations/BlockOperation.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

namespace {

const QString createTableStatement = QStringLiteral(
    "CREATE VIRTUAL TABLE IF NOT EXISTS SearchIndex USING fts4(documentIdentifier, sectionIdentifier, sectionContent);");

// Equality alone scans every row of the table; the MATCH on the identifier's
// own words lets the full-text index find the candidates first, and the
// equality keeps exactly the note asked for (a match of words would also
// take "Welcome-Note" for "note").
const QString deleteNoteOfDocumentByWords = QStringLiteral(
    "DELETE FROM SearchIndex WHERE sectionIdentifier MATCH ? AND documentIdentifier = ? AND sectionIdentifier = ?;");
const QString deleteNoteOfDocument =
    QStringLiteral("DELETE FROM SearchIndex WHERE documentIdentifier = ? AND sectionIdentifier = ?;");
const QString deleteNoteByWords =
    QStringLiteral("DELETE FROM SearchIndex WHERE sectionIdentifier MATCH ? AND sectionIdentifier = ?;");
const QString deleteNote = QStringLiteral("DELETE FROM SearchIndex WHERE sectionIdentifier = ?;");
const QString deleteDocument = QStringLiteral("DELETE FROM SearchIndex WHERE documentIdentifier = ?;");
const QString insertNote = QStringLiteral(
    "INSERT INTO SearchIndex (documentIdentifier, sectionIdentifier, sectionContent) VALUES (?, ?, ?);");
const QString selectMatches =
    QStringLiteral("SELECT documentIdentifier, sectionIdentifier FROM SearchIndex WHERE sectionContent MATCH ?;");

// How many pages the write-ahead log may hold before a commit copies it into
// the database itself. SQLite's default (1,000) makes about every hundredth
// one-note rewrite wait for that copy and two disk flushes; with this many,
// the copy nearly always happens in a pause instead (see `noteWrite`), and
// the log stays below about 40 MB.
constexpr int walPagesBeforeCheckpoint = 10'000;

// How long the index must have had no write before it checkpoints.
constexpr std::chrono::milliseconds checkpointIdleDelay{1'500};

/// The identifier as one quoted phrase of the words the table's tokenizer
/// makes of it, or empty when it has none (the tokenizer keeps ASCII letters
/// and digits and every character beyond ASCII). A quote cannot be written
/// inside a phrase; it separates words anyway, so it becomes a blank.
QString identifierPhrase(const QString &identifier) {
    bool hasWord = false;
    for (const QChar c : identifier) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            hasWord = true;
            break;
        }
    }
    if (!hasWord)
        return {};
    QString phrase = identifier;
    phrase.replace(QLatin1Char('"'), QLatin1Char(' '));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

orvex::ErrorPointer capturedError(const std::exception_ptr &exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const orvex::SQLiteError &error) {
        return std::make_shared<orvex::SQLiteError>(error);
    } catch (const orvex::Error &error) {
        return std::make_shared<orvex::Error>(error);
    } catch (const std::exception &error) {
        return std::make_shared<orvex::Error>(QStringLiteral("FullTextSearchIndex"), 0, QString::fromUtf8(error.what()));
    }
}

void rethrow(const orvex::ErrorPointer &error) {
    if (const auto *sqliteError = dynamic_cast<const orvex::SQLiteError *>(error.get()))
        throw orvex::SQLiteError(*sqliteError);
    throw orvex::Error(*error);
}

} // namespace

FullTextSearchIndex::FullTextSearchIndex() : m_operationQueue(platform::OperationQueue::create()) {
    m_operationQueue->setMaxConcurrentOperationCount(1);
    m_operationQueue->setQualityOfService(platform::QualityOfService::utility);
}

FullTextSearchIndex::~FullTextSearchIndex() = default;

std::shared_ptr<FullTextSearchIndex> FullTextSearchIndex::withDatabasePath(const QString &databasePath) {
    std::shared_ptr<FullTextSearchIndex> index(new FullTextSearchIndex());
    index->m_database = std::make_unique<orvex::SQLiteDatabase>(databasePath);
    index->createTableIfNeeded();
    return index;
}

void FullTextSearchIndex::createTableIfNeeded() {
    orvex::ErrorPointer error;
    m_operationQueue->addOperation([this, &error] {
        try {
            // The index is derived from the notes and rewritten whenever they
            // change, so it trades the flush of every commit (most of a
            // one-note rewrite) for at most the last writes lost on a power
            // cut; the write-ahead log keeps it consistent either way, and a
            // crash of the program alone loses nothing.
            m_database->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
            m_database->execute(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(walPagesBeforeCheckpoint));
            // A file SQLite made just now, or one emptied, holds no table yet.
            auto existing = m_database->prepare(
                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'SearchIndex'"));
            m_isNew = !existing.step() || existing.integer(0) == 0;
            existing.reset();
            m_database->execute(createTableStatement);
        } catch (...) {
            error = capturedError(std::current_exception());
        }
    });
    m_operationQueue->waitUntilAllOperationsAreFinished();
    if (error)
        rethrow(error);
}

orvex::SQLiteDatabase &FullTextSearchIndex::openDatabase() {
    // A query or write that a caller started while another closed the index
    // fails instead of touching the closed database.
    if (!m_database)
        throw orvex::Error(QStringLiteral("FullTextSearchIndex"), 1, QStringLiteral("The search index is closed"));
    return *m_database;
}

void FullTextSearchIndex::close() {
    m_operationQueue->addOperation([self = shared_from_this()] {
        try {
            self->m_database.reset();
        } catch (const orvex::Error &error) {
            ORVEX_LOG_ERROR("Error closing database: " + error.description());
        }
    });
    m_operationQueue->waitUntilAllOperationsAreFinished();
}

void FullTextSearchIndex::noteWrite() {
    m_writeCount.fetch_add(1);
    if (m_checkpointPending.exchange(true))
        return;
    const quint64 count = m_writeCount.load();
    platform::DispatchQueue::global(platform::QualityOfService::background)
        ->asyncAfter(checkpointIdleDelay, [weak = weak_from_this(), count] {
            if (const std::shared_ptr<FullTextSearchIndex> self = weak.lock())
                self->checkpointIfIdleSince(count);
        });
}

void FullTextSearchIndex::checkpointIfIdleSince(quint64 writeCount) {
    const quint64 now = m_writeCount.load();
    if (now != writeCount) {
        // Still being written: look again after another pause.
        platform::DispatchQueue::global(platform::QualityOfService::background)
            ->asyncAfter(checkpointIdleDelay, [weak = weak_from_this(), now] {
                if (const std::shared_ptr<FullTextSearchIndex> self = weak.lock())
                    self->checkpointIfIdleSince(now);
            });
        return;
    }
    auto operation = std::make_shared<platform::BlockOperation>([self = shared_from_this()] {
        self->m_checkpointPending.store(false);
        if (!self->m_database)   // closed meanwhile; closing checkpointed
            return;
        try {
            // Passive: copies what no reader still needs and never waits.
            self->m_database->execute(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        } catch (const orvex::Error &error) {
            ORVEX_LOG_ERROR("Error checkpointing the search index: " + error.description());
        }
    });
    // Every write and query waiting goes first.
    operation->setQueuePriority(platform::Operation::QueuePriority::veryLow);
    operation->setQualityOfService(platform::QualityOfService::background);
    m_operationQueue->addOperation(operation);
}

void FullTextSearchIndex::report(orvex::ErrorPointer error, CompletionHandler completionHandler) {
    if (!completionHandler)
        return;
    platform::OperationQueue::main()->addOperation(
        [error = std::move(error), completionHandler = std::move(completionHandler)] { completionHandler(error); });
}

void FullTextSearchIndex::update(const QList<SearchIndexEntry> &entries, CompletionHandler completionHandler) {
    m_operationQueue->addOperation([self = shared_from_this(), entries, completionHandler]() mutable {
        orvex::ErrorPointer error;
        try {
            orvex::SQLiteDatabase &database = self->openDatabase();
            // All notes of one batch or none: a failed write leaves the old rows.
            database.transaction([&] {
                auto byWords = database.prepare(deleteNoteOfDocumentByWords);
                auto byEquality = database.prepare(deleteNoteOfDocument);
                for (const SearchIndexEntry &entry : entries) {
                    const ContentOwner &owner = entry.contentOwner;
                    const QString phrase = identifierPhrase(owner.sectionIdentifier);
                    if (phrase.isEmpty()) {
                        byEquality.bind({owner.documentIdentifier, owner.sectionIdentifier});
                        byEquality.run();
                    } else {
                        byWords.bind({phrase, owner.documentIdentifier, owner.sectionIdentifier});
                        byWords.run();
                    }
                }
                auto insert = database.prepare(insertNote);
                for (const SearchIndexEntry &entry : entries) {
                    insert.bind({entry.contentOwner.documentIdentifier, entry.contentOwner.sectionIdentifier,
                                 normalizedForSearchIndex(entry.content)});
                    insert.run();
                }
            });
            self->noteWrite();
        } catch (...) {
            error = capturedError(std::current_exception());
        }
        self->report(std::move(error), std::move(completionHandler));
    });
}

void FullTextSearchIndex::deleteEntries(const QString &documentIdentifier, CompletionHandler completionHandler) {
    m_operationQueue->addOperation([self = shared_from_this(), documentIdentifier, completionHandler]() mutable {
        orvex::ErrorPointer error;
        try {
            self->openDatabase().execute(deleteDocument, {documentIdentifier});
            self->noteWrite();
        } catch (...) {
            error = capturedError(std::current_exception());
        }
        self->report(std::move(error), std::move(completionHandler));
    });
}

void FullTextSearchIndex::deleteEntries(const QStringList &sectionIdentifiers, CompletionHandler completionHandler) {
    m_operationQueue->addOperation([self = shared_from_this(), sectionIdentifiers, completionHandler]() mutable {
        orvex::ErrorPointer error;
        try {
            orvex::SQLiteDatabase &database = self->openDatabase();
            database.transaction([&] {
                auto byWords = database.prepare(deleteNoteByWords);
                auto byEquality = database.prepare(deleteNote);
                for (const QString &identifier : sectionIdentifiers) {
                    const QString phrase = identifierPhrase(identifier);
                    if (phrase.isEmpty()) {
                        byEquality.bind({identifier});
                        byEquality.run();
                    } else {
                        byWords.bind({phrase, identifier});
                        byWords.run();
                    }
                }
            });
            self->noteWrite();
        } catch (...) {
            error = capturedError(std::current_exception());
        }
        self->report(std::move(error), std::move(completionHandler));
    });
}

QString FullTextSearchIndex::matchExpression(const QString &normalizedQuery) {
    QStringList prefixes;
    for (const QString &word : normalizedQuery.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        prefixes.append(QLatin1Char('"') + word + QStringLiteral("*\""));
    return prefixes.join(QLatin1Char(' '));
}

SearchQueryResult FullTextSearchIndex::search(const QString &query) {
    const QString normalizedQuery = normalizedSearchQuery(query);
    SearchQueryResult result;
    for (const QString &word : normalizedQuery.split(QLatin1Char(' ')))
        result.searchTerms.append(SearchTerm::text(word));
    const QString expression = matchExpression(normalizedQuery);
    // No words (or only stop words) match no note, as a lone asterisk would.
    if (expression.isEmpty())
        return result;

    orvex::ErrorPointer error;
    QList<ContentOwner> owners;
    auto operation = std::make_shared<platform::BlockOperation>([this, &expression, &owners, &error] {
        try {
            auto statement = openDatabase().prepare(selectMatches);
            statement.bind({expression});
            while (statement.step())
                owners.append(ContentOwner{statement.text(0), statement.text(1)});
        } catch (...) {
            error = capturedError(std::current_exception());
        }
    });
    operation->setQualityOfService(platform::QualityOfService::userInteractive);
    operation->setQueuePriority(platform::Operation::QueuePriority::high);
    m_operationQueue->addOperation(operation);
    operation->waitUntilFinished();
    if (error)
        rethrow(error);
    result.contentOwners = std::move(owners);
    return result;
}

} // namespace ondrix
