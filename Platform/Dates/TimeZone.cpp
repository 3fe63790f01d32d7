/*
 * Hands out time zones as shared, immutable ICU zones paired with their identifiers, and answers
 * offset questions from them. Lookups by identifier go through a process-wide cache; abbreviations
 * are first mapped to identifiers and then take the same path, while `withSecondsFromGMT` builds
 * its zone directly. The current zone is the process-wide override if one is set, else the host's
 * zone. Offsets, daylight-saving state and short names all rest on one ICU query for a given date.
 */
#include "Platform/Dates/TimeZone.h"

#include "Platform/Dates/IcuDateSupport.h"

#include <QHash>
#include <QMutex>
#include <QReadWriteLock>
#include <cstdlib>
#include <unicode/simpletz.h>

namespace platform {

using detail::TimeZoneData;

namespace {

// The zone must not be null, and it is asked for its ID before it is moved into the data.
std::shared_ptr<const TimeZoneData> makeData(std::unique_ptr<icu::TimeZone> zone) {
    auto data = std::make_shared<TimeZoneData>();
    icu::UnicodeString id;
    zone->getID(id);
    data->identifier = detail::toQString(id);
    data->zone = std::move(zone);
    return data;
}

/// Zones by identifier: loading a zone from ICU's data is far slower than
/// handing out the shared, immutable one.
struct ZoneCache {
    // Held also while a missing zone is loaded, so two threads asking for the same identifier load
    // it once.
    QMutex mutex;
    // Keyed by the text asked for, which may differ from the identifier ICU reports for the zone.
    // Entries are not removed.
    QHash<QString, std::shared_ptr<const TimeZoneData>> zones;
};

ZoneCache &zoneCache() {
    static ZoneCache cache;
    return cache;
}

struct DefaultZone {
    QReadWriteLock lock;
    std::optional<TimeZone> override;
};

DefaultZone &defaultZone() {
    static DefaultZone zone;
    return zone;
}

// The abbreviations people commonly write, each standing for the zone it is
// usually meant as (an abbreviation alone is ambiguous: "CST" is also China's).
struct Abbreviation {
    const char *abbreviation;
    const char *identifier;
};
// Entries are in upper case because the lookup upper-cases its input. Winter and summer names
// share a zone: "CET" and "CEST" both give Europe/Paris, so the abbreviation does not fix the
// offset.
constexpr Abbreviation abbreviations[] = {
    {"ADT", "America/Halifax"},     {"AKDT", "America/Juneau"},      {"AKST", "America/Juneau"},
    {"ART", "America/Argentina/Buenos_Aires"}, {"AST", "America/Halifax"}, {"BDT", "Asia/Dhaka"},
    {"BRST", "America/Sao_Paulo"},  {"BRT", "America/Sao_Paulo"},    {"BST", "Europe/London"},
    {"CAT", "Africa/Harare"},       {"CDT", "America/Chicago"},      {"CEST", "Europe/Paris"},
    {"CET", "Europe/Paris"},        {"CLST", "America/Santiago"},    {"CLT", "America/Santiago"},
    {"COT", "America/Bogota"},      {"CST", "America/Chicago"},      {"EAT", "Africa/Addis_Ababa"},
    {"EDT", "America/New_York"},    {"EEST", "Europe/Athens"},       {"EET", "Europe/Athens"},
    {"EST", "America/New_York"},    {"GMT", "GMT"},                  {"GST", "Asia/Dubai"},
    {"HKT", "Asia/Hong_Kong"},      {"HST", "Pacific/Honolulu"},     {"ICT", "Asia/Bangkok"},
    {"IRST", "Asia/Tehran"},        {"IST", "Asia/Kolkata"},         {"JST", "Asia/Tokyo"},
    {"KST", "Asia/Seoul"},          {"MDT", "America/Denver"},       {"MSD", "Europe/Moscow"},
    {"MSK", "Europe/Moscow"},       {"MST", "America/Denver"},       {"NZDT", "Pacific/Auckland"},
    {"NZST", "Pacific/Auckland"},   {"PDT", "America/Los_Angeles"},  {"PET", "America/Lima"},
    {"PHT", "Asia/Manila"},         {"PKT", "Asia/Karachi"},         {"PST", "America/Los_Angeles"},
    {"SGT", "Asia/Singapore"},      {"TRT", "Europe/Istanbul"},      {"UTC", "UTC"},
    {"WAT", "Africa/Lagos"},        {"WEST", "Europe/Lisbon"},       {"WET", "Europe/Lisbon"},
    {"WIT", "Asia/Jakarta"},
};

/// ICU answers an identifier it does not know with its "unknown" zone.
bool isUnknown(const icu::TimeZone &zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

// Gives the standard offset and the daylight-saving part separately, in milliseconds. The `false`
// marks the date as UTC, not local wall time. If ICU fails, both are zero and the zone reads as
// GMT.
void offsets(const icu::TimeZone &zone, Date date, int32_t &raw, int32_t &dst) {
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(date.toUDate(), false, raw, dst, status);
    if (U_FAILURE(status))
        raw = dst = 0;
}

} // namespace

TimeZone::TimeZone() : TimeZone(gmt()) {}

TimeZone::TimeZone(std::shared_ptr<const TimeZoneData> data) : d(std::move(data)) {}

std::optional<TimeZone> TimeZone::withIdentifier(const QString &identifier) {
    if (identifier.isEmpty())
        return std::nullopt;
    ZoneCache &cache = zoneCache();
    QMutexLocker locker(&cache.mutex);
    if (const auto found = cache.zones.constFind(identifier); found != cache.zones.cend())
        return TimeZone(found.value());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(detail::aliasUnicodeString(identifier)));
    // Refused before caching, so unknown names do not fill the table; each is put to ICU again
    // when asked for.
    if (!zone || isUnknown(*zone))
        return std::nullopt;
    auto data = makeData(std::move(zone));
    cache.zones.insert(identifier, data);
    return TimeZone(std::move(data));
}

std::optional<TimeZone> TimeZone::withAbbreviation(const QString &abbreviation) {
    const QString upper = abbreviation.toUpper();
    for (const Abbreviation &entry : abbreviations) {
        if (upper == QLatin1String(entry.abbreviation))
            return withIdentifier(QString::fromLatin1(entry.identifier));
    }
    return std::nullopt;
}

std::optional<TimeZone> TimeZone::withSecondsFromGMT(int seconds) {
    constexpr int limit = 18 * 3600;
    if (seconds < -limit || seconds > limit)
        return std::nullopt;
    // The sign is written apart, so hours and minutes come from the magnitude: -12600 gives 3 and
    // 30, hence "GMT-0330".
    const int magnitude = std::abs(seconds);
    const QString identifier = QStringLiteral("GMT%1%2%3")
                                   .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                   .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                                   .arg(magnitude % 3600 / 60, 2, 10, QLatin1Char('0'));
    auto zone = std::make_unique<icu::SimpleTimeZone>(seconds * 1000, detail::aliasUnicodeString(identifier));
    return TimeZone(makeData(std::move(zone)));
}

TimeZone TimeZone::gmt() {
    // ICU owns the zone `getGMT` returns, so a clone is stored.
    static const TimeZone zone(makeData(std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone())));
    return zone;
}

