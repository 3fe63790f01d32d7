#include "Platform/Dates/Date.h"

#include "Support/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>
#include <atomic>
#include <thread>

using platform::Date;

namespace {

QDateTime isoUtc(const char *iso) {
    QDateTime dateTime = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    dateTime.setTimeSpec(Qt::UTC);
    return dateTime;
}

/// Restores the system clock when a test that pinned "now" ends.
struct PinnedDateNow {
    explicit PinnedDateNow(Date now) { Date::setNowProvider([now] { return now; }); }
    ~PinnedDateNow() { Date::setNowProvider({}); }
};

} // namespace

TEST(DateTests, ConvertsBetweenReferenceSecondsQDateTimeAndUDate) {
    const struct {
        double sinceReference;
        const char *iso;
        double udate;
    } cases[] = {
        {0.0, "2001-01-01T00:00:00.000", 978307200000.0},
        {1.5, "2001-01-01T00:00:01.500", 978307201500.0},
        {-86400.5, "2000-12-30T23:59:59.500", 978220799500.0},          // before the reference date
        {-978307200.0, "1970-01-01T00:00:00.000", 0.0},                 // the Unix epoch
        {-978307200.25, "1969-12-31T23:59:59.750", -250.0},             // before the epoch, fractional
        {820454400.0, "2027-01-01T00:00:00.000", 1798761600000.0},
        {63113904000.0, "4001-01-01T00:00:00.000", 64092211200000.0},   // distant future
    };
    for (const auto &c : cases) {
        const Date date = Date::withTimeIntervalSinceReferenceDate(c.sinceReference);
        EXPECT_EQ(date.toQDateTime(), isoUtc(c.iso)) << c.iso;
        EXPECT_EQ(date.toQDateTime().timeSpec(), Qt::UTC) << c.iso;
        EXPECT_EQ(Date::fromQDateTime(isoUtc(c.iso)), date) << c.iso;
        EXPECT_DOUBLE_EQ(date.toUDate(), c.udate) << c.iso;
        EXPECT_EQ(Date::fromUDate(c.udate), date) << c.iso;
    }
    // Julian 0001-01-01, which Qt's Gregorian calendar calls 30 December 1 BCE.
    EXPECT_EQ(Date::distantPast().toQDateTime().toMSecsSinceEpoch(), -62135769600000LL);
    EXPECT_DOUBLE_EQ(Date::distantPast().toUDate(), -62135769600000.0);
    EXPECT_EQ(Date::distantFuture().toQDateTime(), isoUtc("4001-01-01T00:00:00.000"));
}

TEST(DateTests, QDateTimeKeepsWholeMillisecondsAndRoundsFinerOnes) {
    const struct {
        double sinceReference;
        qint64 expectedMillisecondsSinceReference;
    } cases[] = {
        {0.00025, 0},
        {0.0009, 1},
        {1.0006, 1001},
        {-0.0006, -1},
        {-0.00025, 0},
    };
    for (const auto &c : cases) {
        const QDateTime dateTime = Date::withTimeIntervalSinceReferenceDate(c.sinceReference).toQDateTime();
        EXPECT_EQ(dateTime.toMSecsSinceEpoch() - 978307200000LL, c.expectedMillisecondsSinceReference)
            << c.sinceReference;
    }
    // The double itself keeps what QDateTime cannot.
    const Date fine = Date::withTimeIntervalSinceReferenceDate(0.00025);
    EXPECT_NE(Date::fromQDateTime(fine.toQDateTime()), fine);
    EXPECT_DOUBLE_EQ(fine.timeIntervalSince1970(), 978307200.00025);
}

TEST(DateTests, QDateTimeInAnyZoneNamesTheSameMoment) {
    const QDateTime berlinSummer(QDate(2026, 3, 29), QTime(3, 0), QTimeZone("Europe/Berlin"));
    const QDateTime fixedOffset(QDate(2026, 3, 29), QTime(3, 0), QTimeZone(7200));
    const Date expected = *Date::fromQDateTime(isoUtc("2026-03-29T01:00:00.000"));
    EXPECT_EQ(Date::fromQDateTime(berlinSummer), expected);
    EXPECT_EQ(Date::fromQDateTime(fixedOffset), expected);
    EXPECT_EQ(Date::fromQDateTime(QDateTime()), std::nullopt);
}

