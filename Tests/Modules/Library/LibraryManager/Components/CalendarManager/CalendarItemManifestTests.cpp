/*
 * Checks how calendar items are stored in the manifests' databases and selected from them again.
 * Most tests make a Library, store events with insertItems and fetch them with items, either
 * through a CalendarItemQuery or by a list of identifiers. Times are hours counted from one fixed
 * midnight, so events and query bounds share a scale. The standard sort order is shared by the
 * whole process, and the test that changes it has to put it back. The last test needs no database
 * and works on a manifest entry and its dictionary alone.
 */
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemQuery.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerReminderManifestEntry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "Support/TestSupport.h"

using ondrix::CalendarItemQuery;
using ondrix::CalendarManagerCalendar;
using ondrix::CalendarManagerEvent;
using ondrix::CalendarManagerReminder;
using ondrix::ManifestSortDescriptor;
using platform::Date;

namespace {

constexpr double secondsPerHour = 3600;
const Date manifestDay = Date::withTimeIntervalSinceReferenceDate(757382400);   // 2025-01-01 00:00 UTC

// Takes fractions and negative hours: 9.5 is 09:30, and -100 lies four days and four hours before
// midnight of the day.
Date atHour(double hours) { return Date::withTimeInterval(hours * secondsPerHour, manifestDay); }

// The identifier doubles as the title. An end hour of nullopt gives an event without an end date.
// A calendar is filled in by default because an event without one is not stored.
CalendarManagerEvent event(const QString &identifier, double startHour, std::optional<double> endHour,
                           const QString &calendar = QStringLiteral("CAL-A")) {
    CalendarManagerEvent result;
    result.setIdentifier(identifier);
    result.setTitle(identifier);
    result.setCalendarIdentifier(calendar);
    result.setStartDate(atHour(startHour));
    result.setEndDate(endHour ? std::optional<Date>(atHour(*endHour)) : std::nullopt);
    return result;
}

CalendarManagerCalendar calendar(const QString &identifier) {
    CalendarManagerCalendar result;
    result.setIdentifier(identifier);
    return result;
}

// Keeps the order of the events, so tests of sorting can compare the result directly; tests that
// only care about the selection sort it first.
QStringList identifiers(const QList<CalendarManagerEvent> &events) {
    QStringList result;
    for (const CalendarManagerEvent &each : events)
        result.append(each.identifier());
    return result;
}

class Library {
public:
    // The manager gets no components and no services; the two manifests are opened next to it,
    // each on its own database file in the same folder.
    Library()
        : manager(ondrix::LibraryManager::create(
              ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
              QList<ondrix::LibraryComponentType>{}, QList<ondrix::LibraryServiceType>{})),
          events(QUrl::fromLocalFile(folder.path() + QStringLiteral("/CalendarEvents.db")), *manager),
          reminders(QUrl::fromLocalFile(folder.path() + QStringLiteral("/Reminders.db")), *manager) {}

    // The order of these members matters. They are initialised from top to bottom, and the manager
    // needs the folder's path while both manifests need the path and the manager. They are
    // destroyed in reverse, so the manifests go first and the folder last.
    testsupport::ScratchFolder folder;
    std::shared_ptr<ondrix::LibraryManager> manager;
    ondrix::CalendarEventManifest events;
    ondrix::CalendarReminderManifest reminders;
};

// The events of the range table: hours of 2025-01-01.
const QList<CalendarManagerEvent> rangeEvents = {
    event(QStringLiteral("ends-at-start"), 8, 9),  event(QStringLiteral("ends-inside"), 8, 10),
    event(QStringLiteral("starts-inside"), 10, 13), event(QStringLiteral("spans"), 8, 12),
    event(QStringLiteral("starts-at-end"), 11, 12), event(QStringLiteral("open-inside"), 10, std::nullopt),
    event(QStringLiteral("open-before"), 7, std::nullopt), event(QStringLiteral("long-ago"), -100, -99),
    event(QStringLiteral("ends-at-end"), 9.5, 11),
};

// Bounds are hours; nullopt leaves that side of the query unset instead of standing for some
// extreme date. The selected names may be in any order, since both lists are sorted before they
// are compared.
struct RangeCase {
    const char *name;
    std::optional<double> start;
    std::optional<double> end;
    QStringList selected;
};

} // namespace

