// Where the account's tokens are kept: the desktop keyring, else a file only
// the user may read. The keyring tests run in a child of their own, in a
// private session bus with a freshly unlocked keyring daemon, so they touch
// neither the user's keyring nor this process's bus.
#include "Platform/Dropbox/FallbackTokenStore.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>
#include "../ChildProcessSupport.h"
#include "Platform/Dropbox/FileTokenStore.h"
#include "Platform/Dropbox/SecretServiceTokenStore.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

// The pair most tests save and expect back. Parent and child run the same program, so both know
// it.
const DropboxTokens tokens{QStringLiteral("sl.access"), QStringLiteral("refresh-secret")};

// Gives the permission bits without the file type: a regular file's 0100600 becomes 0600. The mask
// keeps the set-id and sticky bits too, so a stray one would fail the comparison. stat follows
// links, and a failed stat is reported and gives 0.
mode_t modeOf(const QString &path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Keeps one pair in memory and ignores the key. Only isAvailable depends on `answers`; save
// succeeds even when it is false, so a fallback store that saved here without asking first would
// be caught.
class StubKeyring final : public DropboxTokenStore {
public:
    explicit StubKeyring(bool answers) : m_answers(answers) {}
    bool isAvailable() override { return m_answers; }
    std::optional<DropboxTokens> load(const QString &) override { return m_kept; }
    bool save(const QString &, const DropboxTokens &kept) override {
        m_kept = kept;
        return true;
    }
    void remove(const QString &) override { m_kept.reset(); }

private:
    bool m_answers;
    std::optional<DropboxTokens> m_kept;
};

/// Runs the child test `name` under a private session bus, with a keyring
/// daemon unlocked first when `withKeyring`, every home folder in `home`.
void runChild(const QString &name, bool withKeyring, const QString &home) {
    // The skip marks the calling test as skipped but returns only from this function, so callers
    // should do nothing after it. The daemon is looked for only when the child needs one.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        || (withKeyring && QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())) {
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs them)";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(testsupport::childRoleVariable), name);
    environment.insert(QStringLiteral("HOME"), home);
    // Each folder is made before the child starts and is open to its owner alone, as the XDG rules
    // demand of the runtime folder. With these and HOME replaced, the daemon keeps its files below
    // `home`.
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(variable);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    // Keeps whatever the child starts away from the user's X display.
    environment.remove(QStringLiteral("DISPLAY"));
    // The child tests carry the DISABLED_ prefix so that an ordinary run passes them by. The
    // filter picks one by its full name, and the script adds the flag that lets disabled tests
    // run.
    const QString test = QStringLiteral("--gtest_filter=DropboxTokenStoreTests.DISABLED_") + name;
    // With `sh -c`, the arguments after the script become $0 and $1, here this test program and
    // its filter. exec puts the test in the shell's place, so its exit code is the one seen below.
    // A daemon that can't be unlocked ends the script with 3. Without a keyring, the bus address
    // is pointed at a path that does not exist, which overrides the one dbus-run-session has set.
    const QString script = withKeyring
        ? QStringLiteral("printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3; "
                         "exec \"$0\" --gtest_also_run_disabled_tests \"$1\"")
        : QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus exec \"$0\" --gtest_also_run_disabled_tests \"$1\"");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("dbus-run-session"),
        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, QCoreApplication::applicationFilePath(), test});
    // Waits up to 60 seconds; a child that hangs fails the test here.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    // The exit code is not enough: a child whose test was skipped, or whose filter matched
    // nothing, also ends with 0. Only this line proves that one test ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace

TEST(DropboxTokenStoreTests, TheFileIsTheUsersAloneAndRefusedWhenOthersMayReadIt) {
    testsupport::ScratchFolder scratch;
    // Neither folder exists yet, so save has to make them, the inner one with mode 0700.
    const QString folder = scratch.filePath(QStringLiteral("DerivedInfo/Dropbox Service"));
    FileTokenStore store(folder);
    EXPECT_FALSE(store.load(QStringLiteral("key")));
    ASSERT_TRUE(store.save(QStringLiteral("key"), tokens));
    // A second key goes into the same file; it is there to show below what becomes of the other
    // entries.
    ASSERT_TRUE(store.save(QStringLiteral("other"), DropboxTokens{QStringLiteral("a2"), QString()}));
    EXPECT_EQ(modeOf(store.filePath()), mode_t(0600));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(store.load(QStringLiteral("key")), tokens);

    const struct {
        mode_t mode;
        bool used;
    } modes[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0620, false}, {0602, false}, {0644, false},
        {0666, false}};
    // The rule is that no bit for group or others may be set, write bits included: 0620 is refused
    // like 0640. Mode 0400 will do, since loading only needs to read.
    for (const auto &c : modes) {
        ASSERT_EQ(::chmod(QFile::encodeName(store.filePath()).constData(), c.mode), 0);
        EXPECT_EQ(store.load(QStringLiteral("key")).has_value(), c.used) << std::oct << c.mode;
    }
    // Saving over a file others could read replaces it (its old contents are
    // not trusted) with one only the user may read.
    ASSERT_TRUE(store.save(QStringLiteral("key"), tokens));
    EXPECT_EQ(modeOf(store.filePath()), mode_t(0600));
    EXPECT_EQ(store.load(QStringLiteral("key")), tokens);
    // The loop left the file at 0666, so save started afresh instead of merging, and the second
    // key is gone.
    EXPECT_FALSE(store.load(QStringLiteral("other")));

    store.remove(QStringLiteral("key"));
    EXPECT_FALSE(store.load(QStringLiteral("key")));
    // Removing the last key takes the file away too, not just its entry.
    EXPECT_FALSE(QFile::exists(store.filePath()));
}

