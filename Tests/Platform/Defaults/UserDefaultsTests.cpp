/*
 * Exercises a key-value store that keeps each suite in a property-list file, from typed reads to
 * two processes writing at once. Most tests open handles on one file in a scratch folder, so a
 * value written through one handle can be read through another or straight from disk. Reads look
 * in the file first and then in registered defaults, which live in memory and are shared by the
 * process. Writes must keep what others stored in the meantime. The final pair of tests runs as
 * parent and child, which signal each other through the suite itself.
 */
#include "Platform/Defaults/UserDefaults.h"

#include "Platform/ChildProcessSupport.h"
#include "Platform/Core/Error.h"
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"
#include "Support/FileSizeLimit.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QSet>
#include <QUuid>
#include <cmath>
#include <thread>
#include <vector>

using platform::PropertyListFormat;
using platform::UserDefaults;

namespace {

// Names both the file and the app-group folder; the child process opens the suite by the same
// constant.
const QString suiteName = QStringLiteral("group.org.ondrix.tests");
const char *const containersVariable = "ONDRIX_GROUP_CONTAINERS_ROOT";
// Matches the test at the end of the file. GoogleTest leaves out tests with the DISABLED_ prefix
// unless asked to run them, so an ordinary run does not start the child's part.
const QString childTest = QStringLiteral("UserDefaultsChild.DISABLED_*");

// Registered defaults are shared by the whole process: keys unique per test.
QString uniqueKey(const char *name) {
    // Id128 gives 32 hex digits without braces or dashes, so the key stays plain text.
    return QString::fromLatin1(name) + QUuid::createUuid().toString(QUuid::Id128);
}

/// Points the app-group containers at a scratch folder for one test.
class ScopedContainersRoot : public testsupport::ScopedEnvironmentVariable {
public:
    explicit ScopedContainersRoot(const QString &root) : ScopedEnvironmentVariable(containersVariable, root) {}
};

class UserDefaultsTests : public ::testing::Test {
protected:
    // Each call makes a new handle on the same file, which lets a test tell what was stored from
    // what one handle remembers.
    [[nodiscard]] UserDefaults suite() const { return UserDefaults(suiteName, scratch.path()); }
    // Goes round the UserDefaults reads, so registered defaults do not show up here. Content that
    // is no dictionary comes out as an empty map.
    [[nodiscard]] QVariantMap fileContents() const {
        return platform::readPropertyListFile(suite().filePath()).toMap();
    }

    // GoogleTest builds a new fixture for each test, so no test finds a file left by another.
    testsupport::ScratchFolder scratch;
};

} // namespace

