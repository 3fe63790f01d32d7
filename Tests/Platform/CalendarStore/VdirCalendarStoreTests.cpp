/*
 * Checks a calendar store that keeps its items as .ics files in folders, by comparing what the
 * store reports with the text on disk. The fixture tests write iCalendar text into a calendar
 * folder, have the store read it, then go through the store's own queries, saves and removals and
 * look at the files again. Text fixed in the cases and dates from at() describe the same moments,
 * so both must keep to one week, which begins on 8 January 2024 in UTC. The plain tests at the end
 * need no shared calendar: they set up settings in a temporary folder or a harness of their own.
 */
#include <QDirIterator>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <mutex>
#include "CalendarStoreHarness.h"
#include "Platform/CalendarStore/CalendarStoreError.h"
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/NotificationCenter.h"

using namespace calendarstoretests;

namespace {

// The UID is also the summary, so a test can recognise an event by its title alone. Lines passed
// in extra land inside the VEVENT and must each bring their own CRLF, or they run into END:VEVENT.
// The length is always given as DURATION, one hour.
QByteArray eventText(const QByteArray &uid, const QByteArray &start, const QByteArray &extra = {}) {
    return calendarText("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" + start +
                        "\r\nDURATION:PT1H\r\nSUMMARY:" + uid + "\r\n" + extra + "END:VEVENT\r\n");
}

class VdirCalendarStoreTests : public VdirCalendarTest {
protected:
    // The window runs from 8 January 2024 00:00 UTC to 15 January 00:00 UTC. An event must fall
    // into those seven days to show up here, which is why the sample texts use dates such as
    // 20240108.
    QList<StoredEvent> week() { return h.store().events({at(0), at(7), std::nullopt}); }
};

// What the store does not model stays in the file through an edit: other
// programs' properties, parameters and alarms.
TEST_F(VdirCalendarStoreTests, AnEditKeepsWhatTheStoreDoesNotModel) {
    put(QStringLiteral("meeting.ics"),
        calendarText("BEGIN:VEVENT\r\nUID:meeting-1\r\nDTSTAMP:20240101T000000Z\r\n"
                     "DTSTART:20240108T090000Z\r\nDTEND:20240108T100000Z\r\n"
                     "SUMMARY;LANGUAGE=en:Meeting\r\nX-OTHER-APP-FLAG:keep me\r\nCATEGORIES:WORK,TEAM\r\n"
                     "ORGANIZER;CN=Boss:mailto:boss@example.org\r\n"
                     "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED;X-CUSTOM=1:mailto:me@example.org\r\n"
                     "ATTENDEE;CN=Room;CUTYPE=ROOM;PARTSTAT=DECLINED:mailto:room@example.org\r\n"
                     "END:VEVENT\r\n"));
    const QList<StoredEvent> events = week();
    ASSERT_EQ(events.size(), 1);
    // A copy is edited, not the store's own data, so nothing changes on disk until saveEvent is
    // called with it.
    StoredEvent event = events[0];
    ASSERT_TRUE(event.organizer);
    EXPECT_EQ(event.organizer->name, QStringLiteral("Boss"));
    ASSERT_EQ(event.attendees.size(), 2);
    EXPECT_TRUE(event.attendees[0].isCurrentUser);
    EXPECT_EQ(event.attendees[0].participantStatus, StoredParticipantStatus::accepted);
    EXPECT_EQ(event.attendees[1].participantType, StoredParticipantType::room);
    EXPECT_EQ(event.attendees[1].participantStatus, StoredParticipantStatus::declined);

    // The note ends in a real line break. iCalendar text cannot hold one, so the file must carry a
    // backslash followed by the letter n, and that is what the DESCRIPTION check below spells out.
    event.notes = QStringLiteral("ondrix://note/N1\n");
    h.store().saveEvent(event, CalendarSpan::thisEvent);
    const QByteArray written = readFile(pathOf(QStringLiteral("meeting.ics")));
    // The input had one line, CATEGORIES:WORK,TEAM, while the written file must contain
    // CATEGORIES:TEAM as well. The list therefore comes back as one property for each value; the
    // values are kept, though not the exact line.
    for (const char *kept : {"X-OTHER-APP-FLAG:keep me", "CATEGORIES:WORK", "CATEGORIES:TEAM", "SUMMARY;LANGUAGE=en:Meeting",
                             "X-CUSTOM=1", "CUTYPE=ROOM", "ORGANIZER;CN=Boss"})
        EXPECT_TRUE(written.contains(kept)) << kept << "\n" << written.constData();
    EXPECT_TRUE(written.contains("DESCRIPTION:ondrix://note/N1\\n")) << written.constData();
    // Still one .ics file: the edit replaced the contents of meeting.ics and did not put the event
    // into a second file beside it.
    EXPECT_EQ(QDir(h.folderOf(calendar)).entryList({QStringLiteral("*.ics")}, QDir::Files).size(), 1);
}

// Outside files that cannot be read are named with the reason and left out;
// the rest loads, and the bad ones are never rewritten or removed.
TEST_F(VdirCalendarStoreTests, BadFilesAreLeftOutNamedAndUntouched) {
    // The description alone is 5 * 1024 * 1024 = 5242880 bytes. The event is otherwise well
    // formed, so only its size can be the reason for leaving it out.
    QByteArray huge = eventText("huge", "20240108T090000Z", "DESCRIPTION:" + QByteArray(5 * 1024 * 1024, 'x') + "\r\n");
    const struct {
        const char *name;
        // Held as QByteArray because one case contains a NUL byte. That case gives its length, 15
        // letters of BEGIN:VCALENDAR plus 3 control bytes = 18, since without it the text would
        // end at the NUL.
        QByteArray data;
        // A fragment that must occur in the same reported line as the file name, so a file
        // rejected for the wrong reason fails the test too.
        const char *reason;
    } cases[] = {
        {"not-ical.ics", "hello, world", "not iCalendar"},
        {"empty.ics", "", "not iCalendar"},
        {"binary.ics", QByteArray("BEGIN:VCALENDAR\0\1\2", 18), "NUL"},
        {"no-uid.ics", calendarText("BEGIN:VEVENT\r\nDTSTART:20240108T090000Z\r\nSUMMARY:x\r\nEND:VEVENT\r\n"), "UID"},
        {"no-start.ics", calendarText("BEGIN:VEVENT\r\nUID:nostart\r\nSUMMARY:x\r\nEND:VEVENT\r\n"), "start"},
        {"bad-start.ics", calendarText("BEGIN:VEVENT\r\nUID:badstart\r\nDTSTART:2024-13-45\r\nEND:VEVENT\r\n"), "start"},
        {"only-timezone.ics", calendarText("BEGIN:VTIMEZONE\r\nTZID:X\r\nEND:VTIMEZONE\r\n"), "no event"},
        {"huge.ics", huge, "larger than"},
    };
    for (const auto &c : cases)
        writeFile(pathOf(QString::fromUtf8(c.name)), c.data);
    put(QStringLiteral("good.ics"), eventText("good", "20240108T090000Z"));

    ASSERT_EQ(week().size(), 1);
    EXPECT_EQ(week()[0].title, QStringLiteral("good"));
    const QStringList unreadable = h.vdir().unreadableFiles();
    for (const auto &c : cases) {
        const auto found = std::find_if(unreadable.begin(), unreadable.end(), [&](const QString &line) {
            return line.contains(QString::fromUtf8(c.name));
        });
        // Must be an ASSERT: the next line dereferences found, which is not allowed for the end
        // iterator.
        ASSERT_NE(found, unreadable.end()) << c.name;
        EXPECT_TRUE(found->contains(QString::fromUtf8(c.reason))) << found->toStdString();
    }
    // Writes elsewhere leave the bad files as they were.
    StoredEvent event = week()[0];
    event.title = QStringLiteral("good, edited");
    h.store().saveEvent(event, CalendarSpan::thisEvent);
    // The event is fetched again by its identifier, so the removal works on the version just saved
    // and not on the copy edited above. With this, both a write and a deletion have taken place
    // next to the bad files.
    h.store().removeEvent(*h.store().event(event.eventIdentifier), CalendarSpan::thisEvent);
    for (const auto &c : cases)
        EXPECT_EQ(readFile(pathOf(QString::fromUtf8(c.name))), c.data) << c.name;
}

TEST_F(VdirCalendarStoreTests, AFileThatWasNotFullyUnderstoodIsNeverWritten) {
    // The event has a usable start and a DURATION, so it can still be shown, but its DTEND does
    // not parse. Rewriting the file from what was understood could lose that line, hence reading
    // is allowed and writing is not.
    const QByteArray data = eventText("odd", "20240108T090000Z", "DTEND:not-a-date\r\n");
    put(QStringLiteral("odd.ics"), data);
    ASSERT_EQ(week().size(), 1);
    StoredEvent event = week()[0];
    event.title = QStringLiteral("changed");
    try {
        h.store().saveEvent(event, CalendarSpan::thisEvent);
        // Reached only if saveEvent returns normally. Without this line a save that went through
        // would skip the catch block and go unnoticed until the file is compared.
        ADD_FAILURE() << "the write went through";
    } catch (const CalendarStoreError &error) {
        EXPECT_EQ(error.errorCase(), CalendarStoreError::Case::writeFailed);
        EXPECT_TRUE(error.description().contains(QStringLiteral("odd.ics"))) << error.what();
    }
    // Removal is refused as well as editing, and the final comparison is byte for byte, so neither
    // attempt may leave a trace in the file.
    EXPECT_THROW(h.store().removeEvent(event, CalendarSpan::thisEvent), CalendarStoreError);
    EXPECT_EQ(readFile(pathOf(QStringLiteral("odd.ics"))), data);
}

// A UID is outside text: it names no file, so "/" and ".." go nowhere.
TEST_F(VdirCalendarStoreTests, UidsNeverNameFiles) {
    put(QStringLiteral("plain.ics"), eventText("../../escape/..", "20240108T090000Z"));
    ASSERT_EQ(week().size(), 1);
    StoredEvent event = week()[0];
    // The UID is handed back unchanged, slashes and dots included; it is neither cleaned nor
    // escaped for use as an identifier.
    EXPECT_EQ(event.calendarItemExternalIdentifier, QStringLiteral("../../escape/.."));
    event.title = QStringLiteral("edited");
    const StoredEvent saved = h.store().saveEvent(event, CalendarSpan::thisEvent);
    EXPECT_EQ(h.store().event(saved.eventIdentifier)->title, QStringLiteral("edited"));
    EXPECT_TRUE(readFile(pathOf(QStringLiteral("plain.ics"))).contains("SUMMARY:edited"));
    QStringList everything;
    // Hidden entries and subfolders are included, so a stray file or folder anywhere below the
    // root would lengthen the list. The iterator promises no order, hence the sort before
    // comparing.
    for (QDirIterator it(h.rootPath(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        everything.append(QDir(h.rootPath()).relativeFilePath(it.next()));
    everything.sort();
    EXPECT_EQ(everything, (QStringList{QStringLiteral("Work"), QStringLiteral("Work/.ondrix-calendar.json"),
                                       QStringLiteral("Work/color"), QStringLiteral("Work/displayname"),
                                       QStringLiteral("Work/plain.ics")}));
}

// Links in the calendar folders: one back to the root is no calendar, and
// nothing reached through a link that leaves the root is written.
TEST_F(VdirCalendarStoreTests, LinksThatLeaveTheRootAreReadButNeverWritten) {
    QTemporaryDir outside;
    const QByteArray outsideEvent = eventText("outside-event", "20240109T090000Z");
    writeFile(outside.filePath(QStringLiteral("theirs.ics")), outsideEvent);
    QDir().mkpath(outside.filePath(QStringLiteral("shared")));
    const QByteArray sharedEvent = eventText("shared-event", "20240110T090000Z");
    writeFile(outside.filePath(QStringLiteral("shared/shared.ics")), sharedEvent);
    // Three kinds of link are set up: a folder link back to the root itself, a folder link to an
    // outside calendar, and below that a single file link inside the Work calendar. Each must be
    // treated by where it ends up, not by where it lies.
    ASSERT_TRUE(QFile::link(h.rootPath(), h.rootPath() + QStringLiteral("/loop")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("shared")), h.rootPath() + QStringLiteral("/shared")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("theirs.ics")), pathOf(QStringLiteral("theirs.ics"))));
    // A file kept elsewhere inside the root, linked into the calendar.
    QDir().mkpath(h.rootPath() + QStringLiteral("/.kept"));
    writeFile(h.rootPath() + QStringLiteral("/.kept/ours.ics"), eventText("ours", "20240108T090000Z"));
    ASSERT_TRUE(QFile::link(h.rootPath() + QStringLiteral("/.kept/ours.ics"), pathOf(QStringLiteral("ours.ics"))));
    // A second writable calendar, needed further down as the target of a move. It also shows that
    // a writable target is not enough when the event's present file must not be touched.
    const StoredCalendar home = h.addCalendar(QStringLiteral("Home"), CalendarEntityMask::event);

    QStringList titles;
    // The titles are compared in the order the store returns them, without sorting. Neither loop
    // nor the hidden folder .kept may appear, and the linked folder appears marked as read-only.
    for (const StoredCalendar &found : h.store().calendars(CalendarEntityType::event))
        titles.append(found.title + (found.allowsContentModifications ? QString() : QStringLiteral(" (read-only)")));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("shared (read-only)")}));
    // A calendar folder of the store's own holds this file, as Work does. Its absence in the root
    // shows that loop was not taken for a calendar, and its absence in the outside folder shows
    // that listing a read-only calendar writes nothing there.
    EXPECT_FALSE(QFileInfo::exists(h.rootPath() + QStringLiteral("/.ondrix-calendar.json")));
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("shared/.ondrix-calendar.json"))));
    QStringList eventTitles;
    for (const StoredEvent &event : week())
        eventTitles.append(event.title);
    eventTitles.sort();
    EXPECT_EQ(eventTitles, (QStringList{QStringLiteral("ours"), QStringLiteral("outside-event"), QStringLiteral("shared-event")}));

    // Turns the outcome of a call into a value: the error case if the store throws, nullopt if the
    // call goes through. Comparing with calendarReadOnly then fails in both wrong situations, no
    // error and a different error.
    const auto errorOf = [](const std::function<void()> &call) -> std::optional<CalendarStoreError::Case> {
        try {
            call();
        } catch (const CalendarStoreError &error) {
            return error.errorCase();
        }
        return std::nullopt;
    };
    // An item's identifier here is the calendar's identifier, a colon and the UID. The optional is
    // dereferenced unchecked, which relies on the title list above having found the event.
    StoredEvent theirs = *h.store().event(calendar.calendarIdentifier + QStringLiteral(":outside-event"));
    theirs.title = QStringLiteral("changed");
    EXPECT_EQ(errorOf([&] { h.store().saveEvent(theirs, CalendarSpan::thisEvent); }),
              CalendarStoreError::Case::calendarReadOnly);
    EXPECT_EQ(errorOf([&] { h.store().removeEvent(theirs, CalendarSpan::thisEvent); }),
              CalendarStoreError::Case::calendarReadOnly);
    theirs.calendarIdentifier = home.calendarIdentifier;   // moved: taken out of its file
    EXPECT_EQ(errorOf([&] { h.store().saveEvent(theirs, CalendarSpan::thisEvent); }),
              CalendarStoreError::Case::calendarReadOnly);
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("theirs.ics"))), outsideEvent);
    // The contents alone would not show it if the link had been replaced by an ordinary file in
    // the calendar folder, so the link itself is checked too.
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("theirs.ics"))).isSymLink());
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("shared/shared.ics"))), sharedEvent);

    // A link that stays inside the root is an ordinary item.
    StoredEvent ours = *h.store().event(calendar.calendarIdentifier + QStringLiteral(":ours"));
    ours.title = QStringLiteral("ours edited");
    EXPECT_EQ(h.store().saveEvent(ours, CalendarSpan::thisEvent).title, QStringLiteral("ours edited"));
    // The file is read at its real place, not through the link, which proves that the edit reached
    // the target instead of leaving a separate copy in the calendar.
    EXPECT_TRUE(readFile(h.rootPath() + QStringLiteral("/.kept/ours.ics")).contains("SUMMARY:ours edited"));
}

