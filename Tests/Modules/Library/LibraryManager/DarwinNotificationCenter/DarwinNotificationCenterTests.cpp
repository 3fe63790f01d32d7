/*
 * Sends notifications through the shared DarwinNotificationCenter over a real session bus, both
 * within this process and from a re-executed copy of the test binary, and checks who is called,
 * how often and with which object. An object given to a post is kept in the shared preferences
 * under the notification's name and read back on arrival, so each test first points the
 * preferences at a scratch folder. Listeners record what reaches them. Where a test must show that
 * something did not arrive, it posts a marker afterwards and waits for that. The centre outlives
 * each test, so observers are removed at the end.
 */
#include "LibraryManager/DarwinNotificationCenter/DarwinNotificationCenter.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QUuid>
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Platform/ChildProcessSupport.h"
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Values/Value.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestSupport.h"

using ondrix::DarwinNotificationCenter;
using ondrix::PreferenceKey;
using ondrix::Preferences;
using platform::DistributedNotificationCenter;
using platform::Notification;
using testsupport::waitUntil;

namespace {

// GoogleTest leaves out tests whose name begins with DISABLED_ in an ordinary run, so the child's
// test runs only when it is asked for.
const QString childTest = QStringLiteral("DarwinNotificationCenterChild.DISABLED_*");
const char *const prefixVariable = "ONDRIX_TEST_DARWIN_PREFIX";
const char *const suiteVariable = "ONDRIX_TEST_DARWIN_SUITE";
// Test binaries may point the containers elsewhere while they start, so the
// child is told where the parent's are.
const char *const containersVariable = "ONDRIX_TEST_DARWIN_CONTAINERS";

// Names unique to one test, so tests running side by side on one bus never
// see each other's posts.
QString uniqueName(const QString &prefix = QStringLiteral("org.ondrix.tests.darwin.")) {
    // The Id128 form is 32 hexadecimal digits without braces or dashes, so the result can be
    // extended with parts such as ".marker".
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper and the test would go on. It comes first in a test, before anything
// is registered.
#define REQUIRE_SESSION_BUS()                                                                                    \
    if (!DistributedNotificationCenter::defaultCenter().isConnected())                                          \
    GTEST_SKIP() << "No D-Bus session bus: run the tests under dbus-run-session"

using ScopedVariable = testsupport::ScopedEnvironmentVariable;

/// The shared suite and the process's own defaults in a scratch folder, and a
/// suite of the test's own; children started meanwhile inherit all of it.
class ScratchPreferences {
public:
    // The previous suite name is read in the initialiser list, before the body replaces it; read
    // any later, the destructor would restore the test's own suite.
    ScratchPreferences()
        : m_containers("ONDRIX_GROUP_CONTAINERS_ROOT", m_folder.filePath(QStringLiteral("groups"))),
          m_config("XDG_CONFIG_HOME", m_folder.filePath(QStringLiteral("config"))),
          m_suite(uniqueName(QStringLiteral("group.org.ondrix.tests."))),
          m_suiteVariable(suiteVariable, m_suite),
          m_containersVariable(containersVariable, m_folder.filePath(QStringLiteral("groups"))),
          m_previousSuite(Preferences::sharedSuiteName()) {
        Preferences::setSharedSuiteName(m_suite);
    }
    // The body runs before the members are destroyed, so the suite name is put back while the
    // variables and the folder still exist.
    ~ScratchPreferences() { Preferences::setSharedSuiteName(m_previousSuite); }

private:
    // Members are initialised in the order declared here, not in the order of the initialiser
    // list. The folder must come first because the variables take paths from it, and the suite
    // must precede the variable that carries its name. Destruction runs the other way, so the
    // folder goes after the variables.
    testsupport::ScratchFolder m_folder;
    ScopedVariable m_containers;
    ScopedVariable m_config;
    QString m_suite;
    ScopedVariable m_suiteVariable;
    ScopedVariable m_containersVariable;
    QString m_previousSuite;
};

/// An observer object; its method is called on the main thread.
class Listener {
public:
    virtual ~Listener() = default;
    void received(const Notification &notification) {
        // Both lists grow by one per call, so the same index in each belongs to the same delivery.
        names.append(notification.name());
        objects.append(notification.objectValue());
    }
    QStringList names;
    QVariantList objects;
};

} // namespace

TEST(DarwinNotificationCenterTests, PostFromAnotherProcessArrivesWithTheStoredObject) {
    REQUIRE_SESSION_BUS();
    ScratchPreferences preferences;
    auto &center = DarwinNotificationCenter::shared();
    const QString prefix = uniqueName();
    // The variable has to be set before the child starts, since a running process does not see
    // later changes to its parent's environment.
    const ScopedVariable prefixForChild(prefixVariable, prefix);
    const QString withObject = prefix + QStringLiteral(".withObject");
    const QString neverStored = prefix + QStringLiteral(".neverStored");
    auto listener = std::make_shared<Listener>();
    // Both names are observed before the child is started, so none of its posts can come too
    // early.
    center.addObserver(listener, &Listener::received, withObject);
    center.addObserver(listener, &Listener::received, neverStored);

    // The child posts `withObject` with a dictionary, then without object,
    // then `neverStored` without object, and waits for its own last post.
    QProcess child;
    testsupport::startChild(child, childTest, QStringLiteral("post"));
    ASSERT_TRUE(child.waitForStarted());
    // This wait also ends when the child has exited, so a child that fails early does not hold it
    // up. The next one still insists on three deliveries, which may arrive after the exit, and
    // shows the child's output if they do not.
    ASSERT_TRUE(waitUntil([&] { return listener->names.size() == 3 || child.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(waitUntil([&] { return listener->names.size() == 3; })) << child.readAll().toStdString();
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    // The child builds the same dictionary in DISABLED_Posts; the two have to be changed together.
    const QVariantMap stored{{QStringLiteral("stores"), QStringList{QStringLiteral("General")}},
                             {QStringLiteral("count"), qint64(2)}};
    EXPECT_EQ(listener->names, (QStringList{withObject, withObject, neverStored}));
    EXPECT_TRUE(platform::valuesEqual(listener->objects.value(0), stored));
    EXPECT_TRUE(platform::valuesEqual(listener->objects.value(1), stored)) << "a post without object delivers the stored one";
    // Nothing was ever stored under this name, so the listener gets an invalid QVariant and not
    // the object of the other name.
    EXPECT_FALSE(listener->objects.value(2).isValid());
    EXPECT_TRUE(platform::valuesEqual(Preferences::value(PreferenceKey(withObject, true)), stored))
        << "the object stays stored";

    // The centre is shared by the whole process, so a registration left behind would still be
    // there in later tests.
    center.removeObserver(listener, withObject);
    center.removeObserver(listener, neverStored);
}

TEST(DarwinNotificationCenterTests, SameObserverAndNameTwiceIsCalledOncePerPost) {
    REQUIRE_SESSION_BUS();
    ScratchPreferences preferences;
    auto &center = DarwinNotificationCenter::shared();
    const QString name = uniqueName();
    const QString marker = name + QStringLiteral(".marker");
    auto listener = std::make_shared<Listener>();
    auto markers = std::make_shared<Listener>();
    center.addObserver(listener, &Listener::received, name);
    // If the repeated registration counted, the two posts below would give four calls instead of
    // two.
    center.addObserver(listener, &Listener::received, name);
    center.addObserver(markers, &Listener::received, marker);
    EXPECT_EQ(center.observedNames(listener.get()), QSet<QString>{name});

    center.post(name, QStringLiteral("first"));
    center.post(name, QStringLiteral("second"));
    center.post(marker);  // posts of one process arrive in order
    ASSERT_TRUE(waitUntil([&] { return markers->names.size() == 1; }));
    // The marker was posted last and has arrived, so a surplus call for either post would already
    // be in the list.
    EXPECT_EQ(listener->names.size(), 2);
    // The object is read on arrival, so the first post may see the second's.
    EXPECT_EQ(listener->objects.value(1), QVariant(QStringLiteral("second")));

    center.removeObserver(listener, name);
    center.removeObserver(markers, marker);
}

TEST(DarwinNotificationCenterTests, ChannelRegistrationLastsWhileAnyObserverObservesTheName) {
    REQUIRE_SESSION_BUS();
    ScratchPreferences preferences;
    auto &center = DarwinNotificationCenter::shared();
    const QString name = uniqueName();
    const QString marker = name + QStringLiteral(".marker");
    auto first = std::make_shared<Listener>();
    auto second = std::make_shared<Listener>();
    auto markers = std::make_shared<Listener>();
    center.addObserver(first, &Listener::received, name);
    center.addObserver(second, &Listener::received, name);
    center.addObserver(markers, &Listener::received, marker);
    EXPECT_TRUE(center.observedNotifications().contains(name));

    // One of two observers leaves: the name stays registered, and the post below reaches the
    // second one alone.
    center.removeObserver(first, name);
    EXPECT_TRUE(center.observedNotifications().contains(name));
    center.post(name);
    ASSERT_TRUE(waitUntil([&] { return second->names.size() == 1; }));
    EXPECT_TRUE(first->names.isEmpty());

    center.removeObserver(second, name);
    // With the last observer gone the name is dropped too, so the next post must leave the second
    // listener's count at one.
    EXPECT_FALSE(center.observedNotifications().contains(name));
    center.post(name);
    center.post(marker);  // posts of one process arrive in order
    ASSERT_TRUE(waitUntil([&] { return markers->names.size() == 1; }));
    EXPECT_EQ(second->names.size(), 1);

    // Removing what this process never registered changes nothing.
    center.removeObserver(second, uniqueName());
    // The marker listener never observed this name, so the call must not touch its registration
    // under the other one.
    center.removeObserver(markers, name);
    EXPECT_TRUE(center.observedNotifications().contains(marker));
    center.removeObserver(markers, marker);
}

TEST(DarwinNotificationCenterTests, GoneObserverIsNotCalledAndItsPlaceIsFree) {
    REQUIRE_SESSION_BUS();
    ScratchPreferences preferences;
    auto &center = DarwinNotificationCenter::shared();
    const QString name = uniqueName();
    auto gone = std::make_shared<Listener>();
    center.addObserver(gone, &Listener::received, name);
    // This was the only owner, so the object is destroyed here although it is still registered;
    // the centre does not keep its observers alive.
    gone.reset();

    // A new object, maybe at the gone one's address, is a new observer.
    auto next = std::make_shared<Listener>();
    center.addObserver(next, &Listener::received, name);
    EXPECT_EQ(center.observedNames(next.get()), QSet<QString>{name});
    center.post(name);
    ASSERT_TRUE(waitUntil([&] { return next->names.size() == 1; }));

    // The next registration or removal drops the gone observers, and with
    // the last of them the name's channel.
    next.reset();
    auto bystander = std::make_shared<Listener>();
    // Registering a different name is enough to trigger the clean-up; the abandoned name itself is
    // not mentioned in the call.
    center.addObserver(bystander, &Listener::received, name + QStringLiteral(".other"));
    EXPECT_FALSE(center.observedNotifications().contains(name));
    center.removeObserver(bystander, name + QStringLiteral(".other"));
}

TEST(DarwinNotificationCenterTests, DoesNotMeetDistributedNotificationsOfTheSameName) {
    REQUIRE_SESSION_BUS();
    ScratchPreferences preferences;
    auto &center = DarwinNotificationCenter::shared();
    auto &distributed = DistributedNotificationCenter::defaultCenter();
    const QString name = uniqueName();
    const QString marker = name + QStringLiteral(".marker");
    auto listener = std::make_shared<Listener>();
    auto markers = std::make_shared<Listener>();
    center.addObserver(listener, &Listener::received, name);
    center.addObserver(markers, &Listener::received, marker);
    int distributedCalls = 0;
    // The callback captures a local counter by reference, so it has to be removed through its
    // token before the test returns.
    const auto token = distributed.addObserver(name, std::nullopt, [&](const Notification &) { ++distributedCalls; });

    distributed.post(name, QStringLiteral("distributed"));
    center.post(name);
    center.post(marker);
    // The marker tells only about this centre's posts; the distributed delivery is a separate one
    // and has to be waited for as well.
    ASSERT_TRUE(waitUntil([&] { return markers->names.size() == 1 && distributedCalls == 1; }));
    // Two posts were made under the name, one through each centre. A count of two on either side
    // would mean that one centre hears the other.
    EXPECT_EQ(listener->names.size(), 1);
    EXPECT_EQ(distributedCalls, 1);

    distributed.removeObserver(token);
    center.removeObserver(listener, name);
    center.removeObserver(markers, marker);
}

TEST(DarwinNotificationCenterTests, ObjectWithoutPropertyListFormIsNotPosted) {
    REQUIRE_SESSION_BUS();
    ScratchPreferences preferences;
    auto &center = DarwinNotificationCenter::shared();
    const QString name = uniqueName();
    const QString marker = name + QStringLiteral(".marker");
    auto listener = std::make_shared<Listener>();
    center.addObserver(listener, &Listener::received, name);
    center.addObserver(listener, &Listener::received, marker);

    center.post(name, QStringLiteral("kept"));
    // QSize has no property list form, so it cannot be stored for the receiver to read.
    center.post(name, QVariant(QSize(3, 4)));  // refused: would deliver "kept" in its place
    center.post(marker);
    // Each name travels on its own bus subscription, so the two deliveries may
    // arrive in either order; what matters is that the refused post adds none.
    ASSERT_TRUE(waitUntil([&] { return listener->names.contains(marker) && listener->names.contains(name); }));
    // One accepted post and one marker make two deliveries; a post that was sent despite its
    // object would make three.
    EXPECT_EQ(listener->names.count(name), 1);
    EXPECT_EQ(listener->names.size(), 2);
    EXPECT_EQ(Preferences::value(PreferenceKey(name, true)), QVariant(QStringLiteral("kept")));

    center.removeObserver(listener, name);
    center.removeObserver(listener, marker);
}

// The other process of the tests above: the test binary re-executed.

TEST(DarwinNotificationCenterChild, DISABLED_Posts) {
    // A run that includes disabled tests would start this one without a parent and without the
    // variables it reads, so it skips itself then.
    if (!testsupport::isChild(QStringLiteral("post")))
        GTEST_SKIP() << "runs only as the child of PostFromAnotherProcessArrivesWithTheStoredObject";
    // The containers root and the suite are set before anything is posted, so the objects are
    // stored where the parent looks for them.
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", qgetenv(containersVariable));
    Preferences::setSharedSuiteName(qEnvironmentVariable(suiteVariable));
    const QString prefix = qEnvironmentVariable(prefixVariable);
    auto &center = DarwinNotificationCenter::shared();
    // The parent has already required the bus before starting this process, so a missing
    // connection is a failure here and no reason to skip.
    ASSERT_TRUE(DistributedNotificationCenter::defaultCenter().isConnected());
    auto own = std::make_shared<Listener>();
    // Only the name posted last is observed, so a single delivery marks the end of the whole
    // sequence. Leaving earlier could end the process with posts still on their way.
    center.addObserver(own, &Listener::received, prefix + QStringLiteral(".neverStored"));

    const QVariantMap object{{QStringLiteral("stores"), QStringList{QStringLiteral("General")}},
                             {QStringLiteral("count"), qint64(2)}};
    center.post(prefix + QStringLiteral(".withObject"), object);
    center.post(prefix + QStringLiteral(".withObject"));
    center.post(prefix + QStringLiteral(".neverStored"));
    // The poster receives its own post too; once it has, the others are out.
    EXPECT_TRUE(waitUntil([&] { return own->names.size() == 1; }));
}
