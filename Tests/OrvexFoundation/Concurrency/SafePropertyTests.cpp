/*
 * Checks that a value shared between threads loses no update when four of them write and read at
 * once, and that copying, replacing and modifying it behave as expected on one thread.
 */
#include "OrvexFoundation/Concurrency/SafeProperty.h"
#include <QSet>
#include <QString>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using orvex::SafeProperty;

TEST(SafePropertyTests, ModifyFromManyThreadsLosesNoChange) {
    SafeProperty<QSet<QString>> identifiers;
    SafeProperty<int> counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                counter.modify([](int &value) { ++value; });
                // Each thread writes its own strings, "0-0" to "3-1999" over the four, so 4 * 2000
                // inserts must leave 8000 distinct entries; a lost change would show as a smaller
                // size.
                identifiers.modify([&](QSet<QString> &set) { set.insert(QStringLiteral("%1-%2").arg(t).arg(i)); });
                (void)identifiers.value();   // readers alongside the writers
            }
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(counter.value(), 8000);
    EXPECT_EQ(identifiers.value().size(), 8000);
}

TEST(SafePropertyTests, ValueIsACopyAndSetValueReplacesTheWhole) {
    SafeProperty<QSet<QString>> identifiers(QSet<QString>{QStringLiteral("a")});
    auto copy = identifiers.value();
    copy.insert(QStringLiteral("b"));
    EXPECT_EQ(identifiers.value(), QSet<QString>{QStringLiteral("a")});
    identifiers.setValue({QStringLiteral("c")});
    EXPECT_EQ(identifiers.value(), QSet<QString>{QStringLiteral("c")});
    // modify hands back the callable's result, here true because remove found "c".
    EXPECT_TRUE(identifiers.modify([](QSet<QString> &set) { return set.remove(QStringLiteral("c")); }));
    EXPECT_TRUE(identifiers.value().isEmpty());
}
