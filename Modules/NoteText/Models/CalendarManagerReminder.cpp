/*
 * Holds a reminder as a copy-on-write value, converts it to and from a property dictionary, and
 * derives its state from the stored fields. Copies share one CalendarManagerReminderProperties
 * until a setter detaches. Completion has no flag of its own: a completion date being present is
 * what marks a reminder as done, and state, isOverdue and endDate all build on that. State and
 * overdue are computed against the clock at each call, so they can change without a write.
 * Equality compares the dictionaries, so propertyDictionary also decides which fields count.
 */
#include "Models/CalendarManagerReminder.h"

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
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

using ReminderProperty = CalendarManagerReminderProperty; using ReminderPriority = CalendarManagerReminderPriority;

// Gives the dictionary key for each property. Text already stored under these keys is found again
// only while the strings stay the same, whatever the enumerators are called.
QString rawValue(ReminderProperty key) {
    switch (key) {
    case ReminderProperty::identifier: return QStringLiteral("identifier");
    case ReminderProperty::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case ReminderProperty::externalIdentifier: return QStringLiteral("externalIdentifier");
    case ReminderProperty::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case ReminderProperty::title: return QStringLiteral("title");
    case ReminderProperty::startDate: return QStringLiteral("startDate");
    case ReminderProperty::dueDate: return QStringLiteral("dueDate");
    case ReminderProperty::completionDate: return QStringLiteral("completionDate");
    case ReminderProperty::timeZoneIdentifier: return QStringLiteral("timeZoneIdentifier");
    case ReminderProperty::isAllDay: return QStringLiteral("isAllDay");
    case ReminderProperty::priority: return QStringLiteral("priority");
    case ReminderProperty::isRecurrent: return QStringLiteral("isRecurrent");
    case ReminderProperty::calendarProperties: return QStringLiteral("calendarProperties");
    }
    return {};
}

std::optional<ReminderProperty> fromRawValue(std::type_identity<ReminderProperty>, const QString &rawValue) {
    using P = ReminderProperty;
    // Listed by hand, so a key added to the enumeration must also be added here and in rawValue to
    // convert both ways.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::calendarIdentifier, P::externalIdentifier,
                                              P::deviceIdentifier, P::title, P::startDate, P::dueDate,
                                              P::completionDate, P::timeZoneIdentifier, P::isAllDay, P::priority,
                                              P::isRecurrent, P::calendarProperties});
}

// The number is the enumerator's own value, so renumbering the priorities would change the meaning
// of stored dictionaries.
qint64 rawValue(ReminderPriority priority) { return qint64(priority); }

std::optional<ReminderPriority> fromRawValue(std::type_identity<ReminderPriority>, qint64 rawValue) {
    using P = ReminderPriority;
    // The raw value is matched against the declared priorities instead of being cast, since a cast
    // would let a number that belongs to none of them through.
    return orvex::caseWithRawValue(rawValue, {P::none, P::low, P::medium, P::high, P::hidden});
}

// The shared storage behind a reminder. Its initialisers are the state of a new reminder; a
// detaching copy takes the values of its source instead, so it keeps the same identifier.
class CalendarManagerReminderProperties : public QSharedData {
public:
    QString identifier = newRecordIdentifier();
    std::optional<QString> calendarIdentifier;
    std::optional<QString> externalIdentifier;
    std::optional<QString> deviceIdentifier;
    QString title = CalendarManagerReminder::defaultTitle();
    // Unlike an event's start, each of the three dates may be missing, and the methods below have
    // to choose among those present.
    std::optional<platform::Date> startDate;
    std::optional<platform::Date> dueDate;
    std::optional<platform::Date> completionDate;
    std::optional<QString> timeZoneIdentifier;
    bool isAllDay = false;
    ReminderPriority priority = ReminderPriority::none;
    bool isRecurrent = false;
    std::optional<QVariantMap> calendarProperties;
};

CalendarManagerReminder::CalendarManagerReminder() : d(new CalendarManagerReminderProperties) {
    d->identifier = newRecordIdentifier();
}
// Defaulted in this file because QSharedDataPointer needs the complete storage type, which the
// header does not have, to clone or delete it.
CalendarManagerReminder::CalendarManagerReminder(const CalendarManagerReminder &) = default;
CalendarManagerReminder::CalendarManagerReminder(CalendarManagerReminder &&) noexcept = default;
CalendarManagerReminder &CalendarManagerReminder::operator=(const CalendarManagerReminder &) = default;
CalendarManagerReminder &CalendarManagerReminder::operator=(CalendarManagerReminder &&) noexcept = default;
CalendarManagerReminder::~CalendarManagerReminder() = default;

