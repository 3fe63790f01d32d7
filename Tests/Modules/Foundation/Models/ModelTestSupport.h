#pragma once
// Pins what the model records read from the world: the present moment, the
// current time zone and the current locale, restored when the test ends.
#include <optional>
#include <ostream>
#include "Models/TagValue.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/Locale.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {
/// Lets GoogleTest print tag values in failure messages.
inline void PrintTo(const TagValue &value, std::ostream *os) { *os << value.debugDescription().toStdString(); }
} // namespace ondrix

namespace modeltests {

class PinnedWorld {
public:
    explicit PinnedWorld(platform::Date now, const QString &timeZone = QStringLiteral("Europe/Berlin"),
                         const QString &locale = QStringLiteral("en_US")) {
        pin(now);
        platform::TimeZone::setDefault(platform::TimeZone::withIdentifier(timeZone));
        platform::Locale::setCurrent(platform::Locale(locale));
    }
    PinnedWorld(const PinnedWorld &) = delete;
    PinnedWorld &operator=(const PinnedWorld &) = delete;
    ~PinnedWorld() {
        platform::Date::setNowProvider({});
        platform::TimeZone::setDefault(std::nullopt);
        platform::Locale::setCurrent(std::nullopt);
    }

    void pin(platform::Date now) {
        platform::Date::setNowProvider([now] { return now; });
    }
};

/// 2021-03-04 09:00:00 UTC (10:00 in Berlin), a Thursday.
inline platform::Date thursdayMorning() { return platform::Date::withTimeIntervalSince1970(1614848400.0); }

} // namespace modeltests
