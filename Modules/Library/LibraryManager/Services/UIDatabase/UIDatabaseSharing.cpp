// One UI database written by several programs: the write lock beside the
// file, and the catch-up that brings store changes the database missed.
//
// Why these mends: the programs that open one
// library (an automation program per link, the share window, the main
// application) each keep their own stack over the one file. Keys are taken
// inside write transactions of the file (PersistentStore), updates write
// only the attributes they changed, and a save holds the lock from its
// first store write to its database commit, so one program's save never
// interleaves with another's. Handing all work to one running instance
// would need that instance to be running; a link must work when none is.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseLog.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace ondrix {

namespace {

const QString marksTable = QStringLiteral("UIDatabaseStoreMarks");
// Beside each mark, the number of the latest change the store had written
// when the catch-up that set it read (see ChangeLogStore::ChangesRead): the
// changes of the overlap that read had read are not read again.
const QString sequenceMarksTable = QStringLiteral("UIDatabaseStoreSequenceMarks");

// Beside each mark, the store's write mark taken before the read that set
// it (see ChangeLogStore::settledWriteMark): a store whose file still shows
// that mark is not looked at.
const QString writeMarksTable = QStringLiteral("UIDatabaseStoreWriteMarks");

bool uiDatabaseHasTable(orvex::SQLiteDatabase &database, const QString &name) {
    orvex::SQLiteStatement statement =
        database.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"));
    statement.bind(1, name);
    const bool found = statement.step();
    statement.reset();
    return found;
}

std::optional<qint64> appliedThroughSequence(orvex::PersistentStore &file, const QString &storeIdentifier) {
    return file.withDatabase([&](orvex::SQLiteDatabase &database) -> std::optional<qint64> {
        if (!uiDatabaseHasTable(database, sequenceMarksTable))
            return std::nullopt;
        orvex::SQLiteStatement mark =
            database.prepare(QStringLiteral("SELECT readThrough FROM %1 WHERE store = ?").arg(sequenceMarksTable));
        mark.bind(1, storeIdentifier);
        const std::optional<qint64> value = mark.step() ? std::optional(mark.integer(0)) : std::nullopt;
        mark.reset();
        return value;
    });
}

std::optional<QString> recordedWriteMark(orvex::SQLiteDatabase &database, const QString &storeIdentifier) {
    if (!uiDatabaseHasTable(database, writeMarksTable))
        return std::nullopt;
    orvex::SQLiteStatement mark =
        database.prepare(QStringLiteral("SELECT mark FROM %1 WHERE store = ?").arg(writeMarksTable));
    mark.bind(1, storeIdentifier);
    const std::optional<QString> value = mark.step() ? std::optional(mark.text(0)) : std::nullopt;
    mark.reset();
    return value;
}

// A mark left as it was when none could be taken is never met again: the
// store's count only grows, and a new count file is named anew.
void setWriteMark(orvex::SQLiteDatabase &database, const QString &storeIdentifier, const QString &mark) {
    database.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (store TEXT PRIMARY KEY, mark TEXT NOT NULL)").arg(writeMarksTable));
    database.execute(QStringLiteral("INSERT INTO %1 (store, mark) VALUES (?, ?) ON CONFLICT(store) "
                                    "DO UPDATE SET mark = excluded.mark")
                         .arg(writeMarksTable),
                     {storeIdentifier, mark});
}

// Written once the changes they count as read are applied, both in one
// transaction (one commit, one flush): the time mark and the number of the
// latest change read go together or not at all, and marks that are lost
// only have more read again.
void setAppliedMarks(orvex::PersistentStore &file, const QString &storeIdentifier, qint64 timestamp,
                     qint64 throughSequence, const std::optional<QString> &writeMark) {
    file.withDatabase([&](orvex::SQLiteDatabase &database) {
        database.transaction([&] {
            if (writeMark)
                setWriteMark(database, storeIdentifier, *writeMark);
            database.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (store TEXT PRIMARY KEY, "
                                            "appliedThrough INTEGER NOT NULL)")
                                 .arg(marksTable));
            database.execute(QStringLiteral("INSERT INTO %1 (store, appliedThrough) VALUES (?, ?) ON CONFLICT(store) "
                                            "DO UPDATE SET appliedThrough = max(appliedThrough, excluded.appliedThrough)")
                                 .arg(marksTable),
                             {storeIdentifier, timestamp});
            database.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (store TEXT PRIMARY KEY, "
                                            "readThrough INTEGER NOT NULL)")
                                 .arg(sequenceMarksTable));
            database.execute(QStringLiteral("INSERT INTO %1 (store, readThrough) VALUES (?, ?) ON CONFLICT(store) "
                                            "DO UPDATE SET readThrough = max(readThrough, excluded.readThrough)")
                                 .arg(sequenceMarksTable),
                             {storeIdentifier, throughSequence});
        });
    });
}