// Rules that never end, never match or step by the second cost no more than
// the window and the caps allow.
TEST_F(VdirCalendarStoreTests, RecurrenceIsBoundedByWindowAndCaps) {
    const struct {
        const char *uid;
        const char *start;
        const char *rule;
        // Occurrences expected in the seven-day window. A daily rule gives 7. A rule for each
        // second would give 7 * 86400 = 604800 and one for each minute 7 * 1440 = 10080, so both
        // stop at the cap of 5000. The BYHOUR, BYMINUTE and BYSECOND filters leave one second a
        // day, again 7, though over a billion seconds lie between 1990 and the window. 30 and 31
        // February never come, and the last rule ends in 2000.
        int expected;
    } cases[] = {
        {"forever-daily", "20000101T090000Z", "RRULE:FREQ=DAILY", 7},
        {"never-matches", "20000101T090000Z", "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", 0},
        {"never-matches-counted", "20000101T090000Z", "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31;COUNT=5", 0},
        {"secondly", "20240108T000000Z", "RRULE:FREQ=SECONDLY", 5000},
        {"secondly-since-long-ago", "19900101T000000Z", "RRULE:FREQ=SECONDLY;BYHOUR=9;BYMINUTE=0;BYSECOND=0", 7},
        {"minutely-counted", "20240101T000000Z", "RRULE:FREQ=MINUTELY;COUNT=100000000", 5000},
        {"ends-before", "20000101T090000Z", "RRULE:FREQ=DAILY;UNTIL=20000105T000000Z", 0},
    };
    for (const auto &c : cases)
        writeFile(pathOf(QString::fromUtf8(c.uid) + QStringLiteral(".ics")),
                  eventText(c.uid, c.start, QByteArray(c.rule) + "\r\n"));
    h.vdir().refreshSourcesIfNecessary();
    // One query serves all the cases, and two of them expect 5000 each. The cap therefore holds
    // for one series at a time; a limit on the whole result would make the counts below fail.
    const QList<StoredEvent> events = week();
    for (const auto &c : cases) {
        // Occurrences of one series share their UID, so counting by it separates the series again.
        const auto count = std::count_if(events.begin(), events.end(), [&](const StoredEvent &event) {
            return event.calendarItemExternalIdentifier == QString::fromUtf8(c.uid);
        });
        EXPECT_EQ(count, c.expected) << c.uid;
    }
}

