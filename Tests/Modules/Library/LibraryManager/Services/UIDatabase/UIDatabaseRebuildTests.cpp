// The UI database holds only what the stores hold: whatever happened to its
// file (deleted, emptied, a garbage header, a damaged page, damage found
// while in use) the library starts and the database ends equal to one built
// from the stores alone.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <sqlite3.h>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/Value.h"
#include "Support/DamagedFiles.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using namespace std::chrono_literals;

namespace {

using testsupport::s;

/// Entity → identifier → stored property dictionary: the whole database.
using Contents = std::map<QString, std::map<QString, QVariantMap>>;

std::shared_ptr<LibraryManager> openLibrary(const QString &root) {
    auto manager = LibraryManager::create(RootsConfiguration::custom(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root)),
                                          QList<LibraryComponentType>{LibraryComponentType::storeManager,
                                                                      LibraryComponentType::revisionManager},
                                          QList<LibraryServiceType>{LibraryServiceType::uiDatabase},
                                          LibraryComponentRegistry::standard());
    manager->setup();
    manager->awake();
    manager->start(false);
    return manager;
}

/// Tears the library down however the test leaves.
std::shared_ptr<void> tearingDown(const std::shared_ptr<LibraryManager> &manager) {
    return {nullptr, [manager](void *) {
        manager->waitUntilFinished();
        manager->tearDown();
    }};
}

QString databasePath(const QString &root) {
    return QDir(root).filePath(s("DerivedInfo/UI Database/UIDatabase.db"));
}

Contents contents(UIDatabase &database) {
    Contents result;
    database.performAndWaitThrowingError([&] {
        for (const orvex::EntityDescription &entity : UIDatabaseModel::shared()->entities()) {
            // The records mirrored from the stores; the view state is the window's own.
            const auto attributes = entity.attributes();
            if (std::none_of(attributes.cbegin(), attributes.cend(),
                             [](const auto &attribute) { return attribute.name == QStringLiteral("properties"); }))
                continue;
            for (const QVariantMap &dictionary : database.propertyDictionaries(entity.name(), nullptr, {}, 0))
                result[entity.name()][dictionary.value(s("identifier")).toString()] = dictionary;
        }
    });
    return result;
}

bool sameContents(const Contents &one, const Contents &other) {
    if (one.size() != other.size())
        return false;
    for (const auto &[entity, objects] : one) {
        const auto found = other.find(entity);
        if (found == other.end() || found->second.size() != objects.size())
            return false;
        for (const auto &[identifier, dictionary] : objects) {
            const auto match = found->second.find(identifier);
            if (match == found->second.end() || !platform::dictionariesEqual(match->second, dictionary))
                return false;
        }
    }
    return true;
}

std::string describe(const Contents &contents) {
    QString text;
    for (const auto &[entity, objects] : contents)
        text += entity + QStringLiteral(": %1 objects; ").arg(objects.size());
    return text.toStdString();
}

/// Serves the main queue and hands the revision manager's updates over at
/// once until the database satisfies `condition`, for at most a minute.
bool catchUp(const std::shared_ptr<LibraryManager> &manager, const std::function<bool(const Contents &)> &condition) {
    const auto revisions = manager->component<RevisionManager>();
    const auto database = manager->uiDatabase();
    const auto done = [&] { return condition(contents(*database)); };
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        revisions->processQueuedUpdates();
        platform::DispatchQueue::main()->runUntil(done, 100ms);
    }
    return done();
}

/// Moves what the log holds into the file itself, so that damage done to the
/// file is what SQLite reads; closing the last connection removes the log.
bool checkpoint(const QString &path) {
    sqlite3 *handle = nullptr;
    bool done = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    done = sqlite3_close(handle) == SQLITE_OK && done;
    return done && !QFileInfo::exists(path + QStringLiteral("-wal"));
}

/// The root page and page size of a table or index, read with SQLite itself.
std::pair<qint64, qint64> rootPage(const QString &path, const QString &name) {
    sqlite3 *handle = nullptr;
    std::pair<qint64, qint64> result{0, 0};
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = ?";
        if (sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray utf8 = name.toUtf8();
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                result = {sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1)};
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return result;
}

/// Overwrites the page at `offset` of the file, or from its start, with garbage.
bool overwrite(const QString &path, qint64 offset, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    return file.write(QByteArray(length, char(0xA5))) == length;
}

bool overwritePage(const QString &path, const QString &tableOrIndex) {
    const auto [page, pageSize] = rootPage(path, tableOrIndex);
    return page > 1 && pageSize > 0 && overwrite(path, (page - 1) * pageSize, pageSize);
}

