// Many programs on one library at once: eight workers each start
// automation programs one after another (a note per link, then an append to
// the seeded note), one link of one worker is killed with SIGKILL mid-way,
// and meanwhile this process, as the share window, appends a share to the
// seeded note. Every acknowledged note is then in the stores and in the UI
// database exactly once; the killed link lost at most its own note.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "ShareHarness.h"

using namespace ondrix;
using sharetests::ShareHarness;
using sharetests::textItem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool underSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool underSanitizer = true;
#else
constexpr bool underSanitizer = false;
#endif
#else
constexpr bool underSanitizer = false;
#endif

constexpr int workerCount = 8;
// 25 notes per worker; under the sanitizers a program's start costs several
// times as much, so 6 notes per worker (still 8 programs at once) keep the
// test at about 13 s on two cores instead of about a minute.
constexpr int notesPerWorker = underSanitizer ? 6 : 25;

QString percentEncoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

struct LinkRun {
    QString title;       // the note's title, or the appended text
    bool acknowledged;   // exit code 0
    bool killed;
    QString errors;
};

class Workers {
public:
    explicit Workers(QProcessEnvironment environment) : m_environment(std::move(environment)) {}

    /// Runs one link. With `killAfterOpening`, the program is killed with
    /// SIGKILL that many milliseconds after it reports its library open, so
    /// the kill lands inside its work however fast the machine is; a program
    /// that ended before that counts as a normal run.
    LinkRun run(const QString &url, const QString &title, std::optional<int> killAfterOpening = std::nullopt) {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(ONDRIX_AUTOMATION_PROGRAM), {url});
        if (!process.waitForStarted(30000))
            return {title, false, false, QStringLiteral("did not start")};
        bool killed = false;
        QByteArray errors;
        if (killAfterOpening) {
            while (process.state() == QProcess::Running && !errors.contains("Library manager initialised")) {
                process.waitForReadyRead(100);
                errors += process.readAllStandardError();
            }
            if (!process.waitForFinished(*killAfterOpening)) {
                ::kill(pid_t(process.processId()), SIGKILL);
                killed = true;
            }
        }
        process.waitForFinished(120000);
        errors += process.readAllStandardError();
        const bool acknowledged =
            !killed && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        return {title, acknowledged, killed, QString::fromUtf8(errors)};
    }

private:
    QProcessEnvironment m_environment;
};

QString createNoteURL(const QString &title) {
    return QStringLiteral("ondrix://x-callback-url/create-note?project-title=Project&select=false&title=") +
           percentEncoded(title) + QStringLiteral("&text=") + percentEncoded(QStringLiteral("Body of ") + title);
}

QString appendURL(const QString &text) {
    return QStringLiteral("ondrix://x-callback-url/append-to-note?project-title=Project&title=Groceries&select=false&text=") +
           percentEncoded(text);
}

/// Column values of the UI database's rows, read with SQL.
QStringList uiDatabaseColumn(const QString &path, const QString &sql) {
    orvex::SQLiteDatabase database(path);
    orvex::SQLiteStatement statement = database.prepare(sql);
    QStringList values;
    while (statement.step())
        values.append(statement.text(0));
    return values;
}

} // namespace

