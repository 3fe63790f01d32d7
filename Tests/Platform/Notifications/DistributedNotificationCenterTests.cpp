#include "Platform/Notifications/DistributedNotificationCenter.h"

#include "Platform/ChildProcessSupport.h"
#include "Support/TestSupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QUuid>

using platform::DistributedNotificationCenter;
using platform::Notification;
using platform::NotificationToken;
using testsupport::waitUntil;

namespace {

const QString childTest = QStringLiteral("DistributedNotificationCenterChild.DISABLED_*");
const QString prefixVariable = QStringLiteral("ONDRIX_TEST_NOTIFICATION_PREFIX");

// Names unique to one test run, so tests running in parallel on one bus never
// see each other's posts.
QString uniquePrefix() {
    return QStringLiteral("org.ondrix.tests.") + QUuid::createUuid().toString(QUuid::Id128);
}

#define REQUIRE_SESSION_BUS()                                                                                    \
    if (!DistributedNotificationCenter::defaultCenter().isConnected())                                          \
    GTEST_SKIP() << "No D-Bus session bus: run the tests under dbus-run-session (scripts/test does)"

struct Received {
    int count = 0;
    QVariant objectValue;
};

NotificationToken record(const QString &name, const std::optional<QString> &filter, Received &received) {
    return DistributedNotificationCenter::defaultCenter().addObserver(
        name, filter, [&received](const Notification &notification) {
            ++received.count;
            received.objectValue = notification.objectValue();
        });
}

} // namespace

TEST(DistributedNotificationCenterTests, PosterReceivesItsOwnPostOnTheMainThreadWithItsObject) {
    REQUIRE_SESSION_BUS();
    auto &center = DistributedNotificationCenter::defaultCenter();
    const QString name = uniquePrefix() + QStringLiteral(".saved");
    Received received;
    bool onMainThread = false;
    const NotificationToken token = record(name, std::nullopt, received);
    const NotificationToken threadToken = center.addObserver(name, std::nullopt, [&](const Notification &) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    std::thread([&] { center.post(name, QStringLiteral("Sharing")); }).join();
    ASSERT_TRUE(waitUntil([&] { return received.count == 1; }));
    EXPECT_EQ(received.objectValue, QVariant(QStringLiteral("Sharing")));
    EXPECT_TRUE(onMainThread);
    center.removeObserver(token);
    center.removeObserver(threadToken);
}

TEST(DistributedNotificationCenterTests, ObjectFilterAndMissingObject) {
    REQUIRE_SESSION_BUS();
    auto &center = DistributedNotificationCenter::defaultCenter();
    const QString name = uniquePrefix() + QStringLiteral(".changed");
    const QString end = name + QStringLiteral(".end");
    Received any;
    Received onlyA;
    Received emptyText;
    Received ended;
    const QList<NotificationToken> tokens = {
        record(name, std::nullopt, any),
        record(name, QStringLiteral("A"), onlyA),
        record(name, QString(), emptyText),
        record(end, std::nullopt, ended),
    };

    center.post(name, QStringLiteral("A"));
    center.post(name, QStringLiteral("B"));
    center.post(name);                 // no object at all
    center.post(name, QString());      // an empty text is an object
    center.post(end);                  // posts from one process arrive in order
    ASSERT_TRUE(waitUntil([&] { return ended.count == 1; }));

    EXPECT_EQ(any.count, 4);
    EXPECT_EQ(onlyA.count, 1);
    EXPECT_EQ(onlyA.objectValue, QVariant(QStringLiteral("A")));
    EXPECT_EQ(emptyText.count, 1);
    EXPECT_FALSE(ended.objectValue.isValid()) << "no object arrives as an invalid value";
    for (const auto &token : tokens)
        center.removeObserver(token);
}

TEST(DistributedNotificationCenterTests, RemovedObserverReceivesNothing) {
    REQUIRE_SESSION_BUS();
    auto &center = DistributedNotificationCenter::defaultCenter();
    const QString name = uniquePrefix() + QStringLiteral(".removed");
    Received removed;
    Received kept;
    const NotificationToken removedToken = record(name, std::nullopt, removed);
    const NotificationToken keptToken = record(name, std::nullopt, kept);
    center.removeObserver(removedToken);
    center.post(name);
    ASSERT_TRUE(waitUntil([&] { return kept.count == 1; }));
    EXPECT_EQ(removed.count, 0);
    center.removeObserver(keptToken);
}

TEST(DistributedNotificationCenterTests, ReachesAnotherProcessAndThePoster) {
    REQUIRE_SESSION_BUS();
    auto &center = DistributedNotificationCenter::defaultCenter();
    const QString prefix = uniquePrefix();
    Received ready;
    Received pong;
    Received ownPing;
    const QList<NotificationToken> tokens = {
        record(prefix + QStringLiteral(".ready"), std::nullopt, ready),
        record(prefix + QStringLiteral(".pong"), std::nullopt, pong),
        record(prefix + QStringLiteral(".ping"), std::nullopt, ownPing),
    };

    QProcess child;
    QProcessEnvironment extra;
    extra.insert(prefixVariable, prefix);
    testsupport::startChild(child, childTest, QStringLiteral("answer-pings"), extra);
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return ready.count > 0 || child.state() == QProcess::NotRunning; }));
    ASSERT_EQ(ready.count, 1) << child.readAll().toStdString();

    center.post(prefix + QStringLiteral(".ping"), QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return pong.count > 0 && ownPing.count > 0; })) << child.readAll().toStdString();
    EXPECT_EQ(pong.objectValue, QVariant(QStringLiteral("hello")));
    EXPECT_EQ(ownPing.objectValue, QVariant(QStringLiteral("hello")));

    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    for (const auto &token : tokens)
        center.removeObserver(token);
}

