/*
 * Converts reminders between the store's form and the calendar manager's own, in both directions,
 * and finds the tags they link to. Reading turns calendar fields into moments, using the fields'
 * own zone where they have one; writing turns moments back into fields in the reminder's zone.
 * Whether a reminder covers whole days is not stored as a flag but read from which fields are
 * present, so the writing side has to leave the time fields out. Priorities go through a pair of
 * mappings, and reminder links through a writer and an expression that share one prefix.
 */
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"

#include <QRegularExpression>
#include "LibraryManager/Components/CalendarManager/CalendarManagerAlarm.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/DateComponents.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

using Priority = CalendarManagerReminderPriority;

CalendarManagerReminder reminderWithStoredReminder(const platform::StoredReminder &reminder,
                                                   const std::optional<QString> &deviceIdentifier,
                                                   const platform::StoredCalendar *embeddedCalendar) {
    CalendarManagerReminder result;
    // A reminder keeps its plain identifier even when it recurs; no occurrence suffix is added.
    result.setIdentifier(reminder.calendarItemIdentifier);
    result.setCalendarIdentifier(reminder.calendarIdentifier.isEmpty()
                                     ? std::nullopt
                                     : std::optional<QString>(reminder.calendarIdentifier));
    // A missing external identifier is logged and left unset, and the conversion carries on.
    if (reminder.calendarItemExternalIdentifier.isEmpty())
        ORVEX_LOG_WARNING(QStringLiteral("Missing external identifier string"));
    else
        result.setExternalIdentifier(reminder.calendarItemExternalIdentifier);
    if (!reminder.title.isEmpty())
        result.setTitle(reminder.title);
    result.setPriority(reminderPriority(reminder.priority));
    result.setStartDate(dateOfComponents(reminder.startDateComponents));
    result.setDueDate(dateOfComponents(reminder.dueDateComponents));
    result.setIsAllDay(isAllDay(reminder));
    // This always records a zone, as the lookup ends at the current one when the reminder names
    // none.
    result.setTimeZoneIdentifier(recordedTimeZone(reminder).identifier());
    result.setCompletionDate(reminder.completionDate);
    result.setIsRecurrent(reminder.hasRecurrenceRules);
    result.setDeviceIdentifier(deviceIdentifier);
    if (embeddedCalendar)
        result.setCalendarProperties(CalendarManagerCalendar(*embeddedCalendar).propertyDictionary());
    return result;
}

// The item is changed in place and not saved here. Start is written before due, and a timed
// reminder with either date sets the item's zone.
void applyReminderValues(const CalendarManagerReminder &reminder, platform::StoredReminder &item) {
    item.title = reminder.title();
    const std::optional<QString> zoneIdentifier = reminder.timeZoneIdentifier();
    // A name the platform does not know gives none, just like a missing name. The fields are then
    // computed in the current zone, and the item's zone is cleared for timed dates instead of
    // receiving that fallback.
    const std::optional<platform::TimeZone> namedZone =
        zoneIdentifier ? platform::TimeZone::withIdentifier(*zoneIdentifier) : std::nullopt;
    const platform::TimeZone zone = namedZone.value_or(platform::TimeZone::current());
    const platform::Calendar calendar =
        orvex::Day::calendar(platform::Calendar::Identifier::gregorian, zone, platform::Locale::current());
    // The condition asks whether there is a value, not whether it is nonzero, so a priority of
    // none still writes its 0.
    if (const std::optional<int> priority = storedPriority(reminder.priority()))
        item.priority = *priority;
    using Component = platform::CalendarComponent;
    const platform::CalendarComponents wholeDay = platform::CalendarComponents(Component::year) | Component::month |
                                                  Component::day;
    const platform::CalendarComponents timed = wholeDay | Component::hour | Component::minute | Component::second |
                                               Component::timeZone;
    // For 09:30 on 5 March, a whole-day reminder gets just year, month and day, while a timed one
    // also gets hour 9, minute 30, the second and the zone. Leaving the time out is what makes
    // `isAllDay` answer true when the item is read again.
    const auto components = [&](platform::Date date) {
        return calendar.dateComponents(reminder.isAllDay() ? wholeDay : timed, date);
    };
    if (const std::optional<platform::Date> start = reminder.startDate()) {
        item.startDateComponents = components(*start);
        // Whole-day dates carry no zone, so the item's own zone stays untouched.
        if (!reminder.isAllDay())
            item.timeZone = namedZone ? std::optional<QString>(namedZone->identifier()) : std::nullopt;
    } else {
        item.startDateComponents = std::nullopt;
    }
    if (const std::optional<platform::Date> due = reminder.dueDate()) {
        item.dueDateComponents = components(*due);
        if (!reminder.isAllDay()) {
            item.timeZone = namedZone ? std::optional<QString>(namedZone->identifier()) : std::nullopt;
            // Replaces the whole list, so alarms the item had before are gone once a timed due
            // date is written.
            item.alarms = {CalendarManagerAlarm::absolute(*due).ekAlarm()};
        }
    } else {
        item.dueDateComponents = std::nullopt;
        // An alarm left behind would still go off for a due date that no longer exists.
        item.alarms.clear();
    }
    // Assigned even when there is none, which marks a completed item as open again.
    item.completionDate = reminder.completionDate();
}