TEST(ShareWithAutomationProgramsTests, EightProgramsAndTheShareWindowOnOneLibraryLoseNothing) {
    ShareHarness harness;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString containers = harness.root() + QStringLiteral("/containers");
    environment.insert(QStringLiteral("ONDRIX_GROUP_CONTAINERS_ROOT"), containers);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), harness.root() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), harness.root() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("HOME"), harness.root() + QStringLiteral("/home"));
    Workers workers(environment);

    // The programs find the library in their app-group container: the one
    // a first run makes is pointed at the harness's library.
    ASSERT_TRUE(workers.run(QStringLiteral("ondrix://x-callback-url/today"), QString()).acknowledged);
    const QStringList groups = QDir(containers).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(groups.size(), 1);
    ASSERT_TRUE(QDir(containers + u'/' + groups.first()).removeRecursively());
    ASSERT_TRUE(QFile::link(harness.root() + QStringLiteral("/groups"), containers + u'/' + groups.first()));
    // The library has its UI database before the rush, as on a used machine.
    ASSERT_TRUE(workers.run(QStringLiteral("ondrix://x-callback-url/today"), QString()).acknowledged);

    std::mutex mutex;
    QList<LinkRun> notes;
    QList<LinkRun> appends;
    std::atomic<int> finishedWorkers{0};
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workerCount; ++worker) {
        threads.emplace_back([&, worker] {
            bool killedOne = false;
            for (int index = 0; index < notesPerWorker; ++index) {
                const QString title = QStringLiteral("W%1 note %2").arg(worker).arg(index);
                // Worker 0's middle link is killed while it runs: shortly
                // after it opened the library, or, should a link end first,
                // the next one as soon as it has.
                std::optional<int> kill;
                if (worker == 0 && index >= notesPerWorker / 2 && !killedOne)
                    kill = index == notesPerWorker / 2 ? 30 : 0;
                const LinkRun run = workers.run(createNoteURL(title), title, kill);
                killedOne = killedOne || run.killed;
                std::lock_guard lock(mutex);
                notes.append(run);
            }
            const QString text = QStringLiteral("appended by W%1").arg(worker);
            const LinkRun run = workers.run(appendURL(text), text);
            std::lock_guard lock(mutex);
            appends.append(run);
            ++finishedWorkers;
        });
    }

    // The share window, meanwhile, appends to the seeded note.
    QThread::msleep(underSanitizer ? 1500 : 300);
    harness.start({textItem(QStringLiteral("Shared words"))});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    harness.done();
    EXPECT_EQ(harness.context->completions(), 1);
    EXPECT_TRUE(harness.alerts->shown.isEmpty());
    harness.finish();

    for (std::thread &thread : threads)
        thread.join();
    ASSERT_EQ(finishedWorkers.load(), workerCount);

    int killed = 0;
    for (const LinkRun &run : std::as_const(notes) + appends) {
        if (run.killed)
            ++killed;
        else
            EXPECT_TRUE(run.acknowledged) << run.title.toStdString() << ": " << run.errors.toStdString();
    }
    EXPECT_EQ(killed, 1);

    // The stores: every acknowledged note once, every append in the note.
    QStringList storedTitles;
    QStringList noteTexts;
    harness.withApplicationLibrary([&](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        ASSERT_TRUE(store);
        for (const Section &section : store->fetchSections())
            storedTitles.append(section.title());
        const std::optional<Section> groceries = store->fetchSection(QStringLiteral("N1"));
        ASSERT_TRUE(groceries);
        for (const Paragraph &paragraph : store->fetchParagraphs(*groceries))
            noteTexts.append(paragraph.contentText().string());
        store->tearDownNow();
    });
    QString killedTitle;
    for (const LinkRun &run : std::as_const(notes)) {
        if (run.killed)
            killedTitle = run.title;
        else
            EXPECT_EQ(storedTitles.count(run.title), 1) << run.title.toStdString();
    }
    EXPECT_LE(storedTitles.count(killedTitle), 1);
    for (const LinkRun &run : std::as_const(appends))
        EXPECT_EQ(noteTexts.filter(run.title).size(), 1) << run.title.toStdString() << " in " << noteTexts.join(u'|').toStdString();
    EXPECT_EQ(noteTexts.filter(QStringLiteral("Shared words")).size(), 1) << noteTexts.join(u'|').toStdString();
    EXPECT_TRUE(noteTexts.contains(QStringLiteral("First line")));

    // The UI database, after the next program opened the library (its
    // catch-up brings the share window's change and whatever the killed
    // program left in the store only): the same notes, each once.
    ASSERT_TRUE(workers.run(QStringLiteral("ondrix://x-callback-url/today"), QString()).acknowledged);
    const QString database = harness.applicationPath() + QStringLiteral("/DerivedInfo/UI Database/UIDatabase.db");
    const QStringList titles = uiDatabaseColumn(database, QStringLiteral("SELECT title FROM Section WHERE storeIdentifier = 'P1'"));
    for (const QString &title : std::as_const(storedTitles))
        EXPECT_EQ(titles.count(title), 1) << title.toStdString();
    EXPECT_EQ(titles.size(), storedTitles.size());
    EXPECT_TRUE(uiDatabaseColumn(database, QStringLiteral("SELECT identifier FROM Section GROUP BY identifier HAVING count(*) > 1"))
                    .isEmpty());
    EXPECT_TRUE(uiDatabaseColumn(database, QStringLiteral("SELECT identifier FROM Paragraph GROUP BY identifier HAVING count(*) > 1"))
                    .isEmpty());
    const QStringList groceryParagraphs =
        uiDatabaseColumn(database, QStringLiteral("SELECT identifier FROM Paragraph WHERE sectionIdentifier = 'N1'"));
    EXPECT_EQ(groceryParagraphs.size(), noteTexts.size());
}
