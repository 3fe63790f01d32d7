// The texts of template actions for the event a note is made for.
#include "Core/FoundationBundle.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerParticipant.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Dates/TimeIntervalText.h"
#include "OrvexFoundation/Text/JoinedSentence.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/TextAction.h"
#include "TextTransformation/Actions/TextCommand.h"

namespace ondrix {

using platform::Date;
using Event = CalendarManager::Event;
using Info = CalendarManager::AdditionalInfo;

namespace {

// One format string may serve as both date and time format; an absent one is passed on as none,
// which is how callers ask for a date alone or a time alone.
QString formatted(Date date, const std::optional<QString> &dateFormat, const std::optional<QString> &timeFormat) {
    return TextCommand::dateFormatter(dateFormat, timeFormat, std::nullopt, std::nullopt).string(date);
}

// Looks the key up in the foundation bundle. Texts without arguments take the overload that does
// no argument filling.
QString localizedText(const char *key, const QVariantList &arguments = {}) {
    if (arguments.isEmpty())
        return orvex::localized(QString::fromLatin1(key), foundationBundle());
    return orvex::localized(QString::fromLatin1(key), arguments, foundationBundle());
}

// None means the action does not carry the name at all, which callers tell apart from a value that
// is present but empty.
std::optional<QString> value(const TextAction &action, const char *name) {
    const auto found = action.values.constFind(QString::fromLatin1(name));
    if (found == action.values.cend())
        return std::nullopt;
    return found.value();
}

// The names are matched case-sensitively. No name, "medium" and an unknown name such as "Full" all
// end in the medium style.
orvex::Day::Style styleNamed(const std::optional<QString> &name) {
    using Style = orvex::Day::Style;
    if (name == QLatin1String("full"))
        return Style::fullStyle;
    if (name == QLatin1String("long"))
        return Style::longStyle;
    if (name == QLatin1String("short"))
        return Style::shortStyle;
    return Style::mediumStyle;
}

// Picks the text in a fixed order: start, end, duration, then the whole span. Dates are split into
// days in the current time zone, read once so that the range and the noon values agree.
QString eventDate(const TextAction &action, const Event &event) {
    const platform::TimeZone zone = platform::TimeZone::current();
    const orvex::DayRange range = orvex::DayRange::withDates(event.startDate(), event.endDate(), zone);
    const std::optional<QString> defaultValue = value(action, "default");
    const bool timed = !event.isAllDay();
    if (!action.values.isEmpty()) {
        // A format can come with the name itself, as in start = "long", or be left out with
        // default = "start", which then means medium. Start is tested before end, so an action
        // carrying both gives the start.
        if (value(action, "start") || defaultValue == QLatin1String("start")) {
            const QString format = value(action, "start").value_or(QStringLiteral("medium"));
            // The chosen format applies to date and time alike. An all-day event has no meaningful
            // time, so its day is taken from the range at noon and formatted without one.
            return timed ? formatted(event.startDate(), format, format)
                         : formatted(range.start().noon(zone), format, std::nullopt);
        }
        if (value(action, "end") || defaultValue == QLatin1String("end")) {
            const QString format = value(action, "end").value_or(QStringLiteral("medium"));
            // A timed event without an end date gives its start here instead of nothing.
            return timed ? formatted(event.endDate().value_or(event.startDate()), format, format)
                         : formatted(range.end().noon(zone), format, std::nullopt);
        }
        if (defaultValue == QLatin1String("duration")) {
            // The range counts its days itself: one day is "1 day".
            if (timed && event.endDate())
                return orvex::timeIntervalString(*event.endDate(), event.startDate(), true, 72, false);
            return localizedText("calendarManager.durationInDays", {range.numberOfDays()});
        }
    }
    // A default that was not a keyword above is taken as a format for both parts: "long" gives a
    // long date and a long time. Without one the date is medium and the time short.
    const QString dateFormat = defaultValue.value_or(QStringLiteral("medium"));
    const QString timeFormat = defaultValue.value_or(QStringLiteral("short"));
    if (timed && event.endDate()) {
        // Within one day the date is written once, followed by the two times; across days each end
        // gets its own date and time.
        if (range.isSingleDay())
            return localizedText("calendarManager.eventDateSingleDayDetails",
                                 {formatted(event.startDate(), dateFormat, std::nullopt),
                                  formatted(event.startDate(), std::nullopt, timeFormat),
                                  formatted(*event.endDate(), std::nullopt, timeFormat)});
        return localizedText("calendarManager.eventDateDetails", {formatted(event.startDate(), dateFormat, timeFormat),
                                                                  formatted(*event.endDate(), dateFormat, timeFormat)});
    }
    // Reached by all-day events and by timed events without an end date, which have no pair of
    // times to show.
    return range.rangeString(styleNamed(defaultValue), zone, true, false);
}

std::optional<CalendarManagerParticipant> participant(const QVariant &value) {
    // The type must match exactly: a value that could merely be converted is refused, and so is
    // the invalid value of a missing detail.
    if (!value.canConvert<CalendarManagerParticipant>() || value.metaType() != QMetaType::fromType<CalendarManagerParticipant>())
        return std::nullopt;
    return value.value<CalendarManagerParticipant>();
}

} // namespace

// Answers the three event actions and gives none for other actions. For notes, none also means
// that the requested detail is absent or of another type. An event without a title still gives a
// text, an empty one.
std::optional<QString> CalendarManager::info(const TextAction &action, const Event &event) {
    if (action.action == QLatin1String("event-title")) {
        QString title = orvex::asSingleLine(event.title());
        // Strips spaces and tabs at both ends after the line breaks are dealt with: " \tStandup "
        // becomes "Standup". The emptiness test comes first because front() and back() need a
        // character.
        while (!title.isEmpty() && (title.front() == QLatin1Char(' ') || title.front() == QLatin1Char('\t')))
            title.remove(0, 1);
        while (!title.isEmpty() && (title.back() == QLatin1Char(' ') || title.back() == QLatin1Char('\t')))
            title.chop(1);
        return title;
    }
    if (action.action == QLatin1String("event-date"))
        return eventDate(action, event);
    if (action.action != QLatin1String("event-notes"))
        return std::nullopt;

    // With no default value every comparison below is false, and control reaches the paragraphs at
    // the end.
    const std::optional<QString> kind = value(action, "default");
    // The details take a search of the store: once, and only when asked for.
    std::optional<QVariantMap> details;
    // Keeps the map after the first call, so the attendees branch can ask for two details with one
    // search. A missing key yields an invalid value, which the type checks of the callers turn
    // into none.
    auto detail = [&](Info key) {
        if (!details)
            details = additionalInfo(event);
        return details->value(rawValue(key));
    };
    if (kind == QLatin1String("url") || kind == QLatin1String("URL")) {
        const QVariant url = detail(Info::url);
        return url.typeId() == QMetaType::QString ? std::optional<QString>(url.toString()) : std::nullopt;
    }
    if (kind == QLatin1String("location")) {
        const QVariant location = detail(Info::location);
        return location.typeId() == QMetaType::QString ? std::optional<QString>(location.toString()) : std::nullopt;
    }
    if (kind == QLatin1String("status")) {
        const QVariant status = detail(Info::status);
        // The check comes before the switch because reading a value of another type would give a
        // default status and so a misleading text.
        if (status.metaType() != QMetaType::fromType<platform::StoredEventStatus>())
            return std::nullopt;
        switch (status.value<platform::StoredEventStatus>()) {
        case platform::StoredEventStatus::confirmed: return localizedText("calendarManager.eventStatusConfirmed");
        case platform::StoredEventStatus::tentative: return localizedText("calendarManager.eventStatusTentative");
        case platform::StoredEventStatus::canceled: return localizedText("calendarManager.eventStatusCancelled");
        case platform::StoredEventStatus::none: break;
        }
        // An event whose status is none gets the "unknown" text, unlike one with no status entry,
        // which gives no text.
        return localizedText("calendarManager.eventStatusUnknown");
    }
    if (kind == QLatin1String("organizer")) {
        const std::optional<CalendarManagerParticipant> organizer = participant(detail(Info::organizer));
        return organizer ? std::optional<QString>(organizer->name) : std::nullopt;
    }
    if (kind == QLatin1String("attendees") || kind == QLatin1String("invitees")) {
        const QVariant attendees = detail(Info::attendees);
        if (attendees.metaType() != QMetaType::fromType<QList<CalendarManagerParticipant>>())
            return std::nullopt;
        const std::optional<CalendarManagerParticipant> organizer = participant(detail(Info::organizer));
        // Two lists put those who accepted first while each keeps the stored order: Ann accepted,
        // Bob tentative and Cleo accepted are joined as Ann, Cleo, Bob.
        QStringList accepted;
        QStringList others;
        for (const CalendarManagerParticipant &attendee : attendees.value<QList<CalendarManagerParticipant>>()) {
            // Rooms and other non-person participants are left out, as is the user.
            if (attendee.type != platform::StoredParticipantType::person || attendee.isCurrentUser)
                continue;
            // The organizer is recognised by name, and without a readable organizer nobody is left
            // out on this ground.
            if (organizer && attendee.name == organizer->name)
                continue;
            (attendee.status == platform::StoredParticipantStatus::accepted ? accepted : others).append(attendee.name);
        }
        // Leaving people out can empty both lists, and then there is no text rather than a
        // sentence naming nobody.
        if (accepted.isEmpty() && others.isEmpty())
            return std::nullopt;
        return localizedText("calendarManager.invitees", {orvex::joinedSentence(accepted + others)});
    }
    // "all" gives the notes as stored; a missing or different value goes on to the paragraphs that
    // populate() makes of the event.
    if (kind == QLatin1String("all")) {
        const QVariant notes = detail(Info::notes);
        return notes.typeId() == QMetaType::QString ? std::optional<QString>(notes.toString()) : std::nullopt;
    }

    Section section;
    try {
        populate(section, event);
    } catch (const std::exception &) {
        // An event no longer in the store has no notes to give.
    }
    // Paragraphs are joined with single spaces into one line. A section without paragraphs gives
    // an empty text, not none.
    QStringList texts;
    for (const Paragraph &paragraph : section.paragraphs())
        texts.append(paragraph.contentText().string());
    return texts.join(QLatin1Char(' '));
}

} // namespace ondrix