// Zones: an IANA name, a Windows name through ICU's table, and an unknown
// name, which floats in the configured zone (UTC here).
TEST_F(VdirCalendarStoreTests, TimeZoneNamesResolveOrFloat) {
    const struct {
        const char *uid;
        const char *start;
        // The moment in UTC. Berlin is one hour ahead in January, so 09:00 there is at(0, 8),
        // while the unknown and the floating time are taken as 09:00 UTC, at(0, 9).
        Date expected;
        // The zone the store reports. A Windows name comes back as its IANA name, and a time that
        // floats reports none, even though the configured zone was used to place it.
        std::optional<QString> zone;
    } cases[] = {
        {"berlin", "DTSTART;TZID=Europe/Berlin:20240108T090000", at(0, 8), QStringLiteral("Europe/Berlin")},
        {"windows", "DTSTART;TZID=W. Europe Standard Time:20240108T090000", at(0, 8), QStringLiteral("Europe/Berlin")},
        {"unknown", "DTSTART;TZID=Mars/Olympus_Mons:20240108T090000", at(0, 9), std::nullopt},
        {"floating", "DTSTART:20240108T090000", at(0, 9), std::nullopt},
        {"utc", "DTSTART:20240108T090000Z", at(0, 9), QStringLiteral("UTC")},
    };
    for (const auto &c : cases)
        writeFile(pathOf(QString::fromUtf8(c.uid) + QStringLiteral(".ics")),
                  calendarText("BEGIN:VEVENT\r\nUID:" + QByteArray(c.uid) + "\r\nDTSTAMP:20240101T000000Z\r\n" + c.start +
                               "\r\nSUMMARY:x\r\nEND:VEVENT\r\n"));
    // The files were written behind the store's back, so it is told to look at its folders once,
    // after the whole batch is in place.
    h.vdir().refreshSourcesIfNecessary();
    for (const auto &c : cases) {
        const auto event = h.store().event(calendar.calendarIdentifier + u':' + QString::fromUtf8(c.uid));
        ASSERT_TRUE(event) << c.uid;
        EXPECT_EQ(event->startDate, c.expected) << c.uid;
        EXPECT_EQ(event->timeZone, c.zone) << c.uid;
    }
}

