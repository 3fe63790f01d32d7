/*
 * Exercises a process-wide log whose lines are stored as a list under one preference key.
 * Appending goes through static calls, and retrieve reads the list back by the same key, so what a
 * test sees depends on the key and switches in force. The fixture therefore moves the log to a
 * test key first and resets everything afterwards. The last test runs without the fixture, because
 * it looks at the start values themselves.
 */
#include "LibraryManager/Preferences/PreferencesLog.h"

#include <QRegularExpression>
#include "LibraryManager/Preferences/Preferences.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"

using namespace ondrix;

namespace {

/// The log's settings belong to the process: each test restores them.
class PreferencesLogTests : public ::testing::Test {
protected:
    void SetUp() override {
        // The key in force has to be read before it is replaced, since TearDown takes it from
        // m_key to put it back.
        m_key = PreferencesLog::preferenceKey();
        PreferencesLog::setPreferenceKey(PreferenceKey(QStringLiteral("Log-test")));
    }
    void TearDown() override {
        // These three values are the ones the start-value test expects, so that test passes
        // whether it runs before or after the others in the same process.
        PreferencesLog::setIsActive(false);
        PreferencesLog::setIsVerbose(true);
        PreferencesLog::setSynchronizeAfterAppend(true);
        PreferencesLog::setPreferenceKey(*m_key);
    }

    librarytests::ScratchDefaults defaults;

private:
    std::optional<PreferenceKey> m_key;
};

} // namespace

TEST_F(PreferencesLogTests, AnInactiveLogNeitherEvaluatesNorWrites) {
    bool evaluated = false;
    // The callable form lets the log skip building the text: the flag stays false because an
    // inactive log never calls it.
    PreferencesLog::append([&] {
        evaluated = true;
        return QStringLiteral("never");
    });
    EXPECT_FALSE(evaluated);
    EXPECT_TRUE(PreferencesLog::retrieve().isEmpty());
    EXPECT_FALSE(platform::UserDefaults::standard().object(QStringLiteral("Log-test")).isValid());
}

TEST_F(PreferencesLogTests, LinesAccumulateWithTheirDateOldestFirst) {
    PreferencesLog::setIsActive(true);
    PreferencesLog::setIsVerbose(false);
    PreferencesLog::append(QStringLiteral("first"));
    // This line goes through another log type yet lands second in the same list, so both types
    // share one key.
    LifeCycleLog::append([] { return QStringLiteral("second"); });
    const QStringList lines = PreferencesLog::retrieve();
    ASSERT_EQ(lines.size(), 2);
    // The part after the tab is captured: a line such as "2024-01-31 09:05:00 +0000", a tab and
    // "first" yields "first".
    const QRegularExpression line(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\+0000\\t(.*)$"));
    EXPECT_EQ(line.match(lines[0]).captured(1), QStringLiteral("first"));
    EXPECT_EQ(line.match(lines[1]).captured(1), QStringLiteral("second"));
    EXPECT_EQ(LifeCycleLog::retrieve(), lines);
}

TEST_F(PreferencesLogTests, AValueOfAnotherKindIsReplacedByTheNewLine) {
    // A plain text sits where the list belongs. Reading treats it as an empty log, and appending
    // starts a new list, so the size below is 1 and the old text is gone.
    platform::UserDefaults::standard().set(QStringLiteral("not a list"), QStringLiteral("Log-test"));
    EXPECT_TRUE(PreferencesLog::retrieve().isEmpty());
    PreferencesLog::setIsActive(true);
    PreferencesLog::append(QStringLiteral("only"));
    ASSERT_EQ(PreferencesLog::retrieve().size(), 1);
    EXPECT_TRUE(PreferencesLog::retrieve().first().endsWith(QStringLiteral("\tonly")));
}

TEST_F(PreferencesLogTests, ClearingASharedLogLeavesTheOwnDefaults) {
    const PreferenceKey shared(QStringLiteral("Log-shared"), true);
    PreferencesLog::setPreferenceKey(shared);
    PreferencesLog::setIsActive(true);
    PreferencesLog::append(QStringLiteral("line"));
    // The same key text now has a value in both stores. Clearing removes only the suite's list,
    // after which retrieve falls back to the own one.
    platform::UserDefaults::standard().set(QVariant(QStringList{QStringLiteral("own")}), shared.key());
    EXPECT_TRUE(platform::UserDefaults(Preferences::sharedSuiteName()).object(shared.key()).isValid());
    PreferencesLog::clear();
    EXPECT_FALSE(platform::UserDefaults(Preferences::sharedSuiteName()).object(shared.key()).isValid());
    EXPECT_EQ(PreferencesLog::retrieve(), QStringList{QStringLiteral("own")});
}

TEST(PreferencesLogKeyTests, TheDefaultKeyIsAPrivateLogOfThisLaunch) {
    const PreferenceKey key = PreferencesLog::preferenceKey();
    EXPECT_TRUE(key.key().startsWith(QStringLiteral("Log-")));
    EXPECT_FALSE(key.isShared());
    EXPECT_EQ(PreferencesLog::preferenceKey(), key);
    EXPECT_FALSE(PreferencesLog::isActive());
    EXPECT_TRUE(PreferencesLog::isVerbose());
    EXPECT_TRUE(PreferencesLog::synchronizeAfterAppend());
}
