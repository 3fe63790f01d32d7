/*
 * Holds a calendar event as a copy-on-write value and converts it to and from a property
 * dictionary. Copies share one CalendarManagerEventProperties until a setter writes through the
 * non-const d, which detaches first. A dictionary comes in through withPropertyDictionary or
 * setPropertyValues and goes out through propertyDictionary, and equality falls back on that same
 * dictionary. Display strings and day ranges are worked out from the stored dates at each call, so
 * they follow the current time zone.
 */
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarEventFields.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Core/FoundationBundle.h"
#include "Models/CalendarItemDateText.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Dates/Time.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

using EventProperty = CalendarManagerEventProperty; using Event = CalendarManagerEvent;

QString rawValue(EventProperty key) {
    switch (key) {
    case EventProperty::identifier: return QStringLiteral("identifier");
    case EventProperty::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case EventProperty::externalIdentifier: return QStringLiteral("externalIdentifier");
    case EventProperty::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case EventProperty::title: return QStringLiteral("title");
    case EventProperty::startDate: return QStringLiteral("startDate");
    case EventProperty::endDate: return QStringLiteral("endDate");
    case EventProperty::timeZoneIdentifier: return QStringLiteral("timeZoneIdentifier");
    case EventProperty::isAllDay: return QStringLiteral("isAllDay");
    case EventProperty::isRecurrent: return QStringLiteral("isRecurrent");
    case EventProperty::calendarProperties: return QStringLiteral("calendarProperties");
    }
    // Reached only by a value outside the enumeration, since the switch returns for each declared
    // key.
    return {};
}

std::optional<EventProperty> fromRawValue(std::type_identity<EventProperty>, const QString &rawValue) {
    using P = EventProperty;
    // The candidates are listed by hand, so a new key has to be added here as well as to the
    // switch in rawValue.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::calendarIdentifier, P::externalIdentifier,
                                              P::deviceIdentifier, P::title, P::startDate, P::endDate,
                                              P::timeZoneIdentifier, P::isAllDay, P::isRecurrent,
                                              P::calendarProperties});
}

// The shared storage behind an event. The other fields come from CalendarEventFields, which also
// writes and reads them through addTo and readFrom, so only calendarProperties is handled
// separately in this class's callers.
class CalendarManagerEventProperties : public QSharedData, public CalendarEventFields {
public:
    std::optional<QVariantMap> calendarProperties;
};

Event::CalendarManagerEvent() : d(new CalendarManagerEventProperties) {}
// The copy, move and destroy members are defaulted here rather than in the header because
// QSharedDataPointer needs the complete storage type to clone or delete it, and the header only
// declares that type.
Event::CalendarManagerEvent(const Event &) = default;
Event::CalendarManagerEvent(Event &&) noexcept = default;
Event &Event::operator=(const Event &) = default;
Event &Event::operator=(Event &&) noexcept = default;
Event::~CalendarManagerEvent() = default;

Event Event::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Event>(dictionary);
}

QString Event::defaultTitle() {
    // A function-local static is initialised once, even with several threads calling, so a
    // language change while the program runs does not alter the title.
    static const QString title =
        orvex::localized(QStringLiteral("calendarManager.calendarEventDefaultTitle"), foundationBundle());
    return title;
}

QString Event::identifier() const { return d->identifier; }
void Event::setIdentifier(const QString &identifier) { d->identifier = identifier; }
std::optional<QString> Event::calendarIdentifier() const { return d->calendarIdentifier; }
void Event::setCalendarIdentifier(const std::optional<QString> &calendarIdentifier) {
    d->calendarIdentifier = calendarIdentifier;
}
std::optional<QString> Event::externalIdentifier() const { return d->externalIdentifier; }
void Event::setExternalIdentifier(const std::optional<QString> &externalIdentifier) {
    d->externalIdentifier = externalIdentifier;
}
std::optional<QString> Event::deviceIdentifier() const { return d->deviceIdentifier; }
void Event::setDeviceIdentifier(const std::optional<QString> &deviceIdentifier) {
    d->deviceIdentifier = deviceIdentifier;
}
QString Event::title() const { return d->title; }
void Event::setTitle(const QString &title) { d->title = title; }
platform::Date Event::startDate() const { return d->startDate; }
void Event::setStartDate(platform::Date startDate) { d->startDate = startDate; }
std::optional<platform::Date> Event::endDate() const { return d->endDate; }
void Event::setEndDate(const std::optional<platform::Date> &endDate) { d->endDate = endDate; }
std::optional<QString> Event::timeZoneIdentifier() const { return d->timeZoneIdentifier; }
void Event::setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier) {
    d->timeZoneIdentifier = timeZoneIdentifier;
}
bool Event::isAllDay() const { return d->isAllDay; }
void Event::setIsAllDay(bool isAllDay) { d->isAllDay = isAllDay; }
bool Event::isRecurrent() const { return d->isRecurrent; }
void Event::setIsRecurrent(bool isRecurrent) { d->isRecurrent = isRecurrent; }
std::optional<QVariantMap> Event::calendarProperties() const { return d->calendarProperties; }
void Event::setCalendarProperties(const std::optional<QVariantMap> &calendarProperties) {
    d->calendarProperties = calendarProperties;
}

