#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QFileInfo>
#include <initializer_list>
#include <sqlite3.h>
#include "Support/TestSupport.h"

namespace {

using testsupport::s;

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return true;
}

/// A home of its own: XDG folders, an app-group container and a recording
/// browser, so that nothing of the user's desktop takes part.
class ScratchDesktop {
public:
    ScratchDesktop() {
        environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
            environment.remove(s(name));
        const QString root = folder.path();
        environment.insert(s("HOME"), root + s("/home"));
        environment.insert(s("XDG_DATA_HOME"), root + s("/data"));
        environment.insert(s("XDG_CONFIG_HOME"), root + s("/config"));
        environment.insert(s("XDG_DATA_DIRS"), root + s("/system-data"));
        environment.insert(s("XDG_CONFIG_DIRS"), root + s("/system-config"));
        environment.insert(s("ONDRIX_GROUP_CONTAINERS_ROOT"), root + s("/containers"));
        environment.insert(s("BROWSER"), root + s("/browser.sh"));
        QDir().mkpath(root + s("/home"));
        QDir().mkpath(root + s("/system-data"));
        writeFile(root + s("/browser.sh"),
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (root + s("/opened.txt")).toUtf8() + "'\n", true);
    }

    QProcess::ExitStatus run(const QString &program, const QStringList &arguments, int *exitCode, QByteArray *output = nullptr,
                             QByteArray *errors = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(60000);
        *exitCode = process.exitCode();
        if (output)
            *output = process.readAllStandardOutput();
        if (errors)
            *errors = process.readAllStandardError();
        return process.exitStatus();
    }

    /// What the recording browser was asked to open, waiting for the
    /// detached opener up to ten seconds.
    QByteArray opened(int lines) {
        QElapsedTimer timer;
        timer.start();
        QByteArray text;
        while (timer.elapsed() < 10000) {
            text = readAll(folder.path() + s("/opened.txt"));
            if (text.count('\n') >= lines)
                break;
            QThread::msleep(50);
        }
        return text;
    }

    QTemporaryDir folder;
    QProcessEnvironment environment;
};

} // namespace

TEST(AutomationDesktopEntryTests, TheEntryIsValidAndHandlesTheThreeSchemes) {
    QProcess validate;
    validate.start(s("desktop-file-validate"), {s(ONDRIX_AUTOMATION_DESKTOP_FILE)});
    ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (desktop-file-utils) must be installed";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString()
                                      << validate.readAllStandardError().toStdString();
    const QByteArray text = readAll(s(ONDRIX_AUTOMATION_DESKTOP_FILE));
    EXPECT_TRUE(text.contains("Exec=OndrixAutomation %u"));
    EXPECT_TRUE(text.contains("MimeType=x-scheme-handler/ondrix;x-scheme-handler/ondrixdev;x-scheme-handler/ondrix-notes;"));
}

TEST(AutomationProgramTests, TheProgramAnswersWithItsExitCodeAndNeverOpensAForeignCallback) {
    ScratchDesktop desktop;
    const struct {
        QStringList arguments;
        int exitCode;
        const char *printed;   // on standard output, or on standard error for failures
    } cases[] = {
        {{s("--help")}, 0, "usage: OndrixAutomation URL"},
        {{}, 2, "usage: OndrixAutomation URL"},
        {{s("a"), s("b")}, 2, "usage: OndrixAutomation URL"},
        {{s("ONDRIX://x-callback-url/today")}, 1, "The scheme used is not for Ondrix"},
        {{s("ondrix://x-callback-url/open-note?title=none&x-error=https%3A%2F%2Fcaller.invalid%2Ferr")}, 1,
         "https://caller.invalid/err?reason=Target%20was%20not%20found"},
        {{s("ondrix://x-callback-url/today?x-success=file%3A%2F%2F%2Ftmp%2Fsteal")}, 1, "Refused to open a callback of scheme file"},
        {{s("ondrix://x-callback-url/today")}, 0, ""},
    };
    for (const auto &c : cases) {
        int exitCode = -1;
        QByteArray output;
        QByteArray errors;
        ASSERT_EQ(desktop.run(s(ONDRIX_AUTOMATION_PROGRAM), c.arguments, &exitCode, &output, &errors), QProcess::NormalExit);
        EXPECT_EQ(exitCode, c.exitCode) << c.arguments.join(u' ').toStdString() << "\n" << errors.toStdString();
        EXPECT_TRUE((output + errors).contains(c.printed)) << output.toStdString() << errors.toStdString();
    }
    // Only the one https error callback reached the opener.
    EXPECT_FALSE(desktop.opened(0).contains("file:"));
}