TEST(DateTests, OrdersAndMeasuresIntervals) {
    const Date a = Date::withTimeIntervalSinceReferenceDate(-10);
    const Date b = a.addingTimeInterval(25.5);
    EXPECT_LT(Date::distantPast(), a);
    EXPECT_LT(a, b);
    EXPECT_LT(b, Date::distantFuture());
    EXPECT_DOUBLE_EQ(b.timeIntervalSince(a), 25.5);
    EXPECT_EQ(Date::withTimeInterval(25.5, a), b);
    EXPECT_EQ(Date::withTimeIntervalSince1970(978307190.0), a);
    EXPECT_EQ(qHash(Date::withTimeIntervalSinceReferenceDate(0.0)), qHash(Date::withTimeIntervalSinceReferenceDate(-0.0)));
}

TEST(DateTests, NowComesFromTheInstalledProviderUntilItIsRemoved) {
    const Date pinned = Date::withTimeIntervalSinceReferenceDate(820454400.0);
    {
        PinnedDateNow now(pinned);
        EXPECT_EQ(Date::now(), pinned);
        EXPECT_DOUBLE_EQ(pinned.addingTimeInterval(60).timeIntervalSinceNow(), 60.0);
        EXPECT_EQ(Date::withTimeIntervalSinceNow(-5), pinned.addingTimeInterval(-5));
    }
    // The system clock again: well after the reference date.
    EXPECT_GT(Date::now().timeIntervalSinceReferenceDate(), 700000000.0);
}

// Run under ThreadSanitizer too (label `threads`), which also sees a swap
// that races with a read without corrupting its result.
TEST(DateThreadSafetyTests, NowProviderCanBeSwappedWhileOtherThreadsReadIt) {
    constexpr int rounds = 200;
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::atomic<int> strayReads = 0;
    std::thread reader([&] {
        while (!done) {
            // Every read is one that some provider gives: a pinned round
            // number, or the system clock (long after the reference date).
            const double seconds = Date::now().timeIntervalSinceReferenceDate();
            const bool pinned = seconds >= 0 && seconds < rounds && seconds == double(qint64(seconds));
            if (!pinned && seconds < 700000000.0)
                ++strayReads;
            ++reads;
        }
    });
    for (int round = 0; round < rounds; ++round)
        Date::setNowProvider([round] { return Date::withTimeIntervalSinceReferenceDate(round); });
    Date::setNowProvider({});
    while (reads == 0)
        std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(strayReads, 0);
    EXPECT_GT(Date::now().timeIntervalSinceReferenceDate(), 700000000.0);
}

TEST(DateTests, DescribesInUtcWithWholeSeconds) {
    EXPECT_EQ(Date().description(), QStringLiteral("2001-01-01 00:00:00 +0000"));
    EXPECT_EQ(Date::withTimeIntervalSinceReferenceDate(-0.5).description(), QStringLiteral("2000-12-31 23:59:59 +0000"));
    EXPECT_EQ(Date::distantFuture().description(), QStringLiteral("4001-01-01 00:00:00 +0000"));
}

TEST(DateTests, EveryAcceptedQDateTimeComesBack) {
    // Dates read from outside files can lie far beyond any calendar in use;
    // whatever becomes a Date must turn into the same QDateTime again, or a
    // record holding it could never be written back.
    const qint64 cases[] = {
        0,
        -62135596800000,            // year 1
        44'000'000'000'000'000,     // around year 1.4 million
        -44'000'000'000'000'000,
    };
    for (const qint64 milliseconds : cases) {
        const QDateTime original = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
        ASSERT_TRUE(original.isValid()) << milliseconds;
        const auto date = Date::fromQDateTime(original);
        ASSERT_TRUE(date.has_value()) << milliseconds;
        EXPECT_EQ(date->toQDateTime(), original) << milliseconds;
    }
}