std::optional<platform::TimeZone> Event::timeZone() const { return d->timeZone(); }
void Event::setTimeZone(const std::optional<platform::TimeZone> &timeZone) { d->setTimeZone(timeZone); }

std::optional<QString> Event::startDateString() const { return calendarItemDateText(d->startDate, d->isAllDay); }

std::optional<QString> Event::endDateString() const {
    if (!d->endDate)
        return std::nullopt;
    return calendarItemDateText(*d->endDate, d->isAllDay);
}

// Differs from dayRange only in the zone that cuts the moments into days. An event starting at
// 01:00 on 5 March in Tokyo is 16:00 on 4 March in UTC, so it begins on the 5th here when Tokyo is
// recorded, but on the 4th in dayRange for a user in UTC.
std::optional<orvex::DayRange> Event::dayRangeInRecordedTimeZone() const {
    const platform::TimeZone zone = d->timeZone().value_or(platform::TimeZone::current());
    return orvex::DayRange::withDates(d->startDate, d->endDate, zone);
}

orvex::DayRange Event::dayRange() const {
    return orvex::DayRange::withDates(d->startDate, d->endDate, platform::TimeZone::current());
}

std::optional<QString> Event::recurrenceIdentifier() const { return recurrenceIdentifier(d->identifier); }

std::optional<QString> Event::recurrenceIdentifier(const QString &forIdentifier) {
    // The separator is matched as plain text and empty pieces are kept. "abc[R]123" gives two
    // pieces and the answer "abc"; "abc" gives one and "a[R]b[R]c" three, so both answer none;
    // "[R]123" answers an empty string, not none.
    const QStringList pieces = forIdentifier.split(QStringLiteral("[R]"));
    if (pieces.size() != 2)
        return std::nullopt;
    return pieces.first();
}

QVariantMap Event::propertyDictionary() const {
    using P = EventProperty;
    orvex::DictionaryBuilder<P> builder;
    d->addTo(builder);
    builder.add(P::calendarProperties, d->calendarProperties);
    return std::move(builder).dictionary();
}

void Event::setPropertyValues(const QVariantMap &dictionary) {
    using P = EventProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Dereferencing the non-const d detaches from other copies once, and the reads below then fill
    // this event's own storage through the reference.
    CalendarManagerEventProperties &p = *d;
    p.readFrom(extractor);
    extractor.read(P::calendarProperties, p.calendarProperties);
}

QString Event::description() const {
    return QStringLiteral("Event - ") + d->identifier + QStringLiteral(": '") + d->title + QStringLiteral("' - ") +
           d->startDate.description() + QStringLiteral(".");
}

QString Event::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Event &a, const Event &b) {
    if (a.d == b.d)
        return true;
    // These two comparisons settle most unequal pairs before the costlier step of building both
    // dictionaries. A field counts towards equality only if propertyDictionary writes it or it is
    // compared here.
    if (a.d->identifier != b.d->identifier || !(a.d->startDate == b.d->startDate))
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Sorts by start, then title, then identifier. Two events that agree on these but differ
// elsewhere, such as in their end, come out equivalent in the order although operator== tells them
// apart.
bool operator<(const Event &a, const Event &b) {
    if (!(a.d->startDate == b.d->startDate))
        return a.d->startDate < b.d->startDate;
    switch (platform::localizedStandardCompare(a.d->title, b.d->title)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    case platform::ComparisonResult::orderedSame: break;
    }
    // Equal identifiers must answer false, because a strict order may not place an event before
    // itself.
    if (a.d->identifier == b.d->identifier)
        return false;
    return platform::unicodeScalarOrderPrecedes(a.d->identifier, b.d->identifier);
}

// Equality requires equal identifiers, so hashing nothing else keeps equal events in the same
// bucket. Versions of one event with different contents collide, and operator== separates them.
size_t qHash(const Event &event, size_t seed) { return ::qHash(event.identifier(), seed); }

} // namespace ondrix