platform::Error lockError(const QString &text) {
    return platform::Error(QStringLiteral("UIDatabaseErrorDomain"), 4, text);
}

} // namespace

// MARK: The write lock

QString UIDatabase::writeLockPath() const {
    return QFileInfo(url().toLocalFile()).absoluteDir().filePath(QStringLiteral("UIDatabase.lock"));
}

UIDatabase::WriteLock::WriteLock(UIDatabase &database) : m_database(database) {
    if (!database.m_libraryManager)
        return;   // a stand-in without a file
    m_counted = true;
    std::lock_guard lock(database.m_writeLockMutex);
    if (database.m_writeLockDepth++ > 0)
        return;
    const QString path = database.writeLockPath();
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
        --database.m_writeLockDepth;
        m_counted = false;
        throw lockError(QStringLiteral("The UI database could not be saved: its lock file ") + path +
                        QStringLiteral(" could not be opened (") + QString::fromUtf8(std::strerror(errno)) +
                        QStringLiteral(")."));
    }
    const auto deadline = std::chrono::steady_clock::now() + writeLockTimeout;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            const int error = errno;
            ::close(file);
            --database.m_writeLockDepth;
            m_counted = false;
            throw lockError(error == EWOULDBLOCK
                                ? QStringLiteral("The UI database could not be saved: another program kept it locked "
                                                 "for more than %1 seconds.")
                                      .arg(writeLockTimeout.count() / 1000)
                                : QStringLiteral("The UI database could not be saved: its lock file ") + path +
                                      QStringLiteral(" could not be locked (") +
                                      QString::fromUtf8(std::strerror(error)) + QStringLiteral(")."));
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    database.m_writeLockFile = file;
}

UIDatabase::WriteLock::~WriteLock() {
    if (!m_counted)
        return;
    std::lock_guard lock(m_database.m_writeLockMutex);
    if (--m_database.m_writeLockDepth > 0)
        return;
    // Closing the file gives the lock up.
    ::close(m_database.m_writeLockFile);
    m_database.m_writeLockFile = -1;
}

// MARK: Catching up with the stores

qint64 UIDatabase::appliedThrough(const QString &storeIdentifier) {
    return m_store->withDatabase([&](orvex::SQLiteDatabase &database) -> qint64 {
        orvex::SQLiteStatement statement =
            database.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"));
        statement.bind(1, marksTable);
        if (!statement.step())
            return orvex::Timestamp::distantPast().numberValue();
        statement.reset();
        orvex::SQLiteStatement mark =
            database.prepare(QStringLiteral("SELECT appliedThrough FROM %1 WHERE store = ?").arg(marksTable));
        mark.bind(1, storeIdentifier);
        const qint64 value = mark.step() ? mark.integer(0) : orvex::Timestamp::distantPast().numberValue();
        mark.reset();
        return value;
    });
}

void UIDatabase::catchUpWithStores() {
    if (!m_context || !m_store || !m_libraryManager)
        return;
    const std::shared_ptr<StoreManager> manager = m_libraryManager->component<StoreManager>();
    if (!manager)
        return;
    const QStringList identifiers = manager->storeIdentifiers().values();
    const std::vector<bool> nothingNew = storesWithNothingNew(identifiers);
    // Store by store: the other programs' saves, and the main context's
    // other work, wait for one store at a time, never for the whole library.
    // A store whose file showed nothing new is left alone, without the lock:
    // its marks stay where they are, so a change written since its look is
    // read by the next catch-up, as it would have been after a later look.
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        if (state() >= LibraryComponentState::tearingDown)
            return;
        const QString &identifier = identifiers[index];
        // A store opened since its look is read through the store itself.
        const bool lookedAt = nothingNew[size_t(index)];
        if (lookedAt && !storeManager()->isStoreOpen(identifier))
            continue;
        const WriteLock lock(*this);
        catchUpWithStore(identifier, !lookedAt);
    }
}