std::optional<platform::Date> dateOfComponents(const std::optional<platform::DateComponents> &components) {
    if (!components)
        return std::nullopt;
    // Fields without a zone are read in the current one, so the moment they give depends on the
    // zone the system is in at the time of the call.
    const platform::TimeZone zone = components->timeZone ? *components->timeZone : platform::TimeZone::current();
    const platform::Calendar calendar =
        orvex::Day::calendar(platform::Calendar::Identifier::gregorian, zone, platform::Locale::current());
    return calendar.date(*components);
}

// Due fields in one zone and start fields in another give the zone of the due fields; the start
// counts only when the due fields are absent or name no zone.
platform::TimeZone recordedTimeZone(const platform::StoredReminder &reminder) {
    if (reminder.dueDateComponents && reminder.dueDateComponents->timeZone)
        return *reminder.dueDateComponents->timeZone;
    if (reminder.startDateComponents && reminder.startDateComponents->timeZone)
        return *reminder.startDateComponents->timeZone;
    if (reminder.timeZone) {
        // An unknown name falls through to the current zone, so callers always receive a usable
        // one.
        if (const std::optional<platform::TimeZone> zone = platform::TimeZone::withIdentifier(*reminder.timeZone))
            return *zone;
    }
    return platform::TimeZone::current();
}

bool isAllDay(const platform::StoredReminder &reminder) {
    // One set of fields decides alone: a due date with only a day makes the reminder whole-day
    // even when its start carries a time.
    const std::optional<platform::DateComponents> &components =
        reminder.dueDateComponents ? reminder.dueDateComponents : reminder.startDateComponents;
    if (!components)
        return false;
    return !components->hour && !components->minute && !components->second;
}

bool storedReminderPrecedes(const platform::StoredReminder &a, const platform::StoredReminder &b) {
    const std::optional<platform::Date> startA = dateOfComponents(a.startDateComponents);
    const std::optional<platform::Date> startB = dateOfComponents(b.startDateComponents);
    // The start decides only when both reminders have one and the two differ; otherwise the titles
    // are compared next.
    if (startA && startB && *startA != *startB)
        return *startA < *startB;
    if (!a.title.isEmpty() && !b.title.isEmpty()) {
        const platform::ComparisonResult order = platform::localizedStandardCompare(a.title, b.title);
        if (order != platform::ComparisonResult::orderedSame)
            return order == platform::ComparisonResult::orderedAscending;
    }
    // Identical identifiers give false in both directions, so a reminder never precedes itself.
    return a.calendarItemIdentifier != b.calendarItemIdentifier && a.calendarItemIdentifier < b.calendarItemIdentifier;
}

// Several stored numbers share one priority, so reading and writing back settles on one of them: a
// stored 3 reads as high, and high is written as 1.
Priority reminderPriority(int storedPriority) {
    // The iCalendar scale runs from 1 (highest) to 9 (lowest), and every
    // other client reads it so.
    if (storedPriority >= 1 && storedPriority <= 4)
        return Priority::high;
    if (storedPriority == 5)
        return Priority::medium;
    if (storedPriority >= 6 && storedPriority <= 9)
        return Priority::low;
    return Priority::none;
}

std::optional<int> storedPriority(Priority priority) {
    switch (priority) {
    case Priority::none:
        return 0;
    case Priority::low:
        return 9;
    case Priority::medium:
        return 5;
    case Priority::high:
        return 1;
    case Priority::hidden:
        // None here is different from the 0 above: it tells the caller to write nothing, while 0
        // overwrites the stored priority.
        return std::nullopt;
    }
    // An enum variable can hold a number that matches no enumerator; such a value is treated like
    // `hidden` and writes nothing.
    return std::nullopt;
}

// The prefix has to stay the same as the one in the expression below, or links written here are no
// longer found.
QString reminderLink(const QString &tagIdentifier) { return QStringLiteral("ondrix://reminder/") + tagIdentifier; }

const QRegularExpression &reminderLinkExpression() {
    // Word boundaries by Unicode properties, as identifiers in any script are
    // words; any line terminator ends a line, so the greedy capture never
    // runs into the next one. Never destroyed: a comparison may still run on
    // its queue while the process exits.
    static const auto *expression = new QRegularExpression(QStringLiteral(R"((*ANY)ondrix:\/\/reminder\/(.+)\b)"),
                                                           QRegularExpression::ExtendedPatternSyntaxOption |
                                                               QRegularExpression::UseUnicodePropertiesOption);
    return *expression;
}

namespace {

// Links are written as the first line; only the start of a text is
// searched, so long notes cost nothing.
constexpr qsizetype scannedLength = 250;

// The limit counts for each text passed in, so notes and URL each get their own first 250 units.
QStringList capturedTagIdentifiers(const QString &text) {
    QStringList identifiers;
    QRegularExpressionMatchIterator matches = reminderLinkExpression().globalMatch(text.left(scannedLength));
    while (matches.hasNext())
        identifiers.append(matches.next().captured(1));
    return identifiers;
}

} // namespace

// Repeats are checked only while the URL's identifiers are added: notes with a, a and a URL with b
// give a, a, b, and a URL with a adds nothing. With neither text the list is empty.
QStringList linkedTagIdentifiers(const std::optional<QString> &notes, const std::optional<QString> &url) {
    QStringList identifiers;
    if (notes)
        identifiers = capturedTagIdentifiers(*notes);
    if (url) {
        for (const QString &identifier : capturedTagIdentifiers(*url)) {
            if (!identifiers.contains(identifier))
                identifiers.append(identifier);
        }
    }
    return identifiers;
}

QStringList linkedTagIdentifiers(const platform::StoredReminder &reminder) {
    return linkedTagIdentifiers(reminder.notes, reminder.url);
}

} // namespace ondrix