// To-dos of other tools: their dates as whole days or times in a zone, in
// UTC or floating; completion; a priority outside the scale says nothing.
TEST_F(VdirCalendarStoreTests, ToDoFieldsOfOtherTools) {
    const struct {
        const char *uid;
        const char *lines;
        // The hour as written on the clock of the due zone, not converted: 09:00 in Berlin stays
        // 9, where an event's startDate would be 08:00 UTC. A whole-day date has no hour at all,
        // which is different from hour 0.
        std::optional<int> dueHour;
        // A due time in UTC is reported under the identifier GMT, whereas an event in UTC reports
        // UTC.
        std::optional<QString> dueZone;
        bool completed;
        // 1 and 9 are kept as they are. 12 and -3 lie outside the scale and become 0, the same
        // value as for a to-do without a PRIORITY line.
        int priority;
    } cases[] = {
        {"day", "DUE;VALUE=DATE:20240108\r\nPRIORITY:1\r\n", std::nullopt, std::nullopt, false, 1},
        {"zoned", "DUE;TZID=Europe/Berlin:20240108T090000\r\nPRIORITY:9\r\n", 9, QStringLiteral("Europe/Berlin"), false, 9},
        {"utc", "DUE:20240108T090000Z\r\nPRIORITY:12\r\n", 9, QStringLiteral("GMT"), false, 0},
        {"floating", "DUE:20240108T090000\r\nPRIORITY:-3\r\n", 9, std::nullopt, false, 0},
        {"done", "DUE:20240108T090000Z\r\nCOMPLETED:20240109T100000Z\r\nSTATUS:COMPLETED\r\n", 9,
         QStringLiteral("GMT"), true, 0},
        {"done without a date", "STATUS:COMPLETED\r\nLAST-MODIFIED:20240109T100000Z\r\n", std::nullopt, std::nullopt,
         true, 0},
    };
    // Spaces are replaced in the file name only; the UID inside keeps them, and the lookup below
    // goes by the UID.
    for (const auto &c : cases)
        writeFile(pathOf(QString::fromUtf8(c.uid).replace(u' ', u'-') + QStringLiteral(".ics")),
                  calendarText("BEGIN:VTODO\r\nUID:" + QByteArray(c.uid) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\n" +
                               c.lines + "END:VTODO\r\n"));
    h.vdir().refreshSourcesIfNecessary();
    for (const auto &c : cases) {
        const auto item = h.store().calendarItem(calendar.calendarIdentifier + u':' + QString::fromUtf8(c.uid));
        ASSERT_TRUE(item) << c.uid;
        // calendarItem can hold an event or a reminder. get_if gives a null pointer for the wrong
        // kind, so the ASSERT after it also checks that a VTODO became a reminder.
        const auto *reminder = std::get_if<StoredReminder>(&*item);
        ASSERT_TRUE(reminder) << c.uid;
        EXPECT_EQ(reminder->priority, c.priority) << c.uid;
        EXPECT_EQ(reminder->isCompleted(), c.completed) << c.uid;
        // This case has no DUE line, so the date checks do not apply; its priority and completion
        // were checked already. Wrapping the name in QByteArray compares the characters, where two
        // char pointers would compare addresses.
        if (QByteArray(c.uid) == "done without a date")
            continue;
        ASSERT_TRUE(reminder->dueDateComponents) << c.uid;
        EXPECT_EQ(reminder->dueDateComponents->day, 8) << c.uid;
        EXPECT_EQ(reminder->dueDateComponents->hour, c.dueHour) << c.uid;
        const std::optional<QString> zone =
            reminder->dueDateComponents->timeZone ? std::optional<QString>(reminder->dueDateComponents->timeZone->identifier())
                                                  : std::nullopt;
        EXPECT_EQ(zone, c.dueZone) << c.uid;
    }
}