CalendarManagerReminder CalendarManagerReminder::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<CalendarManagerReminder>(dictionary);
}

QString CalendarManagerReminder::defaultTitle() {
    // Looked up on the first call and kept for the life of the process, so new reminders do not
    // repeat the localisation lookup.
    static const QString title =
        orvex::localized(QStringLiteral("calendarManager.defaultReminderTitle"), foundationBundle());
    return title;
}

QString CalendarManagerReminder::identifier() const { return d->identifier; }
void CalendarManagerReminder::setIdentifier(const QString &identifier) { d->identifier = identifier; }
std::optional<QString> CalendarManagerReminder::calendarIdentifier() const { return d->calendarIdentifier; }
void CalendarManagerReminder::setCalendarIdentifier(const std::optional<QString> &calendarIdentifier) {
    d->calendarIdentifier = calendarIdentifier;
}
std::optional<QString> CalendarManagerReminder::externalIdentifier() const { return d->externalIdentifier; }
void CalendarManagerReminder::setExternalIdentifier(const std::optional<QString> &externalIdentifier) {
    d->externalIdentifier = externalIdentifier;
}
std::optional<QString> CalendarManagerReminder::deviceIdentifier() const { return d->deviceIdentifier; }
void CalendarManagerReminder::setDeviceIdentifier(const std::optional<QString> &deviceIdentifier) {
    d->deviceIdentifier = deviceIdentifier;
}
QString CalendarManagerReminder::title() const { return d->title; }
void CalendarManagerReminder::setTitle(const QString &title) { d->title = title; }
std::optional<platform::Date> CalendarManagerReminder::startDate() const { return d->startDate; }
void CalendarManagerReminder::setStartDate(const std::optional<platform::Date> &startDate) { d->startDate = startDate; }
std::optional<platform::Date> CalendarManagerReminder::dueDate() const { return d->dueDate; }
void CalendarManagerReminder::setDueDate(const std::optional<platform::Date> &dueDate) { d->dueDate = dueDate; }
std::optional<platform::Date> CalendarManagerReminder::completionDate() const { return d->completionDate; }
void CalendarManagerReminder::setCompletionDate(const std::optional<platform::Date> &completionDate) {
    d->completionDate = completionDate;
}
std::optional<QString> CalendarManagerReminder::timeZoneIdentifier() const { return d->timeZoneIdentifier; }
void CalendarManagerReminder::setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier) {
    d->timeZoneIdentifier = timeZoneIdentifier;
}
bool CalendarManagerReminder::isAllDay() const { return d->isAllDay; }
void CalendarManagerReminder::setIsAllDay(bool isAllDay) { d->isAllDay = isAllDay; }
ReminderPriority CalendarManagerReminder::priority() const { return d->priority; }
void CalendarManagerReminder::setPriority(ReminderPriority priority) { d->priority = priority; }
bool CalendarManagerReminder::isRecurrent() const { return d->isRecurrent; }
void CalendarManagerReminder::setIsRecurrent(bool isRecurrent) { d->isRecurrent = isRecurrent; }
std::optional<QVariantMap> CalendarManagerReminder::calendarProperties() const { return d->calendarProperties; }
void CalendarManagerReminder::setCalendarProperties(const std::optional<QVariantMap> &calendarProperties) {
    d->calendarProperties = calendarProperties;
}

// Stores the present moment or clears the date. Passing true for a reminder that is already
// completed replaces its earlier completion moment, and passing false discards it.
void CalendarManagerReminder::setIsCompleted(bool isCompleted) {
    setCompletionDate(isCompleted ? std::optional<platform::Date>(platform::Date::now()) : std::nullopt);
}

// Derived, not stored: the due date wins, then the completion date, and none when both are
// missing. The start date is not considered.
std::optional<platform::Date> CalendarManagerReminder::endDate() const { return d->dueDate ? d->dueDate : d->completionDate; }

