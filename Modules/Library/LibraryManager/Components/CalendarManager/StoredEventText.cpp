/*
 * Derives from a store event the values and texts the calendar manager works with: identifiers,
 * cleaned notes, a sort order and links. The identifier functions share one suffix rule for
 * recurring events, and both the conversion to a calendar manager event and the tie-break of the
 * sort order build on them. Note links are written by one function and found again by an
 * expression that has to match the same prefix, so the two must change together. Nothing here
 * alters the store event.
 */
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Models/CalendarManagerEvent.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/FileSystem/URLRepresentation.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

namespace {

// Both kinds of identifier pass through here, so an occurrence carries the same suffix on each of
// them.
QString withOccurrenceSuffix(const QString &identifier, const platform::StoredEvent &event) {
    if (!event.hasRecurrenceRules)
        return identifier;
    // Occurrences of a series share the identifier and differ in their start, so the start tells
    // them apart. An occurrence whose start date changes therefore gets another identifier.
    return identifier + QStringLiteral("[R]") + orvex::sha1(orvex::stringValue(event.startDate));
}

} // namespace

CalendarManagerEvent eventWithStoredEvent(const platform::StoredEvent &event,
                                          const std::optional<QString> &deviceIdentifier,
                                          const platform::StoredCalendar *embeddedCalendar) {
    CalendarManagerEvent result;
    result.setIdentifier(uniqueIdentifier(event));
    // An empty string in the store means there is no calendar identifier, and the model expresses
    // that as none.
    result.setCalendarIdentifier(event.calendarIdentifier.isEmpty() ? std::nullopt
                                                                    : std::optional<QString>(event.calendarIdentifier));
    result.setExternalIdentifier(externalIdentifier(event));
    // An empty title is not passed on, which leaves the title of the new value as it was
    // constructed.
    if (!event.title.isEmpty())
        result.setTitle(event.title);
    result.setStartDate(event.startDate);
    result.setEndDate(event.endDate);
    result.setTimeZoneIdentifier(event.timeZone);
    result.setIsAllDay(event.isAllDay);
    result.setIsRecurrent(event.hasRecurrenceRules);
    result.setDeviceIdentifier(deviceIdentifier);
    // The calendar's properties are copied in only on request, through the calendar manager's own
    // calendar type.
    if (embeddedCalendar)
        result.setCalendarProperties(CalendarManagerCalendar(*embeddedCalendar).propertyDictionary());
    return result;
}

QString missingEventIdentifier() { return QStringLiteral("MISSING EVENT IDENTIFIER"); }

QString uniqueIdentifier(const platform::StoredEvent &event) {
    if (event.eventIdentifier.isEmpty()) {
        ORVEX_LOG_ERROR(QStringLiteral("Missing identifier string for calendar event"));
        // Returned without the occurrence suffix, even for a recurring event, so that a comparison
        // with the marker text still matches.
        return missingEventIdentifier();
    }
    return withOccurrenceSuffix(event.eventIdentifier, event);
}

std::optional<QString> externalIdentifier(const platform::StoredEvent &event) {
    // Unlike the event identifier, a missing one here is only a warning and gives none, with no
    // marker text in its place.
    if (event.calendarItemExternalIdentifier.isEmpty()) {
        ORVEX_LOG_WARNING(QStringLiteral("Missing external identifier string for calendar event"));
        return std::nullopt;
    }
    return withOccurrenceSuffix(event.calendarItemExternalIdentifier, event);
}

std::optional<QString> cleanedNotes(const platform::StoredEvent &event) {
    if (!event.notes)
        return std::nullopt;
    return cleanedNotes(*event.notes);
}