TEST_F(UserDefaultsTests, TypedReadsConvertAsThePlatformDoes) {
    // Reals lose their fraction towards zero, so -2.75 reads as -2. Words such as YES are true but
    // count as 0. The big text is 2^53 + 1, which a double cannot hold: the integer read must
    // parse the digits directly, while the double read ends on ...992. Data and arrays give no
    // text and read as false and 0.
    const struct {
        const char *label;
        QVariant stored;
        std::optional<QString> string;
        bool boolean;
        qint64 integer;
        double number;
    } cases[] = {
        {"true", true, QStringLiteral("1"), true, 1, 1},
        {"false", false, QStringLiteral("0"), false, 0, 0},
        {"integer", qint64(42), QStringLiteral("42"), true, 42, 42},
        {"zero", 0, QStringLiteral("0"), false, 0, 0},
        {"real", 2.75, QStringLiteral("2.75"), true, 2, 2.75},
        {"negative real", -2.75, QStringLiteral("-2.75"), true, -2, -2.75},
        {"whole real", 3.0, QStringLiteral("3"), true, 3, 3},
        {"YES", QStringLiteral("YES"), QStringLiteral("YES"), true, 0, 0},
        {"yes", QStringLiteral("yes"), QStringLiteral("yes"), true, 0, 0},
        {"true text", QStringLiteral("true"), QStringLiteral("true"), true, 0, 0},
        {"TRUE text", QStringLiteral("TRUE"), QStringLiteral("TRUE"), true, 0, 0},
        {"one text", QStringLiteral("1"), QStringLiteral("1"), true, 1, 1},
        {"numeric text", QStringLiteral(" 12.5 "), QStringLiteral(" 12.5 "), true, 12, 12.5},
        {"big integer text", QStringLiteral("9007199254740993"), QStringLiteral("9007199254740993"), true,
         9007199254740993LL, 9007199254740992.0},
        {"NO", QStringLiteral("NO"), QStringLiteral("NO"), false, 0, 0},
        {"other text", QStringLiteral("maybe"), QStringLiteral("maybe"), false, 0, 0},
        {"data", QByteArray("1"), std::nullopt, false, 0, 0},
        {"array", QVariantList{1}, std::nullopt, false, 0, 0},
    };
    UserDefaults defaults = suite();
    for (const auto &c : cases) {
        // Overwrites the one key each time, so a row also proves that nothing of the previous
        // row's type lingers.
        defaults.set(c.stored, QStringLiteral("key"));
        EXPECT_EQ(defaults.string(QStringLiteral("key")), c.string) << c.label;
        EXPECT_EQ(defaults.boolValue(QStringLiteral("key")), c.boolean) << c.label;
        EXPECT_EQ(defaults.integer(QStringLiteral("key")), c.integer) << c.label;
        EXPECT_EQ(defaults.doubleValue(QStringLiteral("key")), c.number) << c.label;
        // The expected number is narrowed in the same way as the result, so the exact comparison
        // holds.
        EXPECT_EQ(defaults.floatValue(QStringLiteral("key")), static_cast<float>(c.number)) << c.label;
    }
}

TEST_F(UserDefaultsTests, MissingKeysGiveEmptyResults) {
    const UserDefaults defaults = suite();
    // Unique, so that no default registered by another test can answer for it.
    const QString key = uniqueKey("missing");
    EXPECT_FALSE(defaults.object(key).isValid());
    EXPECT_EQ(defaults.string(key), std::nullopt);
    // The plain reads give false or 0, which a caller cannot tell from a stored false or 0. The
    // optional reads and object() do show that the key is missing.
    EXPECT_FALSE(defaults.boolValue(key));
    EXPECT_EQ(defaults.integer(key), 0);
    EXPECT_EQ(defaults.doubleValue(key), 0.0);
    EXPECT_EQ(defaults.url(key), std::nullopt);
    EXPECT_EQ(defaults.stringArray(key), std::nullopt);
    EXPECT_EQ(defaults.dictionary(key), std::nullopt);
    EXPECT_EQ(defaults.data(key), std::nullopt);
    EXPECT_EQ(defaults.array(key), std::nullopt);
}