// Events that only touch a bound from outside stay out: for 9 to 11, those from 8 to 9 and from 11
// to 12 are not selected, while 9.5 to 11 is. An event without an end counts by its start alone,
// so one starting at 10 is in, and one starting at 7 is out as soon as the query has a start.
TEST(CalendarItemManifestTests, aRangeQuerySelectsWhatStartsEndsOrSpansInsideIt) {
    const QList<RangeCase> cases = {
        {"both ends", 9, 11,
         {"ends-inside", "starts-inside", "spans", "open-inside", "ends-at-end"}},
        {"start only", 9, std::nullopt,
         {"ends-inside", "starts-inside", "spans", "starts-at-end", "open-inside", "ends-at-end"}},
        {"end only", std::nullopt, 11,
         {"ends-at-start", "ends-inside", "starts-inside", "spans", "open-inside", "open-before", "long-ago",
          "ends-at-end"}},
        {"no ends", std::nullopt, std::nullopt,
         {"ends-at-start", "ends-inside", "starts-inside", "spans", "starts-at-end", "open-inside", "open-before",
          "long-ago", "ends-at-end"}},
    };
    Library library;
    ondrix::insertItems(library.events, rangeEvents);
    for (const RangeCase &testCase : cases) {
        CalendarItemQuery query;
        if (testCase.start)
            query.startFrom(atHour(*testCase.start));
        if (testCase.end)
            query.endAt(atHour(*testCase.end));
        QStringList found = identifiers(ondrix::items(library.events, query));
        QStringList expected = testCase.selected;
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << testCase.name;
    }
}

TEST(CalendarItemManifestTests, calendarsLimitTheQueryAndAnEmptyListSelectsNothing) {
    Library library;
    ondrix::insertItems(library.events, {event(QStringLiteral("a"), 9, 10, QStringLiteral("CAL-A")),
                                          event(QStringLiteral("b"), 9, 10, QStringLiteral("CAL-B"))});
    EXPECT_EQ(identifiers(ondrix::items(library.events, CalendarItemQuery::range(atHour(0), atHour(24), QList{calendar("CAL-B")}))),
              QStringList{QStringLiteral("b")});
    // An empty list means no calendar at all, while nullopt, used in the tests below, means no
    // limit. The list type is spelled out because a bare {} given to an optional means nullopt.
    EXPECT_TRUE(ondrix::items(library.events, CalendarItemQuery::range(atHour(0), atHour(24), QList<CalendarManagerCalendar>{})).isEmpty());
}

TEST(CalendarItemManifestTests, theStandardOrdersPutAllDayFirstAndRunForwardOrBackward) {
    Library library;
    CalendarManagerEvent allDay = event(QStringLiteral("all-day"), 0, 24);
    allDay.setIsAllDay(true);
    ondrix::insertItems(library.events, {event(QStringLiteral("late"), 15, 16), event(QStringLiteral("early"), 9, 10),
                                          allDay, event(QStringLiteral("early-long"), 9, 12)});
    // Both early events start at 9; the one that ends later, at 12, comes before the one that ends
    // at 10.
    EXPECT_EQ(identifiers(ondrix::items(library.events, CalendarItemQuery::range(atHour(0), atHour(24), std::nullopt))),
              (QStringList{"all-day", "early-long", "early", "late"}));
    // The all-day event started before but still runs: it follows too.
    EXPECT_EQ(identifiers(ondrix::items(library.events, CalendarItemQuery::following(atHour(1), std::nullopt, 2))),
              (QStringList{"all-day", "early-long"}));
    // Running backward still puts the all-day event first, then the latest start. The all-day
    // event counts as preceding hour 23 although it ends at 24, and the limit of 2 cuts both early
    // events.
    EXPECT_EQ(identifiers(ondrix::items(library.events, CalendarItemQuery::preceding(atHour(23), std::nullopt, 2))),
              (QStringList{"all-day", "late"}));
    // A limit of 0 is no limit.
    EXPECT_EQ(ondrix::items(library.events, CalendarItemQuery::following(atHour(1), std::nullopt, 0)).size(), 4);
}

TEST(CalendarItemManifestTests, changingAStandardOrderReachesOnlyLaterQueries) {
    const QList<ManifestSortDescriptor> saved = CalendarItemQuery::defaultSortDescriptors();
    // A query takes its copy of the standard order when it is constructed, so this one must keep
    // the old order through the change below.
    const CalendarItemQuery before;
    CalendarItemQuery::setDefaultSortDescriptors({{QStringLiteral("title"), false}});
    const CalendarItemQuery after;
    // Put back before the checks, so tests that run later in the same process sort by the usual
    // order again.
    CalendarItemQuery::setDefaultSortDescriptors(saved);
    EXPECT_EQ(before.sortDescriptors(), saved);
    EXPECT_EQ(after.sortDescriptors(), (QList<ManifestSortDescriptor>{{QStringLiteral("title"), false}}));
    CalendarItemQuery appended;
    // sortBy adds behind the standard descriptors instead of replacing them, and returns the query
    // so that calls can be chained.
    appended.sortBy(QStringLiteral("title"), true).sortBy(QStringLiteral("identifier"), false);
    EXPECT_EQ(appended.sortDescriptors().size(), saved.size() + 2);
}

