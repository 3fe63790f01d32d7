#pragma once
// Helpers for tests that need a second process: the test binary re-executes
// itself running one disabled "child" test, which reads its role and its
// arguments from the environment.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <functional>

namespace testsupport {

/// The variable that tells a re-executed test binary which child role to play.
inline constexpr const char *childRoleVariable = "ONDRIX_TEST_CHILD_ROLE";

/// True in a re-executed child playing `role`.
inline bool isChild(const QString &role) {
    return qEnvironmentVariable(childRoleVariable) == role;
}

/// Starts this test binary running only `childTest` (a "Suite.DISABLED_Name"
/// test), with `role` and the given extra variables in its environment.
inline void startChild(QProcess &process, const QString &childTest, const QString &role,
                       const QProcessEnvironment &extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childRoleVariable), role);
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + childTest});
}

/// Processes events until `condition` holds. The limit only keeps a broken
/// test from hanging; nothing is measured.
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!condition())
            QThread::msleep(2);
    }
    return true;
}

} // namespace testsupport