/// Overwrites the table's first leaf page: a page in the middle of the file
/// that opening the database never reads (it reads the root and the last
/// leaf), only a read of the whole table does.
bool overwriteFirstLeafPage(const QString &path, const QString &table) {
    const auto [root, pageSize] = rootPage(path, table);
    QFile file(path);
    if (root <= 1 || pageSize <= 0 || !file.open(QIODevice::ReadOnly) || !file.seek((root - 1) * pageSize))
        return false;
    const QByteArray page = file.read(pageSize);
    file.close();
    // An interior table page (type 5) keeps its cell pointers after a
    // 12-byte header; each cell starts with its child's page number.
    if (page.size() != pageSize || page.at(0) != 5)
        return false;
    const auto byteAt = [&](qsizetype at) { return qint64(quint8(page.at(at))); };
    const qint64 cell = (byteAt(12) << 8) | byteAt(13);
    const qint64 child = (byteAt(cell) << 24) | (byteAt(cell + 1) << 16) | (byteAt(cell + 2) << 8) | byteAt(cell + 3);
    return child > 1 && overwrite(path, (child - 1) * pageSize, pageSize);
}

QStringList setAside(const QString &root) {
    return QDir(QFileInfo(databasePath(root)).absolutePath()).entryList({s("UIDatabase.db.damaged-*")}, QDir::Files);
}

class UIDatabaseRebuildTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const librarytests::ScratchDefaults scratchDefaults;
        folder = std::make_unique<testsupport::ScratchFolder>();
        pristine = folder->filePath(s("pristine"));
        ASSERT_TRUE(QDir().mkpath(pristine));
        {
            const auto manager = openLibrary(pristine);
            const auto down = tearingDown(manager);
            const auto database = manager->uiDatabase();
            database->performAndWaitThrowingError([&] {
                const auto upsert = [&](const QString &entity, const QString &identifier, QVariantMap properties) {
                    properties.insert(s("identifier"), identifier);
                    properties.insert(s("storeIdentifier"), s("P"));
                    database->upsert(entity, properties);
                };
                upsert(UIDatabaseModel::document, s("P"), {{s("title"), s("Project")}});
                for (int note = 0; note < 3; ++note) {
                    const QString section = QStringLiteral("N%1").arg(note);
                    upsert(UIDatabaseModel::section, section,
                           {{s("title"), QStringLiteral("Note %1").arg(note)}, {s("documentIdentifier"), s("P")}});
                    for (int number = 0; number < 20; ++number)
                        upsert(UIDatabaseModel::paragraph, QStringLiteral("%1-A%2").arg(section).arg(number),
                               // Long enough that the table takes several pages.
                               {{s("text"), QStringLiteral("paragraph %1 of note %2 ").arg(number).arg(note).repeated(40)},
                                {s("sectionIdentifier"), section}, {s("priority"), float(number)}});
                }
            });
            database->save(SaveContext());
        }
        // The reference: a library whose UI database never existed.
        const QString fresh = folder->filePath(s("fresh"));
        ASSERT_TRUE(testsupport::copiedFolder(pristine, fresh));
        ASSERT_TRUE(QDir(QDir(fresh).filePath(s("DerivedInfo"))).removeRecursively());
        const auto manager = openLibrary(fresh);
        const auto down = tearingDown(manager);
        // Every record written: the notes, and the device record the library
        // saved on its first start (which comes through another store).
        ASSERT_TRUE(catchUp(manager, [](const Contents &now) {
            const auto paragraphs = now.find(UIDatabaseModel::paragraph);
            return paragraphs != now.end() && paragraphs->second.size() == 60 && now.count(UIDatabaseModel::device) == 1;
        })) << describe(contents(*manager->uiDatabase()));
        fromStores = contents(*manager->uiDatabase());
    }

    static void TearDownTestSuite() { folder.reset(); }

    /// A copy of the library to damage.
    static QString copyOfLibrary(const char *name) {
        const QString root = folder->filePath(s(name));
        EXPECT_TRUE(testsupport::copiedFolder(pristine, root));
        EXPECT_TRUE(checkpoint(databasePath(root)));
        return root;
    }

    /// Opens the library and waits until its UI database equals one built
    /// from the stores.
    static void expectRebuilt(const QString &root) {
        const auto manager = openLibrary(root);
        const auto down = tearingDown(manager);
        ASSERT_TRUE(manager->uiDatabase());
        EXPECT_TRUE(catchUp(manager, [](const Contents &now) { return sameContents(now, fromStores); }))
            << "now " << describe(contents(*manager->uiDatabase())) << " from the stores " << describe(fromStores);
    }

    librarytests::ScratchDefaults defaults;
    static inline std::unique_ptr<testsupport::ScratchFolder> folder;
    static inline QString pristine;
    static inline Contents fromStores;
};