TEST(AutomationProgramTests, XdgOpenOfACreateNoteLinkStoresTheNoteAndReachesTheCallersBrowser) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "xdg-open hands scheme links to their handler only on a display: run under xvfb-run";
    ScratchDesktop desktop;
    const QString root = desktop.folder.path();
    // The entry as an installation puts it, with the program's full path.
    QByteArray entry = readAll(s(ONDRIX_AUTOMATION_DESKTOP_FILE));
    entry.replace("Exec=OndrixAutomation %u", "Exec=" + QByteArray(ONDRIX_AUTOMATION_PROGRAM) + " %u");
    ASSERT_TRUE(writeFile(root + s("/data/applications/ondrix-automation.desktop"), entry));
    int exitCode = -1;
    QByteArray errors;
    desktop.run(s("xdg-mime"), {s("default"), s("ondrix-automation.desktop"), s("x-scheme-handler/ondrix")}, &exitCode, nullptr,
                &errors);
    ASSERT_EQ(exitCode, 0) << "xdg-mime (xdg-utils) must be installed: " << errors.toStdString();

    desktop.run(s("xdg-open"), {s("ondrix://x-callback-url/create-project?title=Inbox&select=false")}, &exitCode, nullptr, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    desktop.run(s("xdg-open"),
                {s("ondrix://x-callback-url/create-note?project-title=Inbox&title=Groceries&text=milk%20and%20bread"
                   "&x-success=https%3A%2F%2Fcaller.invalid%2Fdone%3Ffrom%3Dtest")},
                &exitCode, nullptr, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QByteArray opened = desktop.opened(1);
    EXPECT_TRUE(opened.startsWith("https://caller.invalid/done?from=test&note=")) << opened.toStdString();

    // The note is in the library: a later automation finds it by its title.
    QByteArray output;
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM),
                {s("ondrix://x-callback-url/open-note?project-title=Inbox&title=Groceries&x-success=ondrix%3A%2F%2Fback")},
                &exitCode, &output, &errors);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_TRUE(output.contains("note-title=Groceries")) << output.toStdString();
    const QString noteIdentifier = QString::fromUtf8(opened.mid(opened.indexOf("note=") + 5).trimmed());
    EXPECT_TRUE(output.contains(("note=" + noteIdentifier).toUtf8())) << output.toStdString();
}