// What we write reads back in libical without complaint and passes its
// strict check of the standard's rules.
TEST_F(VdirCalendarStoreTests, WrittenFilesPassTheStrictCheck) {
    StoredEvent draft;
    draft.calendarIdentifier = calendar.calendarIdentifier;
    // Comma, semicolon and line break have a meaning of their own in iCalendar text and must be
    // escaped on writing. The comparison of the title after reading back shows that the escaping
    // is undone exactly.
    draft.title = QStringLiteral("Zoned, alarmed; with \"quotes\"\nand lines");
    draft.timeZone = QStringLiteral("America/New_York");
    draft.startDate = at(0, 14);
    draft.endDate = at(0, 15);
    StoredAlarm alarm;
    // Seconds relative to the start, so -900 rings 15 minutes before it.
    alarm.relativeOffset = -900;
    alarm.proximity = StoredAlarmProximity::enter;
    alarm.structuredLocation = StoredLocation{QStringLiteral("Office"), GeoLocation{52.52, 13.405}, 100};
    draft.alarms = {alarm};
    const StoredEvent saved = h.store().saveEvent(draft, CalendarSpan::thisEvent);
    // Copied from the draft and not from saved, so it carries no identifier of the stored event
    // and is saved as a new item.
    StoredEvent allDay = draft;
    allDay.isAllDay = true;
    allDay.timeZone.reset();
    allDay.startDate = at(1);
    // The end is the midnight after the last day: at(1) to at(2) is one whole day, 9 January.
    allDay.endDate = at(2);
    allDay.alarms.clear();
    const StoredEvent savedAllDay = h.store().saveEvent(allDay, CalendarSpan::thisEvent);
    StoredReminder reminder;
    reminder.calendarIdentifier = calendar.calendarIdentifier;
    reminder.title = QStringLiteral("Call back");
    DateComponents due;
    due.year = 2024;
    due.month = 1;
    due.day = 9;
    due.hour = 10;
    due.minute = 30;
    due.second = 0;
    due.timeZone = TimeZone::withIdentifier(QStringLiteral("Europe/Paris"));
    reminder.dueDateComponents = due;
    reminder.priority = 3;
    const StoredReminder savedReminder = h.store().saveReminder(reminder);

    const auto readBack = h.store().event(saved.eventIdentifier);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->title, draft.title);
    EXPECT_EQ(readBack->startDate, draft.startDate);
    EXPECT_EQ(readBack->timeZone, draft.timeZone);
    EXPECT_EQ(readBack->alarms, draft.alarms);
    const auto allDayBack = h.store().event(savedAllDay.eventIdentifier);
    ASSERT_TRUE(allDayBack);
    EXPECT_TRUE(allDayBack->isAllDay);
    EXPECT_EQ(allDayBack->startDate, at(1));
    EXPECT_EQ(allDayBack->endDate, at(2));
    const auto reminderBack = std::get<StoredReminder>(*h.store().calendarItem(savedReminder.calendarItemIdentifier));
    EXPECT_EQ(reminderBack.dueDateComponents, due);
    EXPECT_EQ(reminderBack.priority, 3);

    const QStringList files = QDir(h.folderOf(calendar)).entryList({QStringLiteral("*.ics")}, QDir::Files);
    // One file for each item saved: the timed event, the all-day event and the reminder.
    ASSERT_EQ(files.size(), 3);
    for (const QString &name : files) {
        const QByteArray data = readFile(pathOf(name));
        EXPECT_TRUE(data.contains("\r\n")) << name.toStdString();
        // The libical calls below are made directly and not through ICalendarFile, so they have to
        // take its lock themselves. The guard is released at the end of each round.
        std::lock_guard guard(ICalendarFile::lock());
        icalcomponent *parsed = icalparser_parse_string(data.constData());
        ASSERT_TRUE(parsed) << name.toStdString();
        EXPECT_EQ(icalcomponent_count_errors(parsed), 0) << data.constData();
        EXPECT_TRUE(icalrestriction_check(parsed)) << data.constData();
        // libical records a value it could not parse as an X-LIC-ERROR property. Looking for it in
        // the raw text catches such a record that was written into the file, while the count above
        // catches errors found on parsing.
        EXPECT_FALSE(data.contains("X-LIC-ERROR")) << data.constData();
        // The parsed component belongs to the caller. The checks since the ASSERT are EXPECTs,
        // which do not leave the loop early, so this line is reached for each component that was
        // parsed.
        icalcomponent_free(parsed);
    }
}

