#include "OrvexFoundation/Time/Timestamp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>
#include "OrvexFoundation/Time/TimestampRange.h"
#include "Platform/Dates/Date.h"
#include "Support/TestSupport.h"

using orvex::Timestamp;
using platform::Date;

namespace {

// Pins Date::now() for one test and restores the system clock afterwards.
class PinnedNow {
public:
    explicit PinnedNow(double seconds) : m_seconds(std::make_shared<std::atomic<double>>(seconds)) {
        auto shared = m_seconds;
        Date::setNowProvider([shared] { return Date::withTimeIntervalSinceReferenceDate(shared->load()); });
    }
    ~PinnedNow() { Date::setNowProvider({}); }
    void set(double seconds) { m_seconds->store(seconds); }

private:
    std::shared_ptr<std::atomic<double>> m_seconds;
};

// A moment later than every timestamp this process has handed out, so the
// tests do not depend on their order.
double secondsAheadOfEveryTimestamp() {
    return double(Timestamp::now().numberValue()) / 1e6 + 1000.0;
}

qint64 throughJSONDouble(qint64 number) {
    const QJsonObject object{{QStringLiteral("t"), double(number)}};
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return qint64(QJsonDocument::fromJson(json).object().value(QStringLiteral("t")).toDouble());
}

} // namespace

TEST(TimestampTests, OrdersAsItsNumber) {
    const Timestamp ordered[] = {Timestamp::distantPast(), Timestamp(-1'000'000), Timestamp(-1), Timestamp(),
                                 Timestamp(1), Timestamp(694'224'000'000'000), Timestamp::distantFuture()};
    for (size_t i = 0; i < std::size(ordered); ++i) {
        for (size_t j = 0; j < std::size(ordered); ++j) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
            EXPECT_EQ(ordered[i] == ordered[j], i == j) << i << " " << j;
        }
    }
    EXPECT_EQ(Timestamp().numberValue(), 0);
}

TEST(TimestampTests, DistantTimestampsSurviveAJSONDoubleExactly) {
    for (const Timestamp timestamp : {Timestamp::distantPast(), Timestamp::distantFuture(), Timestamp(1),
                                      Timestamp(Timestamp::maximumMagnitude - 1), Timestamp(-694'224'000'123'457)}) {
        EXPECT_EQ(Timestamp(throughJSONDouble(timestamp.numberValue())), timestamp) << timestamp.description().toStdString();
    }
    EXPECT_LT(Timestamp::distantPast().numberValue(), 0);
    EXPECT_GT(Timestamp::distantFuture().numberValue(), qint64(100) * 365 * 24 * 3600 * 1'000'000);
}

TEST(TimestampTests, NumbersBeyondTheDistantTimesAreClamped) {
    const struct { qint64 number; Timestamp expected; } cases[] = {
        {std::numeric_limits<qint64>::max(), Timestamp::distantFuture()},
        {std::numeric_limits<qint64>::min(), Timestamp::distantPast()},
        {qint64(1) << 53, Timestamp::distantFuture()},
        {-(qint64(1) << 53), Timestamp::distantPast()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Timestamp(c.number), c.expected) << c.number;
}

TEST(TimestampTests, DatesBecomeTheNearestMicrosecond) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct { double seconds; Timestamp expected; } cases[] = {
        {0.0, Timestamp(0)},
        {1.5, Timestamp(1'500'000)},
        {-1.5, Timestamp(-1'500'000)},
        {0.0000004, Timestamp(0)},
        {0.0000006, Timestamp(1)},
        {694'224'000.25, Timestamp(694'224'000'250'000)},
        {Date::distantFuture().timeIntervalSinceReferenceDate(), Timestamp::distantFuture()},
        {Date::distantPast().timeIntervalSinceReferenceDate(), Timestamp::distantPast()},
        {infinity, Timestamp::distantFuture()},
        {-infinity, Timestamp::distantPast()},
        {nan, Timestamp::distantPast()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Timestamp(Date::withTimeIntervalSinceReferenceDate(c.seconds)), c.expected) << c.seconds;
}

TEST(TimestampTests, DescriptionIsTheDecimalNumber) {
    EXPECT_EQ(Timestamp().description(), QStringLiteral("0"));
    EXPECT_EQ(Timestamp(694'224'000'000'000).description(), QStringLiteral("694224000000000"));
    EXPECT_EQ(Timestamp::distantPast().description(), QStringLiteral("-9007199254740991"));
    EXPECT_EQ(Timestamp::distantFuture().description(), QStringLiteral("9007199254740991"));
}

TEST(TimestampTests, NowFollowsTheClockButNeverRepeatsOrGoesBack) {
    const double start = std::floor(secondsAheadOfEveryTimestamp());
    PinnedNow clock(start);
    const Timestamp first = Timestamp::now();
    EXPECT_EQ(first, Timestamp(Date::withTimeIntervalSinceReferenceDate(start)));
    const Timestamp second = Timestamp::now();  // the clock has not moved
    EXPECT_LT(first, second);
    clock.set(start - 1000.0);                  // the wall clock is set back
    const Timestamp third = Timestamp::now();
    EXPECT_LT(second, third);
    clock.set(start + 100.0);                   // and forward again
    EXPECT_EQ(Timestamp::now(), Timestamp(Date::withTimeIntervalSinceReferenceDate(start + 100.0)));
}

TEST(TimestampTests, NowIsUniqueAcrossThreads) {
    PinnedNow clock(secondsAheadOfEveryTimestamp());
    constexpr int threads = 4;
    constexpr int perThread = 2'000;
    std::vector<std::vector<Timestamp>> taken(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&taken, t] {
            for (int i = 0; i < perThread; ++i)
                taken[size_t(t)].push_back(Timestamp::now());
        });
    for (auto &worker : workers)
        worker.join();
    QSet<Timestamp> all;
    for (const auto &list : taken) {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](Timestamp a, Timestamp b) { return a <= b; }) &&
                    std::adjacent_find(list.begin(), list.end()) == list.end());
        for (const Timestamp timestamp : list)
            all.insert(timestamp);
    }
    EXPECT_EQ(all.size(), threads * perThread);
}

TEST(TimestampRangeTests, KeepsItsEnds) {
    const orvex::TimestampRange range(Timestamp(5), Timestamp(9));
    EXPECT_EQ(range.start(), Timestamp(5));
    EXPECT_EQ(range.end(), Timestamp(9));
    EXPECT_EQ(range, orvex::TimestampRange(Timestamp(5), Timestamp(9)));
    EXPECT_NE(range, orvex::TimestampRange(Timestamp(5), Timestamp(10)));
}