// A link naming an event ties its note to the event in the user's calendar
// folder: the program opens its library with the calendar manager, which
// finds the event on the day asked for.
TEST(AutomationProgramTests, AnEventTitleLinksTheNoteToTheEventInTheCalendar) {
    ScratchDesktop desktop;
    desktop.environment.insert(s("TZ"), s("Europe/Berlin"));
    const QString root = desktop.folder.path();
    const QString calendar = root + s("/data/ondrix/calendars/work");
    ASSERT_TRUE(writeFile(calendar + s("/displayname"), "Work"));
    const QByteArray event = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Program//EN\r\nBEGIN:VEVENT\r\n"
                             "UID:team-meeting\r\nDTSTAMP:20300101T000000Z\r\nSUMMARY:Team Meeting\r\n"
                             "DTSTART;TZID=Europe/Berlin:20300115T100000\r\nDTEND;TZID=Europe/Berlin:20300115T110000\r\n"
                             "END:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(writeFile(calendar + s("/team-meeting.ics"), event));
    // Access to events, granted in the program's defaults as the README says.
    ASSERT_TRUE(writeFile(root + s("/config/ondrix-defaults/OndrixAutomation.plist"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>calendarStoreEventAccess</key><integer>3</integer></dict></plist>\n"));

    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM), {s("ondrix://x-callback-url/create-project?title=Inbox&select=false")},
                &exitCode, &output, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM),
                {s("ondrix://x-callback-url/create-note?project-title=Inbox&title=Minutes&event-title=team%20meeting"
                   "&start-date=2030-01-15%2010:00&x-success=https%3A%2F%2Fcaller.invalid%2Fdone")},
                &exitCode, &output, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const qsizetype at = output.indexOf("note=");
    ASSERT_GE(at, 0) << output.toStdString();
    QByteArray note = output.mid(at + 5).trimmed();
    note.truncate(note.indexOf('&') < 0 ? note.size() : note.indexOf('&'));
    const QByteArray linked = readAll(calendar + s("/team-meeting.ics"));
    EXPECT_TRUE(linked.contains("ondrix://note/" + note)) << linked.toStdString() << errors.toStdString();
    EXPECT_TRUE(linked.contains("SUMMARY:Team Meeting")) << linked.toStdString();
}

namespace {

/// Runs SQL on a SQLite file of the library; the error text, empty on success.
std::string runSQL(const QString &path, const char *sql) {
    sqlite3 *database = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &database) != SQLITE_OK) {
        sqlite3_close(database);
        return "cannot open " + path.toStdString();
    }
    sqlite3_busy_timeout(database, 10000);
    char *message = nullptr;
    const int code = sqlite3_exec(database, sql, nullptr, nullptr, &message);
    std::string error = code == SQLITE_OK ? std::string() : std::string(message ? message : "error");
    sqlite3_free(message);
    sqlite3_close(database);
    return error;
}

/// The library's folder in the app-group container the program uses.
QString applicationRoot(const ScratchDesktop &desktop) {
    const QDir containers(desktop.folder.path() + s("/containers"));
    const QStringList groups = containers.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return groups.isEmpty() ? QString() : containers.filePath(groups.first() + s("/Release/Application"));
}

} // namespace

// A link that only writes opens what it writes: the calendar manager (its
// two cache files among the library's derived files) is left out unless the
// link ties a note to an event or shows something, and then it is there.
TEST(AutomationProgramTests, OnlyLinksThatLinkAnEventOrShowSomethingOpenTheCalendars) {
    ScratchDesktop desktop;
    desktop.environment.insert(s("TZ"), s("Europe/Berlin"));
    const QString root = desktop.folder.path();
    const QString calendar = root + s("/data/ondrix/calendars/work");
    ASSERT_TRUE(writeFile(calendar + s("/displayname"), "Work"));
    ASSERT_TRUE(writeFile(calendar + s("/standup.ics"),
                          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Program//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:standup\r\nDTSTAMP:20300101T000000Z\r\nSUMMARY:Standup\r\n"
                          "DTSTART;TZID=Europe/Berlin:20300116T090000\r\nDTEND;TZID=Europe/Berlin:20300116T091500\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n"));
    ASSERT_TRUE(writeFile(root + s("/config/ondrix-defaults/OndrixAutomation.plist"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>calendarStoreEventAccess</key><integer>3</integer></dict></plist>\n"));
    const struct {
        const char *link;
        bool opensCalendars;
    } cases[] = {
        {"ondrix://x-callback-url/create-project?title=Inbox&select=false", false},
        {"ondrix://x-callback-url/create-note?project-title=Inbox&select=false&title=Groceries&text=milk", false},
        {"ondrix://x-callback-url/append-to-note?title=Groceries&select=false&text=bread", false},
        {"ondrix://x-callback-url/create-note?project-title=Inbox&select=false&title=Notes&event-title=standup"
         "&start-date=2030-01-16%2009:00",
         true},
        {"ondrix://x-callback-url/create-note?project-title=Inbox&title=Shown", true},
    };
    for (const auto &c : cases) {
        const QString cache = applicationRoot(desktop) + s("/DerivedInfo/CachedInfo/CalendarEvents.db");
        QFile::remove(cache);
        int exitCode = -1;
        QByteArray errors;
        ASSERT_EQ(desktop.run(s(ONDRIX_AUTOMATION_PROGRAM), {s(c.link)}, &exitCode, nullptr, &errors), QProcess::NormalExit);
        ASSERT_EQ(exitCode, 0) << c.link << '\n' << errors.toStdString();
        EXPECT_EQ(QFileInfo::exists(applicationRoot(desktop) + s("/DerivedInfo/CachedInfo/CalendarEvents.db")),
                  c.opensCalendars)
            << c.link;
    }
    // The event link without a selection still reached the calendar.
    EXPECT_TRUE(readAll(calendar + s("/standup.ics")).contains("ondrix://note/")) << readAll(calendar + s("/standup.ics")).toStdString();
}

// Before: the note was made and only then was its callback refused; a
// caller that tried again made it twice, and on a machine without a library
// the refused link made one.
TEST(AutomationProgramTests, ARefusedLinkDoesNothingAndMakesNoLibrary) {
    ScratchDesktop desktop;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM),
                {s("ondrix://x-callback-url/create-project?title=Inbox&select=false&x-success=file%3A%2F%2F%2Ftmp%2Fsteal")},
                &exitCode, &output, &errors);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(errors.contains("Refused to open a callback of scheme file")) << errors.toStdString();
    EXPECT_TRUE(applicationRoot(desktop).isEmpty()) << "a library was made in " << applicationRoot(desktop).toStdString();

    // In a library that exists, the refused link makes no project either.
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM), {s("ondrix://x-callback-url/today")}, &exitCode, &output, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    ASSERT_TRUE(QFileInfo::exists(applicationRoot(desktop)));
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM),
                {s("ondrix://x-callback-url/create-project?title=Inbox&select=false&x-success=file%3A%2F%2F%2Ftmp%2Fsteal")},
                &exitCode, &output, &errors);
    EXPECT_EQ(exitCode, 1);
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM),
                {s("ondrix://x-callback-url/open-project?title=Inbox&x-error=https%3A%2F%2Fcaller.invalid%2Ferr")},
                &exitCode, &output, &errors);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(output.contains("reason=Target%20was%20not%20found")) << output.toStdString() << errors.toStdString();
}

