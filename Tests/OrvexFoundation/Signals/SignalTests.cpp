#include "OrvexFoundation/Signals/Signal.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Observer {
    QString name;
    QStringList *calls;
    void subscribe(orvex::Signal<int> &signal, int priority = 0, bool replaceExisting = true) {
        signal.subscribe(
            this, [this](int payload) { calls->append(name + QString::number(payload)); }, priority, replaceExisting);
    }
};

} // namespace

TEST(SignalTests, EveryObserverGetsThePayloadInPriorityThenSubscriptionOrder) {
    orvex::Signal<int> signal;
    QStringList calls;
    Observer a{"a", &calls}, b{"b", &calls}, c{"c", &calls}, d{"d", &calls};
    a.subscribe(signal);
    b.subscribe(signal, 5);
    c.subscribe(signal);
    d.subscribe(signal, 5);
    signal.fire(1);
    EXPECT_EQ(calls, (QStringList{"b1", "d1", "a1", "c1"}));
}

TEST(SignalTests, OneSubscriptionPerOwner) {
    orvex::Signal<int> signal;
    QStringList calls;
    Observer a{"a", &calls};
    a.subscribe(signal);
    signal.subscribe(&a, [&calls](int) { calls.append("replacement"); });
    signal.subscribe(&a, [&calls](int) { calls.append("ignored"); }, 0, false);
    signal.fire(1);
    EXPECT_EQ(calls, QStringList{"replacement"});

    signal.unsubscribe(&a);
    signal.fire(2);
    EXPECT_EQ(calls, QStringList{"replacement"});
    EXPECT_FALSE(signal.hasObservers());
}

TEST(SignalTests, AnObserverUnsubscribedDuringAFireIsNotCalledAgain) {
    orvex::Signal<int> signal;
    QStringList calls;
    auto victim = std::make_unique<Observer>(Observer{"victim", &calls});
    const void *victimOwner = victim.get();
    // The first observer unsubscribes and destroys the second, as an owner
    // going away in reaction to the signal would.
    signal.subscribe(&calls, [&](int) {
        signal.unsubscribe(victimOwner);
        victim.reset();
        calls.append("first");
    }, 10);
    victim->subscribe(signal);
    signal.fire(1);
    EXPECT_EQ(calls, QStringList{"first"});
}

TEST(SignalTests, AHandlerMaySubscribeAndFireAgain) {
    orvex::Signal<int> signal;
    QStringList calls;
    Observer late{"late", &calls};
    signal.subscribe(&calls, [&](int payload) {
        calls.append("outer" + QString::number(payload));
        if (payload == 1) {
            late.subscribe(signal);
            signal.fire(2);
        }
    });
    signal.fire(1);
    // The observer that joined during the first fire sees only the later one.
    EXPECT_EQ(calls, (QStringList{"outer1", "outer2", "late2"}));
}