// A store with nothing new is asked through its database file alone, rather
// than opened (loaded, watched, its manifest entries looked at) at every
// start of a short program such as an automation link. What the file answers
// is what the store's read in catchUpWithStore would find. The looks run one
// after another: on threads of their own they cost a short program more
// (threads woken, memory arenas made) than they saved.
std::vector<bool> UIDatabase::storesWithNothingNew(const QStringList &identifiers) {
    struct Look {
        QString folder;
        qint64 since = 0;
        qint64 certainlyReadThrough = 0;
        qint64 afterSequence = 0;
    };
    std::vector<std::optional<Look>> looks(size_t(identifiers.size()));
    const QHash<QString, CatchUpMarks> marksByStore = allCatchUpMarks();
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        const QString &identifier = identifiers[index];
        const CatchUpMarks marks = marksByStore.value(identifier);
        if (!marks.marked || storeManager()->isStoreOpen(identifier))
            continue;
        try {
            looks[size_t(index)] = Look{storeManager()->storeURL(identifier).toLocalFile(), marks.since,
                                        marks.certainlyReadThrough, marks.afterSequence};
        } catch (const std::exception &) {
            // An identifier without a folder of its own is read as before.
        }
    }
    std::vector<bool> nothingNew(looks.size(), false);
    QHash<QString, QString> marksToRecord;
    for (std::size_t index = 0; index < looks.size(); ++index) {
        const std::optional<Look> &look = looks[index];
        if (!look)
            continue;
        const QString &identifier = identifiers[qsizetype(index)];
        // Taken before the look: a write the look may miss changes it.
        const std::optional<QString> writeMark = orvex::ChangeLogStore::settledWriteMark(look->folder);
        if (writeMark && writeMark == marksByStore.value(identifier).writeMark) {
            nothingNew[index] = true;
            continue;
        }
        try {
            nothingNew[index] = orvex::ChangeLogStore::hasChangesAfterEarlierRead(
                                    look->folder, look->since, look->certainlyReadThrough, look->afterSequence) ==
                                std::optional(false);
        } catch (const std::exception &) {
            // Read through the store instead.
        }
        if (nothingNew[index] && writeMark)
            marksToRecord.insert(identifier, *writeMark);
    }
    recordWriteMarks(marksToRecord);
    return nothingNew;
}

std::optional<QString> UIDatabase::settledWriteMark(const QString &identifier) {
    try {
        return orvex::ChangeLogStore::settledWriteMark(storeManager()->storeURL(identifier).toLocalFile());
    } catch (const std::exception &) {
        return std::nullopt;   // an identifier without a folder of its own
    }
}

// Under the write lock, as every write of the database. A mark recorded
// late, over a newer one another program recorded, only has a store looked
// at once more.
void UIDatabase::recordWriteMarks(const QHash<QString, QString> &marks) {
    if (marks.isEmpty() || !m_store)
        return;
    try {
        const WriteLock lock(*this);
        m_store->withDatabase([&](orvex::SQLiteDatabase &database) {
            database.transaction([&] {
                for (auto mark = marks.cbegin(); mark != marks.cend(); ++mark)
                    setWriteMark(database, mark.key(), mark.value());
            });
        });
    } catch (const std::exception &error) {
        // Marks not recorded only have the stores looked at again.
        orvex::Log().error([&] {
            return QStringLiteral("The UI database could not record the write marks of its stores: ") +
                   QString::fromUtf8(error.what());
        }, uiDatabaseLogChannel());
    }
}

UIDatabase::CatchUpMarks UIDatabase::catchUpMarks(const QString &identifier) {
    const qint64 since = appliedThrough(identifier);
    const bool marked = since != orvex::Timestamp::distantPast().numberValue();
    CatchUpMarks marks = CatchUpMarks::of(since, marked ? appliedThroughSequence(*m_store, identifier) : std::nullopt);
    if (marked)
        marks.writeMark = m_store->withDatabase(
            [&](orvex::SQLiteDatabase &database) { return recordedWriteMark(database, identifier); });
    return marks;
}

UIDatabase::CatchUpMarks UIDatabase::CatchUpMarks::of(qint64 since, std::optional<qint64> readThroughSequence) {
    CatchUpMarks marks;
    marks.since = since;
    marks.marked = since != orvex::Timestamp::distantPast().numberValue();
    // The overlap the last catch-up left is read again only for changes
    // written after that read: one link after another no longer applies the
    // notes of every link of the last few seconds again.
    marks.readThroughSequence = marks.marked ? readThroughSequence : std::nullopt;
    marks.certainlyReadThrough = marks.readThroughSequence ? since + catchUpOverlapMicroseconds : since;
    marks.afterSequence = marks.readThroughSequence.value_or(std::numeric_limits<qint64>::max());
    return marks;
}