// Before: a save that failed surfaced only when the library closed: the
// program said "The library could not be opened: Could not tear down …"
// and opened no x-error callback.
TEST(AutomationProgramTests, ASaveThatCannotBeWrittenOpensTheErrorCallbackWithItsReason) {
    ScratchDesktop desktop;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM), {s("ondrix://x-callback-url/create-project?title=Inbox&select=false")},
                &exitCode, &output, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QString database = applicationRoot(desktop) + s("/DerivedInfo/UI Database/UIDatabase.db");
    ASSERT_TRUE(QFileInfo::exists(database));

    // The stores take the note; the UI database refuses it.
    ASSERT_EQ(runSQL(database, "CREATE TRIGGER refuse BEFORE INSERT ON Section "
                               "BEGIN SELECT RAISE(ABORT, 'the disk refused the note'); END;"),
              "");
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM),
                {s("ondrix://x-callback-url/create-note?project-title=Inbox&title=Kept&select=false"
                   "&x-error=https%3A%2F%2Fcaller.invalid%2Ferr")},
                &exitCode, &output, &errors);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(output.startsWith("https://caller.invalid/err?reason=")) << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains("the%20disk%20refused%20the%20note")) << output.toStdString();
    EXPECT_FALSE(errors.contains("could not be opened")) << errors.toStdString();
    EXPECT_TRUE(desktop.opened(1).startsWith("https://caller.invalid/err?reason="));

    // The note reached the stores: once the database takes writes again, the
    // next program's catch-up brings it in, and links find it.
    ASSERT_EQ(runSQL(database, "DROP TRIGGER refuse;"), "");
    desktop.run(s(ONDRIX_AUTOMATION_PROGRAM),
                {s("ondrix://x-callback-url/open-note?project-title=Inbox&title=Kept&x-success=ondrix%3A%2F%2Fback")},
                &exitCode, &output, &errors);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_TRUE(output.contains("note-title=Kept")) << output.toStdString();
}