QString cleanedNotes(const QString &notes) {
    // Invitations append dial-in details, disclaimers and footers after one
    // of these; everything from the first of them on is dropped.
    static const QStringList separators = {
        QStringLiteral("....."), QStringLiteral("====="), QStringLiteral("_____"), QStringLiteral("........."),
        QStringLiteral("Disclaimer"), QStringLiteral("-::~:~::"), QStringLiteral("=::~:~::"), QStringLiteral("*~*~*"),
        QStringLiteral("Join from PC"), QStringLiteral("Join the meeting"), QStringLiteral("Please join my meeting"),
        QStringLiteral("-- Do not delete"), QStringLiteral("Join WebEx meeting"), QStringLiteral("Join Zoom Meeting"),
        QStringLiteral("Join online meeting"), QStringLiteral("Google Calendar app"),
        QStringLiteral("email you received in Gmail"), QStringLiteral("Conference Details"),
        QStringLiteral("Oracle Zoom")};
    QString text = notes;
    // Each cut shortens the text the next separator is sought in, so the text ends at the earliest
    // separator whatever their order in the list. "Agenda\n_____\nJoin Zoom Meeting" is cut at
    // "_____" and, once trimmed, gives "Agenda". The search is case-sensitive.
    for (const QString &separator : separators) {
        const qsizetype found = text.indexOf(separator);
        if (found >= 0)
            text.truncate(found);
    }
    // One pass from left to right that turns each pair of line breaks into one: two become one,
    // four become two.
    text.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    return text.trimmed();
}

bool storedEventPrecedes(const platform::StoredEvent &a, const platform::StoredEvent &b) {
    if (a.startDate != b.startDate)
        return a.startDate < b.startDate;
    if (!a.title.isEmpty() && !b.title.isEmpty()) {
        const platform::ComparisonResult order = platform::localizedStandardCompare(a.title, b.title);
        // Titles that compare as the same decide nothing; the order then falls to the identifiers.
        if (order != platform::ComparisonResult::orderedSame)
            return order == platform::ComparisonResult::orderedAscending;
    }
    // Computed only when start and titles leave a tie, since for recurring events each call hashes
    // the start date. Equal identifiers give false both ways, as a sort predicate requires for
    // equal elements.
    const QString identifierA = uniqueIdentifier(a);
    const QString identifierB = uniqueIdentifier(b);
    return identifierA != identifierB && identifierA < identifierB;
}

QString markdownLinkText(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    // The encoded form escapes characters such as spaces, which would otherwise end a Markdown
    // link's address early.
    const QString absolute = url.toString(QUrl::FullyEncoded);
    auto text = [](const char *key, const QVariantList &arguments) {
        return orvex::localized(QString::fromLatin1(key), arguments, foundationBundle());
    };
    // The message and contact texts take only the address, while the mail and general ones below
    // also take a readable form of the link as their first argument. The order of the arguments
    // has to fit the localized strings.
    if (scheme == QLatin1String("message"))
        return text("calendarManager.showInMailMarkdownLink", {absolute});
    if (scheme == QLatin1String("addressbook"))
        return text("calendarManager.showInContactsMarkdownLink", {absolute});
    if (scheme == QLatin1String("mailto"))
        return text("calendarManager.sendEmailMarkdownLink", {orvex::uiRepresentation(url), absolute});
    return text("calendarManager.makeLinkMarkdownLink", {orvex::uiRepresentation(url), absolute});
}

QString noteLink(const QString &sectionIdentifier) { return QStringLiteral("ondrix://note/") + sectionIdentifier; }

const QRegularExpression &noteLinkExpression() {
    // Word boundaries by Unicode properties, as identifiers in any script are
    // words. Never destroyed: a comparison may still run on its queue while
    // the process exits.
    static const auto *expression = new QRegularExpression(QStringLiteral(R"(ondrix:\/\/note\/(.+)\b)"),
                                                           QRegularExpression::ExtendedPatternSyntaxOption |
                                                               QRegularExpression::UseUnicodePropertiesOption);
    return *expression;
}

QStringList linkedSectionIdentifiers(const platform::StoredEvent &event) {
    // Links are written as the first line; only the start of the notes is
    // searched, so long invitations cost nothing.
    constexpr qsizetype scannedLength = 250;
    QStringList identifiers;
    if (!event.notes)
        return identifiers;
    // The limit applies to the raw notes, not the cleaned ones, so a link is found whatever text
    // follows it.
    const QString scanned = event.notes->left(scannedLength);
    QRegularExpressionMatchIterator matches = noteLinkExpression().globalMatch(scanned);
    // The capture takes in the rest of its line, so a line yields at most one identifier.
    while (matches.hasNext())
        identifiers.append(matches.next().captured(1));
    return identifiers;
}

} // namespace ondrix