TEST(DistributedNotificationCenterTests, WithoutASessionBusPostingWarnsAndReturns) {
    QProcess child;
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/ondrix-no-bus"));
    extra.insert(QStringLiteral("DISPLAY"), QString());
    testsupport::startChild(child, childTest, QStringLiteral("post-without-bus"), extra);
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Cannot post the cross-process notification"))) << output.toStdString();
}

// The other process of the tests above: the test binary re-executed.

TEST(DistributedNotificationCenterChild, DISABLED_AnswersPings) {
    if (!testsupport::isChild(QStringLiteral("answer-pings")))
        GTEST_SKIP() << "runs only as the child of ReachesAnotherProcessAndThePoster";
    auto &center = DistributedNotificationCenter::defaultCenter();
    ASSERT_TRUE(center.isConnected());
    const QString prefix = qEnvironmentVariable(prefixVariable.toLatin1().constData());
    bool answered = false;
    center.addObserver(prefix + QStringLiteral(".ping"), std::nullopt, [&](const Notification &notification) {
        center.post(prefix + QStringLiteral(".pong"), notification.objectValue().toString());
        answered = true;
    });
    center.post(prefix + QStringLiteral(".ready"));
    EXPECT_TRUE(waitUntil([&] { return answered; }));
}

TEST(DistributedNotificationCenterChild, DISABLED_PostsWithoutABus) {
    if (!testsupport::isChild(QStringLiteral("post-without-bus")))
        GTEST_SKIP() << "runs only as the child of WithoutASessionBusPostingWarnsAndReturns";
    auto &center = DistributedNotificationCenter::defaultCenter();
    EXPECT_FALSE(center.isConnected());
    int calls = 0;
    const NotificationToken token =
        center.addObserver(QStringLiteral("org.ondrix.tests.nobus"), std::nullopt, [&](const Notification &) { ++calls; });
    center.post(QStringLiteral("org.ondrix.tests.nobus"), QStringLiteral("x"));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    center.removeObserver(token);
}