// A link that writes notes shows nothing, so the program must not pay for a
// display stack: the graphics library (and the X, GL and font libraries it
// brings) is neither linked nor loaded on the way, pictures and drawing being
// modules loaded only where something is drawn. The dynamic loader's own
// account lists every library the process loads, dlopen'ed ones included.
TEST(AutomationProgramTests, WritingNotesLoadsNoGraphicsLibrary) {
    ScratchDesktop desktop;
    desktop.environment.insert(s("LD_DEBUG"), s("files"));
    const QStringList links[] = {
        {s("ondrix://x-callback-url/create-project?title=Inbox&select=false")},
        {s("ondrix://x-callback-url/create-note?project-title=Inbox&title=Groceries&text=milk%20and%20bread")},
    };
    for (const QStringList &link : links) {
        int exitCode = -1;
        QByteArray errors;
        ASSERT_EQ(desktop.run(s(ONDRIX_AUTOMATION_PROGRAM), link, &exitCode, nullptr, &errors), QProcess::NormalExit);
        EXPECT_EQ(exitCode, 0) << link.join(u' ').toStdString();
        // The loader's account is there at all: the core library is listed.
        ASSERT_TRUE(errors.contains("libQt6Core.so")) << link.join(u' ').toStdString();
        for (const char *library : {"libQt6Gui.so", "libOndrixImages.so", "libOndrixNoteTextPainting.so", "libX11.so"})
            EXPECT_FALSE(errors.contains(library)) << library << " loaded for " << link.join(u' ').toStdString();
    }
}

namespace {

/// Runs a create-project and a create-note link with the loader's account
/// of the files it opens, and expects neither to have loaded any of
/// `libraries`.
void expectWritingLinksLoadNoneOf(std::initializer_list<const char *> libraries) {
    ScratchDesktop desktop;
    desktop.environment.insert(s("LD_DEBUG"), s("files"));
    const QStringList links[] = {
        {s("ondrix://x-callback-url/create-project?title=Inbox&select=false")},
        {s("ondrix://x-callback-url/create-note?project-title=Inbox&select=false&title=Groceries&text=milk")},
    };
    for (const QStringList &link : links) {
        int exitCode = -1;
        QByteArray errors;
        ASSERT_EQ(desktop.run(s(ONDRIX_AUTOMATION_PROGRAM), link, &exitCode, nullptr, &errors), QProcess::NormalExit);
        EXPECT_EQ(exitCode, 0) << link.join(u' ').toStdString();
        ASSERT_TRUE(errors.contains("libQt6Core.so")) << link.join(u' ').toStdString();
        for (const char *library : libraries)
            EXPECT_FALSE(errors.contains(library)) << library << " loaded for " << link.join(u' ').toStdString();
    }
}

} // namespace

// Before: every link loaded libzip and the cryptography library it brings
// (a millisecond and a half of each program's start) for archives that
// only imports and exports open; the archives now load it on first use.
TEST(AutomationProgramTests, WritingNotesLoadsNoArchiveLibrary) {
    expectWritingLinksLoadNoneOf({"libzip.so", "libcrypto.so", "libOndrixZip.so"});
}

// Before: every link loaded QtDBus and the bus client it brings (libdbus,
// libsystemd and its compression and cryptography libraries) for the
// cross-process notifications a link never posts nor observes; the centre
// now loads them when it is made.
TEST(AutomationProgramTests, WritingNotesLoadsNoSessionBusLibrary) {
    expectWritingLinksLoadNoneOf({"libQt6DBus.so", "libdbus-1.so", "libsystemd.so", "libOndrixSessionBus.so"});
}

// Before: every link loaded libxml2 and the compression library it brings
// for the readers of HTML, XML and ENEX that only imports open; the readers
// now load it on first use.
TEST(AutomationProgramTests, WritingNotesLoadsNoMarkupLibrary) {
    expectWritingLinksLoadNoneOf({"libxml2.so", "liblzma.so", "libOndrixXml.so"});
}

// Before: every link loaded libical with the store over the calendar folders,
// which only links that tie a note to an event or show something read (see
// AnEventTitleLinksTheNoteToTheEventInTheCalendar); the calendar manager now
// loads them when it first makes a store.
TEST(AutomationProgramTests, WritingNotesLoadsNoCalendarLibrary) {
    expectWritingLinksLoadNoneOf({"libical.so", "libOndrixVdirCalendarStore.so"});
}