// The first matching test wins, so the order of the checks is the rule. A reminder without a
// calendar is unscheduled whatever its dates; with a calendar, one that has a completion date is
// completed even if its due date has passed. Hidden priority yields deleted only when the reminder
// is neither completed nor overdue.
CalendarManagerReminder::State CalendarManagerReminder::state() const {
    if (!d->calendarIdentifier)
        return State::unscheduled;
    if (d->completionDate)
        return State::completed;
    if (isOverdue())
        return State::overdue;
    if (d->priority == ReminderPriority::hidden)
        return State::deleted;
    return State::scheduled;
}

bool CalendarManagerReminder::isOverdue() const {
    // A completed reminder is no longer late, and one without a due date cannot be. The completion
    // check is repeated here because isOverdue can also be called on its own, outside state.
    if (d->completionDate || !d->dueDate)
        return false;
    const platform::Date now = platform::Date::now();
    // The comparison is strict: a timed reminder due at 14:00 is not overdue at exactly 14:00 but
    // is just after it. An all-day reminder due today stays on time until the next day begins in
    // the current calendar.
    if (!d->isAllDay)
        return *d->dueDate < now;
    // The due day lies before today exactly when the due moment lies before
    // the first moment of today.
    return *d->dueDate < platform::Calendar::current().startOfDay(now);
}

std::optional<QString> CalendarManagerReminder::dueDateString() const {
    const std::optional<platform::Date> date = dueDate();
    if (!date)
        return std::nullopt;
    // An all-day reminder shows the day alone, because its time of day carries no meaning for the
    // user.
    return calendarItemDateText(*date, isAllDay());
}

std::optional<QString> CalendarManagerReminder::completionDateString() const {
    // The moment it was done, which has a time of day even for a reminder
    // due on a whole day.
    const std::optional<platform::Date> date = completionDate();
    if (!date)
        return std::nullopt;
    return calendarItemDateText(*date, false);
}

// Uses a single date and passes no end, so a reminder never spans from its start to its due date.
// One that starts on Monday and is due on Wednesday is placed by Wednesday alone.
std::optional<orvex::DayRange> CalendarManagerReminder::dayRange() const {
    // The conditionals group to the right: the due date if present, else the completion date, else
    // the start date, which may itself be missing.
    const std::optional<platform::Date> date = dueDate() ? dueDate() : completionDate() ? completionDate() : startDate();
    if (!date)
        return std::nullopt;
    return orvex::DayRange::withDates(*date, std::nullopt, platform::TimeZone::current());
}

// Picks its date in the same order as dayRange, so a change to one choice belongs in both. Only
// the zone differs: a due moment of 23:30 UTC on 4 March, recorded in UTC, falls on the 4th here
// but on the 5th in dayRange for a user in Tokyo, where it is 08:30.
std::optional<orvex::DayRange> CalendarManagerReminder::dayRangeInRecordedTimeZone() const {
    const std::optional<platform::Date> date = dueDate() ? dueDate() : completionDate() ? completionDate() : startDate();
    if (!date)
        return std::nullopt;
    // Falls back to the current zone when timeZone has none to offer, in which case both day
    // ranges agree.
    return orvex::DayRange::withDates(*date, std::nullopt, timeZone().value_or(platform::TimeZone::current()));
}

std::optional<platform::TimeZone> CalendarManagerReminder::timeZone() const {
    if (!d->timeZoneIdentifier)
        return std::nullopt;
    return platform::TimeZone::withIdentifier(*d->timeZoneIdentifier);
}

// Only the zone's identifier is kept, and timeZone looks the zone up again from it. Passing none
// clears the identifier.
void CalendarManagerReminder::setTimeZone(const std::optional<platform::TimeZone> &timeZone) {
    setTimeZoneIdentifier(timeZone ? std::optional<QString>(timeZone->identifier()) : std::nullopt);
}

// Writes the stored fields under their keys. It must stay in step with setPropertyValues, and
// because operator== compares these dictionaries, a field left out here would be lost when stored
// and ignored by equality.
QVariantMap CalendarManagerReminder::propertyDictionary() const {
    using P = ReminderProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::calendarIdentifier, d->calendarIdentifier);
    builder.add(P::externalIdentifier, d->externalIdentifier);
    builder.add(P::deviceIdentifier, d->deviceIdentifier);
    builder.add(P::title, d->title);
    builder.add(P::startDate, d->startDate);
    builder.add(P::dueDate, d->dueDate);
    builder.add(P::completionDate, d->completionDate);
    builder.add(P::timeZoneIdentifier, d->timeZoneIdentifier);
    builder.add(P::isAllDay, d->isAllDay);
    // The priority is an enumeration, so it goes in as its raw value and must be read back with
    // readRawValue.
    builder.addRawValue(P::priority, d->priority);
    builder.add(P::isRecurrent, d->isRecurrent);
    builder.add(P::calendarProperties, d->calendarProperties);
    return std::move(builder).dictionary();
}

