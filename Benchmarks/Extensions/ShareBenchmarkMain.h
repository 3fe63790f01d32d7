#pragma once
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "Platform/Resources/Bundle.h"

namespace ondrix::sharebenchmarks {

/// A session bus of its own for the run when none is set, as a desktop
/// session always has one. Without it each program started by a benchmark
/// would have libdbus launch a bus the first time the program asks for one
/// (the appearance code asks the desktop portal for the colour scheme),
/// which says nothing about the program's own start-up.
class SessionBusForRun {
public:
    SessionBusForRun() {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QByteArray address;
        while (!address.contains('\n') && m_daemon.waitForReadyRead(5000))
            address += m_daemon.readAllStandardOutput();
        if (address.contains('\n'))
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
    }
    ~SessionBusForRun() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    SessionBusForRun(const SessionBusForRun &) = delete;
    SessionBusForRun &operator=(const SessionBusForRun &) = delete;

private:
    QProcess m_daemon;
};

/// Runs the benchmarks of a share window program on a scratch app-group
/// container (which child programs inherit), so a run never touches the
/// user's library, with the window offscreen unless a platform is chosen.
inline int runShareWindowBenchmarks(int &argc, char **argv) {
    QTemporaryDir scratch;
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", scratch.filePath(QStringLiteral("groups")).toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    qputenv("ONDRIX_LOG_LEVEL", "error");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const SessionBusForRun sessionBus;
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

} // namespace ondrix::sharebenchmarks