TimeZone TimeZone::current() {
    {
        // The read lock ends with this block, so `setDefault` need not wait for the host zone's
        // detection below.
        DefaultZone &zone = defaultZone();
        QReadLocker locker(&zone.lock);
        if (zone.override)
            return *zone.override;
    }
    // Detected once per process, on the first call without an override; a later change of the
    // system's zone is not noticed.
    static const TimeZone system = [] {
        std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
        if (!host || isUnknown(*host))
            return gmt();
        return TimeZone(makeData(std::move(host)));
    }();
    return system;
}

void TimeZone::setDefault(const std::optional<TimeZone> &timeZone) {
    DefaultZone &zone = defaultZone();
    QWriteLocker locker(&zone.lock);
    zone.override = timeZone;
}

QString TimeZone::identifier() const {
    return d->identifier;
}

int TimeZone::secondsFromGMT(Date date) const {
    int32_t raw = 0;
    int32_t dst = 0;
    offsets(*d->zone, date, raw, dst);
    // For New York in summer, -18,000,000 and 3,600,000 milliseconds add up to -14,400 seconds.
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date date) const {
    return daylightSavingTimeOffset(date) != 0.0;
}

TimeInterval TimeZone::daylightSavingTimeOffset(Date date) const {
    int32_t raw = 0;
    int32_t dst = 0;
    offsets(*d->zone, date, raw, dst);
    return dst / 1000.0;
}

QString TimeZone::abbreviation(Date date) const {
    icu::UnicodeString name;
    // The date only chooses between the standard and the daylight name. The locale is fixed, so
    // the result does not follow the user's language.
    d->zone->getDisplayName(isDaylightSavingTime(date), icu::TimeZone::SHORT, icu::Locale("en_US"), name);
    return detail::toQString(name);
}

} // namespace platform
