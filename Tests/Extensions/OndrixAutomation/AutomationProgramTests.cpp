#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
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