// Every store's marks in one read (two statements), as catchUpMarks gives
// them one store at a time; a store without marks is left out.
QHash<QString, UIDatabase::CatchUpMarks> UIDatabase::allCatchUpMarks() {
    QHash<QString, qint64> since;
    QHash<QString, qint64> sequences;
    QHash<QString, QString> writeMarks;
    m_store->withDatabase([&](orvex::SQLiteDatabase &database) {
        const auto read = [&](const QString &table, const QString &column, QHash<QString, qint64> &into) {
            if (!uiDatabaseHasTable(database, table))
                return;
            orvex::SQLiteStatement marks =
                database.prepare(QStringLiteral("SELECT store, %1 FROM %2").arg(column, table));
            while (marks.step())
                into.insert(marks.text(0), marks.integer(1));
            marks.reset();
        };
        read(marksTable, QStringLiteral("appliedThrough"), since);
        read(sequenceMarksTable, QStringLiteral("readThrough"), sequences);
        if (uiDatabaseHasTable(database, writeMarksTable)) {
            orvex::SQLiteStatement marks =
                database.prepare(QStringLiteral("SELECT store, mark FROM %1").arg(writeMarksTable));
            while (marks.step())
                writeMarks.insert(marks.text(0), marks.text(1));
            marks.reset();
        }
    });
    QHash<QString, CatchUpMarks> marks;
    for (auto mark = since.cbegin(); mark != since.cend(); ++mark) {
        const auto sequence = sequences.constFind(mark.key());
        CatchUpMarks storeMarks = CatchUpMarks::of(
            mark.value(), sequence != sequences.cend() ? std::optional(sequence.value()) : std::nullopt);
        const auto writeMark = writeMarks.constFind(mark.key());
        if (writeMark != writeMarks.cend())
            storeMarks.writeMark = writeMark.value();
        marks.insert(mark.key(), storeMarks);
    }
    return marks;
}

void UIDatabase::catchUpWithStore(const QString &identifier, bool lookAtFile) {
    std::shared_ptr<Store> store;
    QVariantMap changes;
    const CatchUpMarks marks = catchUpMarks(identifier);
    const qint64 since = marks.since;
    const bool marked = marks.marked;
    const std::optional<qint64> readThroughSequence = marks.readThroughSequence;
    const qint64 certainlyReadThrough = marks.certainlyReadThrough;
    const qint64 afterSequence = marks.afterSequence;
    // Taken before reading, as the time mark and for the same reason.
    const std::optional<QString> writeMark = settledWriteMark(identifier);
    // Taken before reading: a change written while the read runs is read
    // again next time, thanks to the overlap.
    const qint64 readAt = orvex::Timestamp::now().numberValue();
    const auto recordWriteMarkAlone = [&] {
        if (marked && writeMark && writeMark != marks.writeMark)
            recordWriteMarks({{identifier, *writeMark}});
    };
    // See storesWithNothingNew.
    if (lookAtFile && marked && !storeManager()->isStoreOpen(identifier)) {
        if (writeMark && writeMark == marks.writeMark)
            return;
        try {
            if (orvex::ChangeLogStore::hasChangesAfterEarlierRead(storeManager()->storeURL(identifier).toLocalFile(),
                                                                  since, certainlyReadThrough,
                                                                  afterSequence) == std::optional(false)) {
                recordWriteMarkAlone();
                return;
            }
        } catch (const std::exception &) {
            // An identifier without a folder of its own is read as before.
        }
    }
    qint64 throughSequence = 0;
    try {
        store = storeManager()->store(identifier, true);
        if (!store)
            return;
        orvex::ChangeLogStore::ChangesRead read = store->fetchChangesAfterEarlierRead(since, certainlyReadThrough, afterSequence);
        throughSequence = read.throughSequence;
        // Records come oldest first: the first one met from the end is a key's latest.
        for (auto record = read.records.crbegin(); record != read.records.crend(); ++record) {
            if (!changes.contains(record->key()))
                changes.insert(record->key(), record->hasPropertyList() ? record->propertyList() : platform::nullValue());
        }
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("The UI database could not read the changes of store ") + identifier +
                   QStringLiteral(" to catch up with it: ") + QString::fromUtf8(error.what());
        }, uiDatabaseLogChannel());
        return;
    }
    if (changes.isEmpty()) {
        // Nothing new: the marks may stay where they are (no write at each
        // start).
        if (marked && readThroughSequence) {
            recordWriteMarkAlone();
            return;
        }
    } else {
        StoreUpdateInfo::PropertyChanges propertyChanges;
        propertyChanges.reserve(changes.size());
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (const auto key = PropertyChangeIdentifier::withStoreKey(it.key()))
                propertyChanges.insert(*key, it.value());
        }
        const StoreUpdateInfo info(identifier, store->type(), orvex::Timestamp(since), orvex::Timestamp(readAt),
                                   std::move(propertyChanges), SourceTypes::application, std::nullopt);
        platform::ErrorPointer failure;
        applyUpdate(store, info, [&](const platform::ErrorPointer &error) { failure = error; });
        if (failure)
            throw *failure;
    }
    setAppliedMarks(*m_store, identifier, readAt - catchUpOverlapMicroseconds, throughSequence, writeMark);
}