TEST(VdirCalendarStoreRootsTests, SettingsListOtherRootsElseTheDefault) {
    QTemporaryDir folder;
    UserDefaults settings(QStringLiteral("calendar-roots"), folder.path());
    const QList<VdirRoot> defaults = VdirCalendarStore::configuredRoots(settings);
    ASSERT_EQ(defaults.size(), 1);
    EXPECT_TRUE(defaults[0].path.endsWith(QStringLiteral("/ondrix/calendars")));
    // The second path contains a detour through its parent folder. It must come back in its plain
    // form, ending in sync, so that one folder is not known under several spellings.
    settings.set(QStringList{folder.filePath(QStringLiteral("khal")), folder.filePath(QStringLiteral("sync/../sync"))},
                 VdirCalendarStore::rootsSettingsKey());
    const QList<VdirRoot> roots = VdirCalendarStore::configuredRoots(settings);
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots[0].path, folder.filePath(QStringLiteral("khal")));
    EXPECT_EQ(roots[1].path, folder.filePath(QStringLiteral("sync")));
    // Calendars are grouped by source, so two roots sharing one identifier could not be told
    // apart.
    EXPECT_NE(roots[0].sourceIdentifier, roots[1].sourceIdentifier);
}

TEST(VdirCalendarStoreAccessTests, AccessIsKeptInTheSettingsAndOddValuesAskAgain) {
    QTemporaryDir folder;
    auto settings = std::make_shared<UserDefaults>(QStringLiteral("calendar-access"), folder.path());
    {
        // The inner scope destroys this object before another one opens the same settings, so the
        // denied status can only have come from there.
        CalendarAccess access(settings);
        access.setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::denied);
    }
    CalendarAccess reopened(settings);
    EXPECT_EQ(reopened.status(CalendarEntityType::event), CalendarAuthorizationStatus::denied);
    EXPECT_EQ(reopened.status(CalendarEntityType::reminder), CalendarAuthorizationStatus::notDetermined);
    // 99 is no status the store knows. The object already open reads the setting anew and treats
    // the odd value like a missing one, so the user would be asked again instead of access being
    // granted.
    settings->set(99, CalendarAccess::settingsKey(CalendarEntityType::reminder));
    EXPECT_EQ(reopened.status(CalendarEntityType::reminder), CalendarAuthorizationStatus::notDetermined);
    // An answer that comes after the access object is gone goes nowhere.
    std::function<void(bool)> lateAnswer;
    std::optional<bool> granted;
    {
        CalendarAccess shortLived;
        // The prompt does not answer; it only stores the callback, so the request is still open
        // when shortLived is destroyed.
        shortLived.setPrompt([&](CalendarEntityType, std::function<void(bool)> answer) { lateAnswer = answer; });
        shortLived.requestAccess(CalendarEntityType::event, [&](bool value) { granted = value; });
    }
    ASSERT_TRUE(lateAnswer);
    lateAnswer(true);
    // The requester's own callback still receives the late answer. It writes to granted by
    // reference, so granted has to live longer than the pending request, as it does here.
    EXPECT_EQ(granted, true);
}

