#include "OrvexFoundation/Time/Timestamp.h"

#include <QHashFunctions>
#include <atomic>
#include <cmath>
#include "Platform/Dates/Date.h"

namespace orvex {

namespace {
constexpr double microsecondsPerSecond = 1'000'000.0;
}

Timestamp::Timestamp(const platform::Date &date) {
    const double microseconds = std::round(date.timeIntervalSinceReferenceDate() * microsecondsPerSecond);
    if (std::isnan(microseconds))
        m_value = -maximumMagnitude;
    else if (microseconds <= double(-maximumMagnitude))
        m_value = -maximumMagnitude;
    else if (microseconds >= double(maximumMagnitude))
        m_value = maximumMagnitude;
    else
        m_value = qint64(microseconds);
}

Timestamp Timestamp::now() {
    static std::atomic<qint64> latest{-maximumMagnitude};
    const qint64 present = Timestamp(platform::Date::now()).numberValue();
    qint64 previous = latest.load(std::memory_order_relaxed);
    qint64 next = 0;
    do {
        next = present > previous ? present : previous + 1;
    } while (!latest.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return Timestamp(next);
}

QString Timestamp::description() const {
    return QString::number(m_value);
}

size_t qHash(Timestamp timestamp, size_t seed) {
    return ::qHash(timestamp.numberValue(), seed);
}

} // namespace orvex
