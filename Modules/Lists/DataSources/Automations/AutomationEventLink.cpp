/*
 * Ties a note to one calendar event, found by title among the events of a single day. linkEvent
 * settles the day, fetches its events, lets chooseEvent narrow them to one, and then moves the
 * link: out of the previous event, into the section, into the new event. Calendar write errors are
 * logged and do not stop the remaining steps. The previous event is rebuilt from the section's
 * stored properties, so it must be read before they are overwritten.
 */
#include "DataSources/Automations/AutomationEventLink.h"
#include "DataSources/Automations/AutomationEventCalendar.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

// A single title match is taken even if its start differs from startDate; the date only settles
// ties. With "Standup" at 9:00 and at 15:00, a start of 15:00 picks the second, while 15:01 or no
// start picks none. If two matches share the start, the first in the calendar's order is returned.
std::optional<CalendarManagerEvent> chooseEvent(const QList<CalendarManagerEvent> &events, const QString &title,
                                                const std::optional<platform::Date> &startDate) {
    const QString wanted = title.toLower();
    QList<CalendarManagerEvent> kept;
    for (const CalendarManagerEvent &event : events) {
        if (event.title().toLower() == wanted)
            kept.append(event);
    }
    if (kept.size() == 1)
        return kept.first();
    if (!startDate)
        return std::nullopt;
    for (const CalendarManagerEvent &event : kept) {
        if (event.startDate() == *startDate)
            return event;
    }
    return std::nullopt;
}

} // namespace

orvex::Day eventSearchDay(const Section &section, const std::optional<platform::Date> &startDate) {
    const platform::TimeZone zone = platform::TimeZone::current();
    if (startDate)
        return orvex::Day::forDate(*startDate, zone);
    // A section with a start date but no usable day range falls through to today.
    if (section.startDate()) {
        if (const auto range = section.dayRangeInCurrentTimeZone())
            return range->start();
    }
    return orvex::Day::today(zone);
}

bool titleFollowsEvent(const Section &section, const std::optional<CalendarManagerEvent> &previousEvent) {
    if (section.title() == Section::defaultTitle())
        return true;
    if (previousEvent && section.title() == previousEvent->title())
        return true;
    // Without days there is no date text the title could match, so it counts as the user's own and
    // is kept.
    const std::optional<orvex::DayRange> range = section.dayRangeInCurrentTimeZone();
    if (!range)
        return false;
    const platform::TimeZone zone = platform::TimeZone::current();
    // The title must equal the medium-style text exactly, for one day or for a range; the same
    // date written in another style is left alone.
    const QString daysText = range->isSingleDay()
                                 ? range->start().stringValue(orvex::Day::Style::mediumStyle, zone)
                                 : range->rangeString(orvex::Day::Style::mediumStyle, zone, false, false);
    return section.title() == daysText;
}

QString linkRemovalFailureMessage(const Section &section, const CalendarManagerEvent &event) {
    return QStringLiteral("Failed to remove link to section ") + section.description() + QStringLiteral(" for event ") +
           event.description();
}

QString linkInsertionFailureMessage(const Section &section, const CalendarManagerEvent &event) {
    return QStringLiteral("Failed to insert link to section ") + section.description() + QStringLiteral(" into event ") +
           event.description();
}

void linkEvent(Section &section, const QString &title, const std::optional<platform::Date> &startDate,
               AutomationEventCalendar *calendar) {
    if (!calendar)
        return;
    const platform::TimeZone zone = platform::TimeZone::current();
    // The whole day is searched even when startDate has a time, so a single event of that title is
    // found at a different hour too.
    const orvex::DayRange searched = orvex::DayRange::withDay(eventSearchDay(section, startDate));
    const std::optional<CalendarManagerEvent> event =
        chooseEvent(calendar->events(searched.startDate(zone), searched.endDate(zone)), title, startDate);
    // An event that is already linked ends the call here, before its link is removed and written
    // again and the section's dates and title are reset.
    if (!event || section.eventIdentifier() == event->identifier())
        return;

    // Stays empty when the section holds no event properties; then no removal is attempted and
    // titleFollowsEvent has no earlier title to compare with.
    std::optional<CalendarManagerEvent> previousEvent;
    if (const auto properties = section.eventProperties())
        previousEvent = CalendarManagerEvent::withPropertyDictionary(*properties);
    if (previousEvent) {
        // A failed removal must not keep the note from its new event, so it is only logged.
        try {
            calendar->removeLinkInCalendar(section, *previousEvent);
        } catch (const std::exception &) {
            orvex::Log().error([&] { return linkRemovalFailureMessage(section, *previousEvent); });
        }
    }

    section.setEventIdentifier(event->identifier());
    section.setEventProperties(event->propertyDictionary());
    // An event with no zone identifier, or with one that is not recognised, gives the note the
    // current zone.
    const std::optional<platform::TimeZone> eventZone =
        event->timeZoneIdentifier() ? platform::TimeZone::withIdentifier(*event->timeZoneIdentifier()) : std::nullopt;
    section.setTimeZoneIdentifier(eventZone.value_or(zone).identifier());
    section.setStartDate(event->startDate());
    section.setEndDate(event->endDate());
    if (titleFollowsEvent(section, previousEvent))
        section.setTitle(event->title());

    // Done last so that the calendar receives the section with its new times and title. If it
    // throws, the section keeps the link already set.
    try {
        calendar->insertLinkInCalendar(section, *event);
    } catch (const std::exception &) {
        orvex::Log().error([&] { return linkInsertionFailureMessage(section, *event); });
    }
}

} // namespace ondrix
