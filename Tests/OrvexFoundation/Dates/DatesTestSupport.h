#pragma once
#include "Platform/Dates/Date.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace datestest {

inline platform::Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return *platform::Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()));
}

inline platform::TimeZone zone(const char *identifier) {
    return *platform::TimeZone::withIdentifier(QString::fromLatin1(identifier));
}

/// Pins now, the current locale and the current zone for one test, and
/// restores the process's own when it ends.
class PinnedWorld {
public:
    explicit PinnedWorld(platform::Date now, const char *zoneIdentifier = "Europe/Berlin", const char *locale = "en_US") {
        platform::Date::setNowProvider([now] { return now; });
        platform::TimeZone::setDefault(zone(zoneIdentifier));
        platform::Locale::setCurrent(platform::Locale(QString::fromLatin1(locale)));
    }
    ~PinnedWorld() {
        platform::Date::setNowProvider({});
        platform::TimeZone::setDefault(std::nullopt);
        platform::Locale::setCurrent(std::nullopt);
    }
    PinnedWorld(const PinnedWorld &) = delete;
    PinnedWorld &operator=(const PinnedWorld &) = delete;
};

/// "~" stands for the thin space ICU puts around the dash of a span, "_" for
/// the narrow no-break space before AM and PM.
inline QString icuText(const char *utf8) {
    return QString::fromUtf8(utf8).replace(QLatin1Char('~'), QChar(0x2009)).replace(QLatin1Char('_'), QChar(0x202F));
}

} // namespace datestest