void CalendarManagerReminder::setPropertyValues(const QVariantMap &dictionary) {
    using P = ReminderProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // The dereference detaches once, before any field is read, so other copies of this reminder
    // keep their old values.
    CalendarManagerReminderProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::calendarIdentifier, p.calendarIdentifier);
    extractor.read(P::externalIdentifier, p.externalIdentifier);
    extractor.read(P::deviceIdentifier, p.deviceIdentifier);
    extractor.read(P::title, p.title);
    extractor.read(P::startDate, p.startDate);
    extractor.read(P::dueDate, p.dueDate);
    extractor.read(P::completionDate, p.completionDate);
    extractor.read(P::timeZoneIdentifier, p.timeZoneIdentifier);
    extractor.read(P::isAllDay, p.isAllDay);
    extractor.readRawValue(P::priority, p.priority);
    extractor.read(P::isRecurrent, p.isRecurrent);
    extractor.read(P::calendarProperties, p.calendarProperties);
}

namespace {

// Spells out a missing date as "nil" and wraps a present one in "Optional(...)", so the two cases
// stay distinct in the description.
QString optionalDateDescription(const std::optional<platform::Date> &date) {
    if (!date)
        return QStringLiteral("nil");
    return QStringLiteral("Optional(") + date->description() + QStringLiteral(")");
}

/// Whether `a` comes before `b` when they differ: no date first.
bool optionalDatePrecedes(const std::optional<platform::Date> &a, const std::optional<platform::Date> &b) {
    // Two missing dates would also answer true, which would break a strict order. The callers
    // therefore compare the dates for inequality first, leaving at most one of them missing.
    if (!a)
        return true;
    if (!b)
        return false;
    return *a < *b;
}

} // namespace

QString CalendarManagerReminder::description() const {
    return QStringLiteral("Reminder - ") + d->identifier + QStringLiteral(": '") + d->title +
           QStringLiteral("' - start: ") + optionalDateDescription(d->startDate) + QStringLiteral(" - due: ") +
           optionalDateDescription(d->dueDate) + QStringLiteral(".");
}

QString CalendarManagerReminder::debugDescription() const { return orvex::debugDescription(*this); }

// Tests shared storage first, then the identifier and two dates as cheap ways to find a
// difference, and builds the dictionaries only when all of those agree.
bool operator==(const CalendarManagerReminder &a, const CalendarManagerReminder &b) {
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier || a.d->startDate != b.d->startDate || a.d->dueDate != b.d->dueDate)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Sorts by due date, then start date, title and identifier, moving on only when the earlier field
// is equal. Reminders without a due date come before those with one, so an undated reminder
// precedes one due yesterday.
bool operator<(const CalendarManagerReminder &a, const CalendarManagerReminder &b) {
    if (a.d->dueDate != b.d->dueDate)
        return optionalDatePrecedes(a.d->dueDate, b.d->dueDate);
    if (a.d->startDate != b.d->startDate)
        return optionalDatePrecedes(a.d->startDate, b.d->startDate);
    switch (platform::localizedStandardCompare(a.d->title, b.d->title)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    // Titles the localised comparison treats as the same leave the decision to the identifier,
    // which keeps the order repeatable.
    case platform::ComparisonResult::orderedSame: break;
    }
    // Answers false for equal identifiers so that no reminder precedes itself, as sorting
    // requires.
    if (a.d->identifier == b.d->identifier)
        return false;
    return platform::unicodeScalarOrderPrecedes(a.d->identifier, b.d->identifier);
}

// Equal reminders have equal identifiers, so this agrees with operator==. Changing the identifier
// of a reminder used as a hash key would make it impossible to find.
size_t qHash(const CalendarManagerReminder &reminder, size_t seed) { return ::qHash(reminder.identifier(), seed); }

} // namespace ondrix