TEST(CalendarItemManifestTests, fetchByIdentifiersAnswersEachIdentifierOnceEvenWhenStoredTwice) {
    Library library;
    ondrix::insertItems(library.events, {event(QStringLiteral("a"), 9, 10), event(QStringLiteral("a"), 9, 10),
                                          event(QStringLiteral("b"), 11, 12)});
    QStringList found = identifiers(ondrix::items(library.events, QStringList{"a", "b"}));
    found.sort();
    EXPECT_EQ(found, (QStringList{"a", "b"}));
    // No identifiers select nothing, not everything.
    EXPECT_TRUE(ondrix::items(library.events, QStringList{}).isEmpty());

    // One delete has to remove both stored copies of a; if one were left, the fetch below would
    // still answer it.
    ondrix::deleteItems(library.events, QStringList{"a"});
    EXPECT_EQ(identifiers(ondrix::items(library.events, QStringList{"a", "b"})), QStringList{"b"});
}

TEST(CalendarItemManifestTests, itemsComeBackEqualAndItemsWithoutCalendarAreNotStored) {
    Library library;
    const CalendarManagerEvent stored = event(QStringLiteral("kept"), 9, 10);
    CalendarManagerEvent withoutCalendar = event(QStringLiteral("orphan"), 9, 10);
    withoutCalendar.setCalendarIdentifier(std::nullopt);
    // The event without a calendar is skipped, and the other one in the same call is still stored.
    ondrix::insertItems(library.events, {stored, withoutCalendar});
    const QList<CalendarManagerEvent> found = ondrix::items(library.events, QStringList{"kept", "orphan"});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), stored);
}

TEST(CalendarItemManifestTests, aReminderEndsAtItsDueDateElseItsCompletion) {
    CalendarManagerReminder completedOnly;
    completedOnly.setCalendarIdentifier(QStringLiteral("LIST"));
    completedOnly.setCompletionDate(atHour(5));
    const ondrix::CalendarManagerReminderManifestEntry completedEntry(completedOnly);
    // Without a due date the completion at hour 5 serves as the end; the same completion date also
    // marks the entry as completed.
    EXPECT_EQ(completedEntry.endDate, atHour(5));
    EXPECT_TRUE(completedEntry.isCompleted);

    CalendarManagerReminder neither;
    neither.setCalendarIdentifier(QStringLiteral("LIST"));
    const ondrix::CalendarManagerReminderManifestEntry openEntry(neither);
    EXPECT_FALSE(openEntry.endDate);
    EXPECT_FALSE(openEntry.isCompleted);
    // A missing end date has to stay missing on the way through the dictionary, not come back as
    // some default date.
    EXPECT_FALSE(ondrix::CalendarManagerReminderManifestEntry::withPropertyDictionary(openEntry.propertyDictionary()).endDate);

    CalendarManagerReminder due = neither;
    due.setDueDate(atHour(7));
    due.setCompletionDate(atHour(5));
    Library library;
    ondrix::insertItems(library.reminders, {completedOnly, neither, due});
    // The range from 6 to 8 contains the due hour 7 but not the completion hour 5, so the reminder
    // is found only if its due date wins. The reminder that was just completed ends at 5 and stays
    // out, as does the one without dates.
    const QList<CalendarManagerReminder> found = ondrix::items(library.reminders, CalendarItemQuery::range(atHour(6), atHour(8), std::nullopt));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().identifier(), due.identifier());
}

TEST(CalendarItemManifestTests, entriesReadBackFromTheirDictionaryAndCompareByIdentifier) {
    const ondrix::CalendarManagerEventManifestEntry entry(event(QStringLiteral("x"), 9, 10));
    const auto back = ondrix::CalendarManagerEventManifestEntry::withPropertyDictionary(entry.propertyDictionary());
    // Compares the dictionaries, not the entries: entries are equal as soon as their identifiers
    // match, so comparing them would not notice a lost title or date.
    EXPECT_EQ(back.propertyDictionary(), entry.propertyDictionary());
    ondrix::CalendarManagerEventManifestEntry retitled = entry;
    retitled.title = QStringLiteral("other");
    EXPECT_EQ(retitled, entry);
    // Equal entries must have equal hashes, or a QSet or QHash could hold the same item twice.
    EXPECT_EQ(qHash(retitled), qHash(entry));
}
