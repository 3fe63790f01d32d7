#include "Platform/Notifications/NotificationCenter.h"

#include "Support/TestSupport.h"

#include <QObject>
#include <atomic>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationObject;
using platform::NotificationToken;

namespace {

// A QObject subclass whose QObject part does not start at the object's
// address, so pointer identity depends on how the pointer is passed.
struct Payload {
    virtual ~Payload() = default;  // polymorphic, so it comes first in the layout
    int value = 0;
};
class SecondBaseObject : public Payload, public QObject {};

} // namespace

TEST(NotificationCenterTests, ObjectFilterMatchesByIdentity) {
    int a = 0;
    int b = 0;
    const struct {
        const char *label;
        const void *filter;
        const void *posted;
        bool delivered;
    } cases[] = {
        {"no filter, no object", nullptr, nullptr, true},
        {"no filter, any object", nullptr, &a, true},
        {"filter, same object", &a, &a, true},
        {"filter, other object", &a, &b, false},
        {"filter, no object", &a, nullptr, false},
    };
    for (const auto &c : cases) {
        NotificationCenter center;
        int calls = 0;
        center.addObserver(QStringLiteral("Changed"), c.filter, [&](const Notification &) { ++calls; });
        center.post(QStringLiteral("Changed"), c.posted);
        center.post(QStringLiteral("Other"), c.posted);
        EXPECT_EQ(calls, c.delivered ? 1 : 0) << c.label;
    }
}

TEST(NotificationCenterTests, QObjectSubclassMatchesHoweverItIsPassed) {
    NotificationCenter center;
    SecondBaseObject sender;
    const QObject *asQObject = &sender;
    ASSERT_NE(static_cast<const void *>(asQObject), static_cast<const void *>(&sender));

    int calls = 0;
    NotificationObject seen;
    center.addObserver(QStringLiteral("Changed"), asQObject, [&](const Notification &notification) {
        ++calls;
        seen = notification.object();
    });
    center.post(QStringLiteral("Changed"), &sender);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, NotificationObject(asQObject));
}

TEST(NotificationCenterTests, DeliversNameObjectAndUserInfoSynchronouslyOnThePostingThread) {
    NotificationCenter center;
    int sender = 0;
    std::thread::id deliveryThread;
    Notification received;
    center.addObserver(QStringLiteral("Saved"), nullptr, [&](const Notification &notification) {
        deliveryThread = std::this_thread::get_id();
        received = notification;
    });

    std::thread::id postingThread;
    std::thread poster([&] {
        postingThread = std::this_thread::get_id();
        center.post(QStringLiteral("Saved"), &sender, {{QStringLiteral("count"), 3}});
        // Synchronous: the observer has run before post returns.
        EXPECT_EQ(received.name(), QStringLiteral("Saved"));
    });
    poster.join();
    EXPECT_EQ(deliveryThread, postingThread);
    EXPECT_EQ(received.object(), NotificationObject(&sender));
    EXPECT_EQ(received.userInfo().value(QStringLiteral("count")).toInt(), 3);
}

TEST(NotificationCenterTests, ObserversRunInTheOrderTheyWereAdded) {
    NotificationCenter center;
    QList<int> order;
    for (int index = 0; index < 4; ++index)
        center.addObserver(QStringLiteral("N"), nullptr, [&order, index](const Notification &) { order.append(index); });
    center.post(QStringLiteral("N"));
    EXPECT_EQ(order, QList<int>({0, 1, 2, 3}));
}

TEST(NotificationCenterTests, ObserverMayRemoveItselfDuringDelivery) {
    NotificationCenter center;
    int calls = 0;
    NotificationToken token;
    token = center.addObserver(QStringLiteral("Once"), nullptr, [&](const Notification &) {
        ++calls;
        center.removeObserver(token);
    });
    center.post(QStringLiteral("Once"));
    center.post(QStringLiteral("Once"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTests, ObserverRemovedDuringDeliveryIsNotCalledAfterwards) {
    NotificationCenter center;
    int laterCalls = 0;
    NotificationToken later;
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { center.removeObserver(later); });
    later = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++laterCalls; });
    center.post(QStringLiteral("N"));
    EXPECT_EQ(laterCalls, 0);
}

TEST(NotificationCenterTests, ObserverAddedDuringDeliveryWaitsForTheNextPost) {
    NotificationCenter center;
    int addedCalls = 0;
    bool added = false;
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) {
        if (!added) {
            added = true;
            center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++addedCalls; });
        }
    });
    center.post(QStringLiteral("N"));
    EXPECT_EQ(addedCalls, 0);
    center.post(QStringLiteral("N"));
    EXPECT_EQ(addedCalls, 1);
}

TEST(NotificationCenterTests, TokensOnlyRemoveTheirOwnRegistration) {
    NotificationCenter first;
    NotificationCenter second;
    int firstCalls = 0;
    int secondCalls = 0;
    const NotificationToken firstToken =
        first.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++firstCalls; });
    second.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++secondCalls; });

    second.removeObserver(firstToken);      // not this centre's
    second.removeObserver(NotificationToken());
    first.removeObserver(firstToken);
    first.removeObserver(firstToken);       // twice is harmless
    first.post(QStringLiteral("N"));
    second.post(QStringLiteral("N"));
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
}

TEST(NotificationCenterTests, ConcurrentPostsAndRegistrationsAreSafe) {
    NotificationCenter center;
    std::atomic<int> permanentCalls{0};
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++permanentCalls; });

    constexpr int threadCount = 4;
    constexpr int postsPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < postsPerThread; ++i) {
                auto counter = std::make_shared<std::atomic<int>>(0);
                const NotificationToken token =
                    center.addObserver(QStringLiteral("N"), nullptr, [counter](const Notification &) { ++*counter; });
                center.post(QStringLiteral("N"));
                center.removeObserver(token);
                EXPECT_GE(counter->load(), 1);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(permanentCalls, threadCount * postsPerThread);
}