// The store's write mark once the save's own write is the newest change in
// it, taken before that is read: every write the mark counts has committed
// then, so none is newer than the save's, whose changes (and all before
// them, see below) the database holds. None while the store is not open in
// this program: opening it would cost what the mark saves.
std::optional<QString> UIDatabase::writeMarkAfterOwnWrite(const QString &identifier, qint64 sequenceAfter) {
    try {
        if (!storeManager()->isStoreOpen(identifier))
            return std::nullopt;
        const std::optional<QString> writeMark = settledWriteMark(identifier);
        const std::shared_ptr<Store> store = storeManager()->store(identifier, true);
        if (writeMark && store && store->latestSequence() == sequenceAfter)
            return writeMark;
    } catch (const std::exception &) {
        // The next start looks at the store's file instead.
    }
    return std::nullopt;
}

// A save writes its stores, then commits the same changes to the database:
// the next program's catch-up need not read and apply them again (for a
// short program such as an automation link, that was opening the store and
// applying the last link's note at every start). The marks move over the
// save's own write only when the database had read the store up to the
// change just before it, so that no other writer's change lies in between;
// a change written after it is numbered after it and, written through a
// store, stamped after it too (a write's stamp follows every stamp in the
// file), so the next catch-up reads it as it would have.
void UIDatabase::markOwnStoreWritesRead() {
    const QHash<QString, OwnStoreWrite> writes = std::exchange(m_ownStoreWrites, {});
    if (writes.isEmpty() || !m_store)
        return;
    // Not later than the clock: a stamp ahead of it (a clock that went
    // back) only has the write read again.
    const qint64 now = orvex::Timestamp::now().numberValue();
    for (auto write = writes.cbegin(); write != writes.cend(); ++write) {
        // Taken outside the database's lock, which is never waited for while
        // a store is held.
        const std::optional<QString> writeMark = writeMarkAfterOwnWrite(write.key(), write->sequenceAfter);
        try {
            m_store->withDatabase([&](orvex::SQLiteDatabase &database) {
                database.transaction([&] {
                    if (!uiDatabaseHasTable(database, marksTable) || !uiDatabaseHasTable(database, sequenceMarksTable))
                        return;
                    orvex::SQLiteStatement read = database.prepare(
                        QStringLiteral("SELECT readThrough FROM %1 WHERE store = ?").arg(sequenceMarksTable));
                    read.bind(1, write.key());
                    const bool follows = read.step() && read.integer(0) == write->sequenceBefore;
                    read.reset();
                    if (!follows)
                        return;
                    database.execute(
                        QStringLiteral("UPDATE %1 SET readThrough = ? WHERE store = ?").arg(sequenceMarksTable),
                        {write->sequenceAfter, write.key()});
                    database.execute(
                        QStringLiteral("UPDATE %1 SET appliedThrough = max(appliedThrough, ?) WHERE store = ?").arg(marksTable),
                        {std::min(write->timestamp, now) - catchUpOverlapMicroseconds, write.key()});
                    if (writeMark)
                        setWriteMark(database, write.key(), *writeMark);
                });
            });
        } catch (const std::exception &error) {
            // Marks left behind only have the write read again.
            orvex::Log().error([&] {
                return QStringLiteral("The UI database could not mark its own write to store ") + write.key() +
                       QStringLiteral(" as read: ") + QString::fromUtf8(error.what());
            }, uiDatabaseLogChannel());
        }
    }
}

} // namespace ondrix
