#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

const char uiDatabaseModelIndex[] = "Section_storeIdentifier_priority";

/// Runs `sql` on the file with SQLite alone; the first column of the first
/// row as text ("" when there is none), or "error".
std::string uiDatabaseModelQuery(const QString &path, const char *sql) {
    sqlite3 *handle = nullptr;
    std::string result = "error";
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_ROW) {
                const unsigned char *text = sqlite3_column_text(statement, 0);
                result = text ? reinterpret_cast<const char *>(text) : "";
            } else if (step == SQLITE_DONE) {
                result.clear();
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return result;
}

} // namespace

// A file made by a build without the index on (storeIdentifier, priority)
// gets it when it is opened, and keeps its model version, so that such a
// build still opens the file afterwards.
TEST(UIDatabaseModelTests, AnOlderFileGetsTheIndexOfNotesByProjectAndPriorityAndKeepsItsVersion) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("UIDatabase.db"));
    { orvex::PersistentStore made(UIDatabaseModel::shared(), path); }
    const std::string lookUp = std::string("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '") +
                               uiDatabaseModelIndex + "'";
    ASSERT_NE(uiDatabaseModelQuery(path, lookUp.c_str()), "");
    ASSERT_EQ(uiDatabaseModelQuery(path, (std::string("DROP INDEX ") + uiDatabaseModelIndex).c_str()), "");
    ASSERT_EQ(uiDatabaseModelQuery(path, lookUp.c_str()), "");

    { orvex::PersistentStore reopened(UIDatabaseModel::shared(), path); }
    const std::string made = uiDatabaseModelQuery(path, lookUp.c_str());
    EXPECT_NE(made.find("\"storeIdentifier\", \"priority\""), std::string::npos) << made;
    EXPECT_EQ(uiDatabaseModelQuery(path, "PRAGMA user_version"), std::to_string(UIDatabaseModel::version));

    // Opening it again finds the index there and changes nothing.
    const std::string schema = uiDatabaseModelQuery(path, "PRAGMA schema_version");
    { orvex::PersistentStore again(UIDatabaseModel::shared(), path); }
    EXPECT_EQ(uiDatabaseModelQuery(path, "PRAGMA schema_version"), schema);
}