// An outside program's edit in a watched folder is announced, and the next
// read sees it.
TEST(VdirCalendarStoreWatchThreadTests, AnOutsideEditIsAnnounced) {
    VdirHarness h;
    h.grantAll();
    const StoredCalendar calendar = h.addCalendar(QStringLiteral("Work"), CalendarEntityMask::event);
    // The folder is read once while still empty, so the event found later must come from a fresh
    // read after the outside write.
    ASSERT_TRUE(h.store().events({at(0), at(7), std::nullopt}).isEmpty());
    ASSERT_TRUE(h.vdir().startWatching());
    std::mutex mutex;
    std::condition_variable changed;
    int notifications = 0;
    // Observes this store only. The callback may run on another thread, hence the mutex around the
    // counter, and it holds references to locals, so it must be removed before they go out of
    // scope.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        CalendarStore::changedNotification, &h.store(), [&](const Notification &) {
            std::lock_guard lock(mutex);
            ++notifications;
            changed.notify_all();
        });
    writeFile(h.folderOf(calendar) + QStringLiteral("/outside.ics"), eventText("outside", "20240109T090000Z"));
    {
        std::unique_lock lock(mutex);
        // The predicate covers a notification that came before the wait began as well as a wake-up
        // without cause. Ten seconds is only the limit for a failing run. EXPECT rather than
        // ASSERT lets the test go on to remove the observer.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return notifications > 0; }));
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    const QList<StoredEvent> events = h.store().events({at(0), at(7), std::nullopt});
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].title, QStringLiteral("outside"));
    h.vdir().stopWatching();
}

} // namespace