TEST_F(UserDefaultsTests, UrlsAreStoredAsTextsAndReadFromPathsOrUrls) {
    UserDefaults defaults = suite();
    // Text with a scheme is taken as a URL and other text as a path, with the tilde expanded and
    // ".." resolved: /var/x/../y becomes /var/y. A number or an empty text gives no URL.
    const struct {
        const char *label;
        QVariant stored;
        std::optional<QUrl> expected;
    } cases[] = {
        {"file URL", QUrl::fromLocalFile(QStringLiteral("/tmp/notes")), QUrl::fromLocalFile(QStringLiteral("/tmp/notes"))},
        {"web URL", QUrl(QStringLiteral("https://example.org/a?b=c")), QUrl(QStringLiteral("https://example.org/a?b=c"))},
        {"path text", QStringLiteral("/var/x/../y"), QUrl::fromLocalFile(QStringLiteral("/var/y"))},
        {"home path", QStringLiteral("~/Documents"), QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Documents"))},
        {"URL text", QStringLiteral("ondrix://open/1"), QUrl(QStringLiteral("ondrix://open/1"))},
        {"number", 5, std::nullopt},
        {"empty text", QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        defaults.set(c.stored, QStringLiteral("url"));
        EXPECT_EQ(defaults.url(QStringLiteral("url")), c.expected) << c.label;
    }
    defaults.set(QUrl::fromLocalFile(QStringLiteral("/tmp/notes")), QStringLiteral("url"));
    // A file URL is stored as its bare path, without the scheme; the path rows above are what make
    // it readable as a URL again.
    EXPECT_EQ(fileContents().value(QStringLiteral("url")), QVariant(QStringLiteral("/tmp/notes")));
}

TEST_F(UserDefaultsTests, ContainerReadsTakeOnlyTheirKind) {
    UserDefaults defaults = suite();
    defaults.set(QStringList{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("texts"));
    defaults.set(QVariantList{QStringLiteral("a"), 1}, QStringLiteral("mixed"));
    defaults.set(QVariantMap{{QStringLiteral("k"), 1}}, QStringLiteral("map"));
    // The length is passed because the first byte is zero; without it QByteArray would stop there
    // and be empty.
    defaults.set(QByteArray("\x00\x01", 2), QStringLiteral("bytes"));

    EXPECT_EQ(defaults.stringArray(QStringLiteral("texts")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // One element that is no text makes the whole read fail; it is not skipped or converted. The
    // untyped array read below still returns both elements.
    EXPECT_EQ(defaults.stringArray(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(defaults.array(QStringLiteral("mixed"))->size(), 2);
    EXPECT_EQ(defaults.stringArray(QStringLiteral("map")), std::nullopt);
    EXPECT_EQ(defaults.dictionary(QStringLiteral("map"))->value(QStringLiteral("k")).toInt(), 1);
    EXPECT_EQ(defaults.dictionary(QStringLiteral("texts")), std::nullopt);
    EXPECT_EQ(defaults.data(QStringLiteral("bytes")), QByteArray("\x00\x01", 2));
    EXPECT_EQ(defaults.data(QStringLiteral("texts")), std::nullopt);
}

TEST_F(UserDefaultsTests, NothingOrNullRemovesAndUnstorableValuesAreRefused) {
    UserDefaults defaults = suite();
    defaults.set(1, QStringLiteral("a"));
    defaults.set(2, QStringLiteral("b"));
    defaults.set(3, QStringLiteral("c"));
    // An invalid QVariant and the platform's null value both count as removal.
    defaults.set(QVariant(), QStringLiteral("a"));
    defaults.set(platform::nullValue(), QStringLiteral("b"));
    // A refused value leaves the old one in place, so "c" must still be 3.
    defaults.set(QPoint(1, 2), QStringLiteral("c"));                        // no property-list form
    defaults.set(QVariantList{QPoint(1, 2)}, QStringLiteral("d"));          // nor inside an array
    // Comparing the whole map also proves that "a" and "b" are gone and that "d" was never
    // created.
    EXPECT_EQ(fileContents(), (QVariantMap{{QStringLiteral("c"), 3}}));
}

TEST_F(UserDefaultsTests, RegisteredDefaultsAreTheLastFallbackAndStayInMemory) {
    UserDefaults defaults = suite();
    const QString key = uniqueKey("registered");
    // Registrations are not undone at the end of the test, hence the unique key.
    UserDefaults::registerDefaults({{key, 5}});
    EXPECT_EQ(defaults.integer(key), 5);
    EXPECT_EQ(UserDefaults(suiteName, scratch.path()).integer(key), 5) << "every handle sees registrations";

    defaults.set(7, key);
    EXPECT_EQ(defaults.integer(key), 7);
    // Removal takes away the stored 7 and so uncovers the registered 5; it does not make the key
    // read as missing.
    defaults.removeObject(key);
    EXPECT_EQ(defaults.integer(key), 5);
    // The merged view includes registrations, while the file must never receive them.
    EXPECT_EQ(defaults.dictionaryRepresentation().value(key), QVariant(5));
    EXPECT_FALSE(fileContents().contains(key));
}

TEST_F(UserDefaultsTests, ReplacementByAnotherWriterIsSeenWithoutSynchronize) {
    UserDefaults defaults = suite();
    defaults.set(1, QStringLiteral("value"));
    // Makes the handle load the file before it is replaced, so a stale copy kept in memory would
    // show up in the next read.
    EXPECT_EQ(defaults.integer(QStringLiteral("value")), 1);
    // Another process replaces the file (same size, maybe the same time stamp).
    platform::writePropertyListFile(defaults.filePath(), QVariantMap{{QStringLiteral("value"), 2}},
                                    PropertyListFormat::binary);
    EXPECT_EQ(defaults.integer(QStringLiteral("value")), 2);
    QFile::remove(defaults.filePath());
    // A deleted file counts as an empty suite, even for a handle that has read values from it.
    EXPECT_FALSE(defaults.object(QStringLiteral("value")).isValid());
}

TEST_F(UserDefaultsTests, WritesMergeWithWhatAnotherWriterStored) {
    UserDefaults defaults = suite();
    defaults.set(1, QStringLiteral("mine"));
    // The handle last saw only "mine". If the next set wrote out that picture, "theirs" would be
    // lost, so it must read the file again first. The switch to XML also shows that the format on
    // disk may change between writes.
    platform::writePropertyListFile(defaults.filePath(),
                                    QVariantMap{{QStringLiteral("mine"), 1}, {QStringLiteral("theirs"), 2}},
                                    PropertyListFormat::xml);
    defaults.set(3, QStringLiteral("another"));
    EXPECT_EQ(fileContents(), (QVariantMap{{QStringLiteral("mine"), 1}, {QStringLiteral("theirs"), 2},
                                           {QStringLiteral("another"), 3}}));
}

TEST_F(UserDefaultsTests, UnreadableFileReadsAsEmptyAndIsKeptAsideWhenWritten) {
    UserDefaults defaults = suite();
    // Nothing has been written through the handle yet, so the test makes sure of the folder
    // itself.
    QDir().mkpath(scratch.path());
    {
        // The inner block closes the file, which flushes the text to disk before the handle reads
        // it.
        QFile file(defaults.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a property list");
    }
    EXPECT_FALSE(defaults.object(QStringLiteral("a")).isValid());
    // Reads hide the damage by returning nothing; synchronize() is where a caller learns of it.
    EXPECT_FALSE(defaults.synchronize());

    defaults.set(1, QStringLiteral("a"));
    EXPECT_EQ(fileContents(), (QVariantMap{{QStringLiteral("a"), 1}}));
    // The first write moves the bad file to this name and starts a new one, so its bytes can still
    // be recovered.
    QFile aside(defaults.filePath() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("not a property list"));
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTests, ReadModifyWriteOperations) {
    UserDefaults defaults = suite();
    // The result tells whether the entry was added: true for a new one, false when the list
    // already holds it.
    EXPECT_TRUE(defaults.appendToStringArrayIfMissing(QStringLiteral("list"), QStringLiteral("a")));
    EXPECT_TRUE(defaults.appendToStringArrayIfMissing(QStringLiteral("list"), QStringLiteral("b")));
    EXPECT_FALSE(defaults.appendToStringArrayIfMissing(QStringLiteral("list"), QStringLiteral("a")));
    EXPECT_EQ(defaults.stringArray(QStringLiteral("list")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    defaults.set(QStringLiteral("single"), QStringLiteral("notAList"));
    // A value that is no list is replaced by a list with the new entry; the old text is not kept
    // as an element.
    EXPECT_TRUE(defaults.appendToStringArrayIfMissing(QStringLiteral("notAList"), QStringLiteral("a")));
    EXPECT_EQ(defaults.stringArray(QStringLiteral("notAList")), QStringList({QStringLiteral("a")}));

    EXPECT_EQ(defaults.takeAndClear(QStringLiteral("list")).toStringList(),
              QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // The first call returned the list and removed it in one step, so a second finds nothing.
    EXPECT_FALSE(defaults.takeAndClear(QStringLiteral("list")).isValid());
    EXPECT_FALSE(fileContents().contains(QStringLiteral("list")));

    // A missing key arrives as an invalid QVariant, whose toLongLong() is 0, so the first call
    // gives 1 and the second 2.
    const auto increment = [](const QVariant &current) { return QVariant(current.toLongLong() + 1); };
    EXPECT_EQ(defaults.modifyAtomically(QStringLiteral("count"), increment), QVariant(qint64(1)));
    EXPECT_EQ(defaults.modifyAtomically(QStringLiteral("count"), increment), QVariant(qint64(2)));
    // Returning an invalid QVariant from the function removes the key.
    EXPECT_FALSE(defaults.modifyAtomically(QStringLiteral("count"), [](const QVariant &) { return QVariant(); }).isValid());
    EXPECT_FALSE(fileContents().contains(QStringLiteral("count")));
}

// If two threads both read 7 and both wrote 8, one increment would be lost. The total of 4 * 100 =
// 400 comes out only when reading, changing and writing form one step.
TEST_F(UserDefaultsTests, ConcurrentIncrementsFromManyThreadsLoseNothing) {
    constexpr int threadCount = 4;
    constexpr int incrementsPerThread = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([this] {
            // Each thread has its own handle, so the locking has to work between handles and not
            // just inside one.
            UserDefaults defaults = suite();
            for (int i = 0; i < incrementsPerThread; ++i) {
                defaults.modifyAtomically(QStringLiteral("count"),
                                          [](const QVariant &current) { return QVariant(current.toLongLong() + 1); });
            }
        });
    }
    // The threads use the fixture through the captured pointer, so they must end before the test
    // does and before the total is read.
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(suite().integer(QStringLiteral("count")), threadCount * incrementsPerThread);
}

TEST_F(UserDefaultsTests, SuiteNamesThatCannotNameAFileAreRefused) {
    // An empty name, the two directory names and names with a slash would point to no file or to
    // one outside the folder.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escape"),
                                QStringLiteral("a/b")}) {
        EXPECT_THROW(UserDefaults(name, scratch.path()), platform::Error) << name.toStdString();
        // Braces are needed here: with parentheses the statement would declare a new variable
        // called name instead of passing the name to the constructor.
        EXPECT_THROW(UserDefaults{name}, platform::Error) << name.toStdString();
    }
}

TEST_F(UserDefaultsTests, SuiteNamesTooLongForAFileNameAreRefused) {
    // The longest name made from the suite's is "<name>.plist.unreadable",
    // and a file name holds at most 255 bytes.
    const QString longest(255 - int(sizeof(".plist.unreadable") - 1), QLatin1Char('n'));
    // The suffix has 17 bytes, which leaves 238 for the name. That length must work for real, so a
    // value is stored and read back through a second handle.
    UserDefaults accepted(longest, scratch.path());
    accepted.set(42, QStringLiteral("answer"));
    EXPECT_EQ(UserDefaults(longest, scratch.path()).integer(QStringLiteral("answer")), 42);

    // The limit counts bytes, not characters. The last name has only 238 / 2 + 1 = 120 characters
    // but takes 240 bytes in UTF-8, two more than fit.
    for (const QString &name : {longest + QLatin1Char('n'), QString(300, QLatin1Char('n')),
                                QString(longest.size() / 2 + 1, QChar(0x00E9))}) {   // two bytes each
        EXPECT_THROW(UserDefaults(name, scratch.path()), platform::Error) << name.size();
        EXPECT_THROW(UserDefaults{name}, platform::Error) << name.size();
    }
}

TEST_F(UserDefaultsTests, WithTheDiskFullAWriteStoresNothingAndTheFileStaysAsItWas) {
    UserDefaults defaults = suite();
    defaults.set(QStringLiteral("kept"), QStringLiteral("a"));
    // Compares raw bytes, since a rewritten file with equal values could still differ. A file that
    // cannot be opened gives an empty array, which the assertion below catches.
    const auto bytes = [&] {
        QFile file(defaults.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    {
        // The limit of zero bytes lasts for this block, so the writes inside it cannot put any
        // content into a file.
        testsupport::FileSizeLimit full(0);
        defaults.set(QString(4096, QLatin1Char('x')), QStringLiteral("b"));
        // When the write fails, the result is the value that is still stored, not the one the
        // function asked for.
        EXPECT_EQ(defaults.modifyAtomically(QStringLiteral("a"), [](const QVariant &) { return QStringLiteral("changed"); }),
                  QVariant(QStringLiteral("kept")));
        // The handle must not go on showing a value that never reached the disk.
        EXPECT_FALSE(defaults.object(QStringLiteral("b")).isValid());
        EXPECT_EQ(defaults.string(QStringLiteral("a")), QStringLiteral("kept"));
    }
    EXPECT_EQ(bytes(), before);
    // An exact listing, so a half-written temporary file left in the folder would fail the test.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList({suiteName + QStringLiteral(".plist"),
                                                                         suiteName + QStringLiteral(".plist.lock")}));
    // With room again, a fresh handle reads the file and writes on.
    UserDefaults reopened = suite();
    EXPECT_EQ(reopened.string(QStringLiteral("a")), QStringLiteral("kept"));
    reopened.set(QStringLiteral("now"), QStringLiteral("b"));
    EXPECT_EQ(suite().string(QStringLiteral("b")), QStringLiteral("now"));
}

TEST_F(UserDefaultsTests, ProcessDefaultsLiveInTheConfigFolderUnderTheApplicationIdentifier) {
    // Set before standard() is called, so the test does not write into the user's real
    // configuration folder.
    const testsupport::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", scratch.path());
    UserDefaults::setApplicationIdentifier(QStringLiteral("org.ondrix.tests.app"));
    const QString expected = scratch.path() + QStringLiteral("/ondrix-defaults/org.ondrix.tests.app.plist");
    EXPECT_EQ(UserDefaults::standard().filePath(), expected);
    UserDefaults::standard().set(QStringLiteral("v"), QStringLiteral("k"));
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_TRUE(UserDefaults::standard().suiteName().isEmpty());

    // The identifier belongs to the whole process, so it is put back for later tests. An empty one
    // falls back to the name of the running executable.
    UserDefaults::setApplicationIdentifier(QString());
    EXPECT_EQ(UserDefaults::applicationIdentifier(),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST_F(UserDefaultsTests, SuiteLivesInItsAppGroupContainer) {
    // Set before the handle is made, because a suite opened without a folder is placed under the
    // root that this variable names.
    ScopedContainersRoot containers(scratch.path());
    UserDefaults defaults(suiteName);
    const QString expected =
        scratch.path() + QLatin1Char('/') + suiteName + QStringLiteral("/Library/Preferences/") + suiteName + QStringLiteral(".plist");
    EXPECT_EQ(QFileInfo(defaults.filePath()).absoluteFilePath(), expected);
    defaults.set(1, QStringLiteral("k"));
    // Reads from the path worked out by the test, which proves that the value landed there and not
    // merely that filePath() reports it.
    EXPECT_EQ(platform::readPropertyListFile(expected).toMap().value(QStringLiteral("k")), QVariant(1));
}

// ---- Two processes sharing one suite ----

namespace {

constexpr int appendsPerProcess = 1000;
constexpr int sharedEntries = 100;

// Appends this process's own entries and, interleaved, entries that both
// processes append: each must end up listed exactly once.
void appendEntries(UserDefaults &defaults, const QString &processName) {
    for (int index = 0; index < appendsPerProcess; ++index) {
        // The result is ignored, since for a shared entry either process may come first.
        defaults.appendToStringArrayIfMissing(QStringLiteral("stores"), processName + QString::number(index));
        // 1000 / 100 gives a step of 10, so the shared entries are numbered 0, 10, 20 and so on up
        // to 990, spread across the whole run.
        if (index % (appendsPerProcess / sharedEntries) == 0) {
            defaults.appendToStringArrayIfMissing(QStringLiteral("stores"),
                                                  QStringLiteral("shared") + QString::number(index));
        }
    }
}

} // namespace

TEST_F(UserDefaultsTests, TwoProcessesShareTheAppGroupSuiteAndLoseNoAppends) {
    ScopedContainersRoot containers(scratch.path());
    UserDefaults defaults(suiteName);
    // Written before the child starts, because the child looks for it as soon as it has opened the
    // suite.
    defaults.set(QStringLiteral("hello from parent"), QStringLiteral("parentSays"));

    QProcess child;
    QProcessEnvironment extra;
    // Hands the child the same root, without which its suite would be a different file.
    extra.insert(QString::fromLatin1(containersVariable), scratch.path());
    testsupport::startChild(child, childTest, QStringLiteral("share-defaults"), extra);
    ASSERT_TRUE(child.waitForStarted());
    // The child's first write, seen without synchronize().
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // Also stops when the child has ended, so an early failure does not use up the whole
        // waiting time. The assertion after it tells the two outcomes apart.
        return defaults.boolValue(QStringLiteral("childReady")) || child.state() == QProcess::NotRunning;
    })) << child.readAll().toStdString();
    ASSERT_TRUE(defaults.boolValue(QStringLiteral("childReady"))) << child.readAll().toStdString();

    // The child sets its ready mark before it appends, so both loops can run at the same time and
    // compete for the file.
    appendEntries(defaults, QStringLiteral("parent"));
    // The list is complete only when the child has finished, so nothing is counted before then.
    ASSERT_TRUE(testsupport::waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    const QString output = QString::fromUtf8(child.readAll());
    // Checked before the exit code, which means nothing if the child crashed.
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

    EXPECT_EQ(defaults.string(QStringLiteral("childSays")), QStringLiteral("hello from child"));
    const QStringList stores = defaults.stringArray(QStringLiteral("stores")).value_or(QStringList());
    // Two processes with 1000 entries of their own plus 100 shared ones make 2100. A higher count
    // points to a duplicate, a lower one to a lost append.
    EXPECT_EQ(stores.size(), 2 * appendsPerProcess + sharedEntries);
    const QSet<QString> unique(stores.cbegin(), stores.cend());
    EXPECT_EQ(unique.size(), stores.size()) << "an entry is listed twice";
    // Together with the size and the uniqueness above, finding all 2000 own entries leaves exactly
    // 100 places for the shared ones.
    for (int index = 0; index < appendsPerProcess; ++index) {
        EXPECT_TRUE(unique.contains(QStringLiteral("parent") + QString::number(index))) << index;
        EXPECT_TRUE(unique.contains(QStringLiteral("child") + QString::number(index))) << index;
    }
}

TEST(UserDefaultsChild, DISABLED_SharesTheSuite) {
    // Skips when someone runs disabled tests by hand, since there would be no parent and no shared
    // container.
    if (!testsupport::isChild(QStringLiteral("share-defaults")))
        GTEST_SKIP() << "runs only as the child of TwoProcessesShareTheAppGroupSuiteAndLoseNoAppends";
    UserDefaults defaults(suiteName);
    // A failed check here gives the child a non-zero exit code, which is how the parent learns of
    // it.
    EXPECT_EQ(defaults.string(QStringLiteral("parentSays")), QStringLiteral("hello from parent"));
    defaults.set(QStringLiteral("hello from child"), QStringLiteral("childSays"));
    // Must come before the appends: the parent waits for this mark, and setting it later would let
    // the two loops run one after the other.
    defaults.set(true, QStringLiteral("childReady"));
    appendEntries(defaults, QStringLiteral("child"));
}
