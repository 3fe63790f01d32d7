// A save whose writes fail part-way: the store keeps the whole previous note,
// the user is told, the request stays open, and a retry writes the whole new
// note. The failure is a real SQLite error, raised by a trigger in the
// project's store file at the chosen record.
#include <optional>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

namespace {

QString paragraphTexts(const Section &note) {
    QStringList texts;
    for (const Paragraph &each : note.paragraphs())
        texts.append(each.contentText().string());
    return texts.join(u'|');
}

/// Makes every write of a key matching `pattern` (SQLite GLOB) into the
/// project's store fail until the guard goes.
class FailingWrites {
public:
    FailingWrites(const QString &storeFolder, const QString &pattern)
        : m_database(storeFolder + QLatin1Char('/') + orvex::ChangeLogStore::databaseFileName()) {
        // Triggers take no parameters: the pattern goes in as an SQL text literal.
        QString literal = pattern;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        m_database.execute(QStringLiteral("CREATE TRIGGER injectedFailure BEFORE INSERT ON log WHEN "
                                          "(SELECT name FROM objects WHERE id = NEW.object) || "
                                          "(SELECT name FROM properties WHERE id = NEW.property) GLOB '") +
                           literal + QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    }
    ~FailingWrites() { m_database.execute(QStringLiteral("DROP TRIGGER IF EXISTS injectedFailure")); }
    FailingWrites(const FailingWrites &) = delete;
    FailingWrites &operator=(const FailingWrites &) = delete;

private:
    orvex::SQLiteDatabase m_database;
};

} // namespace

// The edit renames the note, removes the second paragraph and changes the
// first: the save writes the note, then the first paragraph, and marks the
// removed one deleted last.
TEST(ShareSaveFailureTests, AWriteFailingAtAnyRecordLeavesTheWholePreviousNote) {
    const struct {
        const char *name;
        const char *failingKeys;
    } cases[] = {
        {"the note, written first", "Section:N1:*"},
        {"the edited paragraph, in the middle", "Paragraph:p1:*"},
        {"the removed paragraph, marked last", "Paragraph:p2:markedDeleted"},
    };
    for (const auto &c : cases) {
        ShareHarness harness;
        QString storeFolder;
        harness.withApplicationLibrary([&](StoreManager &stores) {
            storeFolder = stores.store(QStringLiteral("P1"), false)->root()->toLocalFile();
        });
        harness.start({textItem(QStringLiteral("Shared words"))});
        harness.chooseSeededNote();
        harness.editTitle(QStringLiteral("Renamed"));
        harness.body->setIsFirstResponder(true);
        harness.body->changeSelection(platform::Range(10, 12));   // "\nSecond line"
        harness.body->deleteBackward();
        harness.body->changeSelection(platform::Range(5, 0));
        harness.body->insertText(QStringLiteral(" edited"));
        harness.body->runMainQueue();
        ASSERT_EQ(harness.bodyText(), QStringLiteral("First edited line")) << c.name;

        {
            FailingWrites failing(storeFolder, QString::fromLatin1(c.failingKeys));
            harness.alerts->answers = {0};
            harness.done();
            EXPECT_EQ(harness.alerts->shown.size(), 1) << c.name << ": the failure is shown";
            EXPECT_EQ(harness.context->completions(), 0) << c.name << ": the request stays open";
            EXPECT_EQ(harness.controller->state(), ShareViewController::State::dirty) << c.name;
            const std::optional<Section> stored = harness.storedNote();
            ASSERT_TRUE(stored) << c.name;
            EXPECT_EQ(stored->title(), QStringLiteral("Groceries")) << c.name;
            EXPECT_EQ(paragraphTexts(*stored), QStringLiteral("First line|Second line")) << c.name;
        }

        // The user tries again once the store can be written.
        harness.done();
        EXPECT_EQ(harness.context->completions(), 1) << c.name;
        harness.finish();
        const std::optional<Section> stored = harness.storedNote();
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(stored->title(), QStringLiteral("Renamed")) << c.name;
        EXPECT_EQ(paragraphTexts(*stored), QStringLiteral("First edited line")) << c.name;
    }
}

// The main application hears of a saved note once, with all its keys.
TEST(ShareSaveFailureTests, ASavedNoteIsAnnouncedOnce) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("Shared words"))});
    harness.chooseSeededNote();
    harness.editTitle(QStringLiteral("Renamed"));
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    harness.body->runMainQueue();
    QList<QStringList> announced;
    const platform::NotificationToken token = platform::NotificationCenter::defaultCenter().addObserver(
        orvex::ChangeLogStore::didChangeNotification(), nullptr, [&](const platform::Notification &notification) {
            announced.append(notification.userInfo().value(orvex::ChangeLogStore::changedKeysKey()).toStringList());
        });
    harness.done();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(harness.context->completions(), 1);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.first().contains(QStringLiteral("Section:N1:title")));
    EXPECT_GT(announced.first().size(), 2) << "the note and its new paragraph together";
}