TEST_F(UIDatabaseRebuildTests, AnUndamagedFileIsKept) {
    ASSERT_EQ(fromStores.count(UIDatabaseModel::paragraph), 1u);
    EXPECT_EQ(fromStores.at(UIDatabaseModel::paragraph).size(), 60u);
    EXPECT_EQ(fromStores.at(UIDatabaseModel::section).size(), 3u);
    // Reopening an undamaged library changes nothing and sets nothing aside.
    const QString root = copyOfLibrary("undamaged");
    expectRebuilt(root);
    EXPECT_TRUE(setAside(root).isEmpty());
}

TEST_F(UIDatabaseRebuildTests, AMissingEmptyOrDamagedFileIsBuiltAgainFromTheStores) {
    const struct {
        const char *name;
        std::function<bool(const QString &path)> damage;
        bool setAside;   // a damaged file is kept for a look; a missing or empty one is simply replaced
    } cases[] = {
        {"deleted", [](const QString &path) { return QFile::remove(path); }, false},
        {"truncated to zero bytes", [](const QString &path) { return QFile::resize(path, 0); }, false},
        // SQLite then answers "file is not a database" at the first statement.
        {"garbage header", [](const QString &path) { return overwrite(path, 0, 100); }, true},
        // "database disk image is malformed" once the table is read.
        {"damaged paragraph table page", [](const QString &path) { return overwritePage(path, UIDatabaseModel::paragraph); },
         true},
        // Found only by the first read of every paragraph: the library still
        // opens on a whole database in the same start.
        {"damaged page in the middle of the paragraph table",
         [](const QString &path) { return overwriteFirstLeafPage(path, UIDatabaseModel::paragraph); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = copyOfLibrary(c.name);
        ASSERT_TRUE(c.damage(databasePath(root)));
        expectRebuilt(root);
        EXPECT_EQ(setAside(root).size(), c.setAside ? 1 : 0) << setAside(root).join(u' ').toStdString();
    }
}

// A start reads the whole file only when it changed since a whole read
// found it sound. Here the file is left as a start found it, and only then
// damaged in place, where no start reads unless it reads the whole file.
TEST_F(UIDatabaseRebuildTests, DamageDoneToAFileFoundSoundBeforeIsFoundAtTheNextStart) {
    const QString root = copyOfLibrary("damaged after a sound read");
    const QString path = databasePath(root);
    // Each start may leave its writes in the log; folded into the file,
    // the next start reads the whole file again and finds it sound.
    for (int start = 0; start < 2; ++start) {
        expectRebuilt(root);
        ASSERT_TRUE(checkpoint(path));
    }
    ASSERT_TRUE(overwriteFirstLeafPage(path, UIDatabaseModel::paragraph));
    expectRebuilt(root);
    EXPECT_EQ(setAside(root).size(), 1);
}

TEST_F(UIDatabaseRebuildTests, ALogLeftByADeletedFileIsNotTakenIntoTheNewOne) {
    const QString root = copyOfLibrary("stale log");
    const QString path = databasePath(root);
    // The log of the file as it was before it was deleted: the schema page
    // and the pages of a change, but not the rest of the file.
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE scratch (x); "
                           "DROP TABLE scratch; DELETE FROM Paragraph WHERE sectionIdentifier = 'N0'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::copy(path + s("-wal"), path + s(".kept-log")));   // closing would fold the log in
    sqlite3_close(handle);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + s(".kept-log"), path + s("-wal")));
    expectRebuilt(root);
}

TEST_F(UIDatabaseRebuildTests, DamageFoundWhileInUseSetsTheFileAsideAtTheNextStart) {
    const QString root = copyOfLibrary("damaged index");
    {
        const auto manager = openLibrary(root);
        const auto down = tearingDown(manager);
        const auto database = manager->uiDatabase();
        ASSERT_TRUE(database);
        // Damage after the start's check: an index is read only by the
        // queries that use it.
        ASSERT_TRUE(overwritePage(databasePath(root), UIDatabaseModel::paragraph + s("_sectionIdentifier")));
        const orvex::Predicate inNote = orvex::Predicate::withFormat(s("sectionIdentifier == %@"), {s("N1")});
        EXPECT_ANY_THROW(database->performAndWaitThrowingError(
            [&] { (void)database->propertyDictionaries(UIDatabaseModel::paragraph, &inNote, {}, 0); }));
    }
    EXPECT_TRUE(setAside(root).isEmpty());
    expectRebuilt(root);
    EXPECT_EQ(setAside(root).size(), 1);
    // Once rebuilt, the next start keeps the new file.
    expectRebuilt(root);
    EXPECT_EQ(setAside(root).size(), 1);
}

} // namespace
