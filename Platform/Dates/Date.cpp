#include "Platform/Dates/Date.h"

#include <QDateTime>
#include <QHashFunctions>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

namespace platform {

namespace {

using Provider = std::function<Date()>;

struct NowSource {
    std::mutex mutex;
    std::shared_ptr<const Provider> provider;
};

NowSource &nowSource() {
    static NowSource source;
    return source;
}

Date systemNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(sinceEpoch).count();
    return Date::withTimeIntervalSince1970(seconds);
}

constexpr qint64 millisecondsBetween1970AndReferenceDate = 978307200000LL;

} // namespace

Date Date::now() {
    std::shared_ptr<const Provider> provider;
    {
        NowSource &source = nowSource();
        std::lock_guard lock(source.mutex);
        provider = source.provider;
    }
    // Called outside the lock so a provider may itself read other dates.
    return provider ? (*provider)() : systemNow();
}

void Date::setNowProvider(std::function<Date()> provider) {
    auto shared = provider ? std::make_shared<const Provider>(std::move(provider)) : nullptr;
    NowSource &source = nowSource();
    std::lock_guard lock(source.mutex);
    source.provider = std::move(shared);
}

Date Date::withTimeIntervalSinceNow(TimeInterval seconds) {
    return now().addingTimeInterval(seconds);
}

TimeInterval Date::timeIntervalSinceNow() const {
    return timeIntervalSince(now());
}

std::optional<Date> Date::fromQDateTime(const QDateTime &dateTime) {
    if (!dateTime.isValid())
        return std::nullopt;
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch() - millisecondsBetween1970AndReferenceDate;
    return withTimeIntervalSinceReferenceDate(double(milliseconds) / 1000.0);
}

QDateTime Date::toQDateTime() const {
    // Rounded in the reference-date frame, where the double is exact, so a
    // whole number of milliseconds always comes back unchanged.
    const double milliseconds = std::round(m_seconds * 1000.0);
    // Every QDateTime that fromQDateTime accepts must come back: its range is
    // the whole of qint64 milliseconds, so stop just short of overflowing that.
    constexpr double limit = 9.2e18;
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > limit)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(milliseconds) + millisecondsBetween1970AndReferenceDate, Qt::UTC);
}

QString Date::description() const {
    const QDateTime dateTime = withTimeIntervalSinceReferenceDate(std::floor(m_seconds)).toQDateTime();
    if (!dateTime.isValid())
        return QString::number(m_seconds);
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

size_t qHash(Date date, size_t seed) {
    const double seconds = date.timeIntervalSinceReferenceDate();
    return ::qHash(seconds == 0.0 ? 0.0 : seconds, seed); // -0.0 equals 0.0
}

} // namespace platform