TEST(DropboxTokenStoreTests, ALinkInPlaceOfTheFileIsNotFollowed) {
    testsupport::ScratchFolder scratch;
    FileTokenStore elsewhere(scratch.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(elsewhere.save(QStringLiteral("key"), tokens));
    FileTokenStore store(scratch.path());
    // The link leads to a file that was saved properly and holds the same key, so the link itself
    // is the only reason left to refuse it.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(), store.filePath()));
    EXPECT_FALSE(store.load(QStringLiteral("key")));
}

TEST(DropboxTokenStoreTests, TheFileIsUsedOnlyWhenNoKeyringAnswers) {
    testsupport::ScratchFolder scratch;
    // The stub is shared with the test, which can then look straight into it for what the fallback
    // store has saved.
    const auto answering = std::make_shared<StubKeyring>(true);
    FallbackTokenStore withKeyring(answering, scratch.path());
    ASSERT_TRUE(withKeyring.save(QStringLiteral("key"), tokens));
    EXPECT_TRUE(withKeyring.usesKeyring());
    EXPECT_EQ(answering->load(QStringLiteral("key")), tokens);
    EXPECT_FALSE(QFile::exists(scratch.filePath(FileTokenStore::fileName)));

    // The same stub type, now not answering. As it would accept a save, the failure on the next
    // line shows that it was not asked to.
    FallbackTokenStore silent(std::make_shared<StubKeyring>(false));
    EXPECT_FALSE(silent.save(QStringLiteral("key"), tokens));   // no folder named yet
    silent.setFileFolder(scratch.path());
    ASSERT_TRUE(silent.save(QStringLiteral("key"), tokens));
    EXPECT_FALSE(silent.usesKeyring());
    EXPECT_EQ(modeOf(scratch.filePath(FileTokenStore::fileName)), mode_t(0600));
    // A new store on the same folder finds the tokens, so they come from the file and not from the
    // first object's memory.
    EXPECT_EQ(FallbackTokenStore(std::make_shared<StubKeyring>(false), scratch.path()).load(QStringLiteral("key")), tokens);
}

TEST(DropboxTokenStoreTests, TokensGoToAnUnlockedKeyringProcess) {
    testsupport::ScratchFolder home;
    runChild(QStringLiteral("KeyringChild"), true, home.path());
}

TEST(DropboxTokenStoreTests, DISABLED_KeyringChild) {
    // Guards against a run by hand with disabled tests switched on, where the steps below would
    // write to the user's own keyring.
    if (!testsupport::isChild(QStringLiteral("KeyringChild"))) {
        GTEST_SKIP();
    }
    SecretServiceTokenStore keyring;
    ASSERT_TRUE(keyring.isAvailable());
    EXPECT_FALSE(keyring.load(QStringLiteral("key")));
    ASSERT_TRUE(keyring.save(QStringLiteral("key"), tokens));
    ASSERT_TRUE(keyring.save(QStringLiteral("other"), DropboxTokens{QStringLiteral("a2"), QStringLiteral("r2")}));
    EXPECT_EQ(keyring.load(QStringLiteral("key")), tokens);
    // Saving under a key already there replaces its entry; the load that follows must not find the
    // old access token.
    ASSERT_TRUE(keyring.save(QStringLiteral("key"), DropboxTokens{QStringLiteral("a3"), tokens.refreshToken}));
    EXPECT_EQ(keyring.load(QStringLiteral("key")), (DropboxTokens{QStringLiteral("a3"), tokens.refreshToken}));
    keyring.remove(QStringLiteral("key"));
    EXPECT_FALSE(keyring.load(QStringLiteral("key")));
    // Removal goes by key and leaves the other entry as it was.
    EXPECT_EQ(keyring.load(QStringLiteral("other")), (DropboxTokens{QStringLiteral("a2"), QStringLiteral("r2")}));

    // With a keyring there, nothing is written to the folder.
    testsupport::ScratchFolder folder;
    // With no keyring passed in, the store looks for the Secret Service itself, as the separate
    // store two checks below confirms by finding the tokens there.
    FallbackTokenStore store(nullptr, folder.path());
    ASSERT_TRUE(store.save(QStringLiteral("key"), tokens));
    EXPECT_TRUE(store.usesKeyring());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_EQ(SecretServiceTokenStore().load(QStringLiteral("key")), tokens);
}

TEST(DropboxTokenStoreTests, WithoutAKeyringTokensGoToTheFileProcess) {
    testsupport::ScratchFolder home;
    runChild(QStringLiteral("NoKeyringChild"), false, home.path());
}

TEST(DropboxTokenStoreTests, DISABLED_NoKeyringChild) {
    if (!testsupport::isChild(QStringLiteral("NoKeyringChild"))) {
        GTEST_SKIP();
    }
    // Makes sure of the setting first: if a keyring did answer, the file checks below would prove
    // nothing.
    EXPECT_FALSE(SecretServiceTokenStore().isAvailable());
    testsupport::ScratchFolder folder;
    FallbackTokenStore store(nullptr, folder.path());
    ASSERT_TRUE(store.save(QStringLiteral("key"), tokens));
    EXPECT_FALSE(store.usesKeyring());
    const QString file = folder.filePath(FileTokenStore::fileName);
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(FallbackTokenStore(nullptr, folder.path()).load(QStringLiteral("key")), tokens);
    // The file's mode rule holds through the fallback store as well: once others may read it, the
    // same load gives nothing.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    EXPECT_FALSE(FallbackTokenStore(nullptr, folder.path()).load(QStringLiteral("key")));
}
