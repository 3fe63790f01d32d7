// Files as other calendar programs write them, read and changed through the
// vdir store: what the standard says they mean, and edits those programs
// notice without losing what they wrote.
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <libical/ical.h>
#include "CalendarStoreHarness.h"
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"

using namespace calendarstoretests;

namespace {

QByteArray fixture(const QString &relativePath) {
    return readFile(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + QStringLiteral("/Tests/Platform/CalendarStore/Fixtures/") +
                    relativePath);
}

/// The file's lines with folding undone, as a reader sees them.
QStringList unfoldedLines(const QByteArray &data) {
    QString text = QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n "), QString()).replace(QStringLiteral("\r\n\t"), QString());
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QStringList linesStartingWith(const QByteArray &data, const QString &prefix) {
    QStringList found;
    for (const QString &line : unfoldedLines(data))
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

class ICalendarFileTests : public VdirCalendarTest {
protected:
    QString identifierOf(const char *uid) const { return calendar.calendarIdentifier + u':' + QString::fromUtf8(uid); }
    StoredEvent event(const char *uid) {
        const auto found = h.store().event(identifierOf(uid));
        EXPECT_TRUE(found) << uid;
        return found.value_or(StoredEvent());
    }
    StoredReminder reminder(const char *uid) {
        const auto item = h.store().calendarItem(identifierOf(uid));
        EXPECT_TRUE(item && std::holds_alternative<StoredReminder>(*item)) << uid;
        return item && std::holds_alternative<StoredReminder>(*item) ? std::get<StoredReminder>(*item) : StoredReminder();
    }
};

// A series given as a start and extra dates begins with its start: it is
// an occurrence whether or not a rule follows.
TEST_F(ICalendarFileTests, TheStartOfASeriesIsAlwaysAnOccurrence) {
    const struct {
        const char *uid;
        const char *lines;
        Date windowStart;
        QList<Date> expected;
    } cases[] = {
        {"extra-dates", "DTSTART:20240110T090000Z\r\nRDATE:20240112T090000Z\r\nRDATE:20240115T090000Z\r\n", at(0),
         {at(2, 9), at(4, 9), at(7, 9)}},
        {"extra-dates-in-one-line", "DTSTART:20240110T090000Z\r\nRDATE:20240112T090000Z,20240115T090000Z\r\n", at(0),
         {at(2, 9), at(4, 9), at(7, 9)}},
        {"extra-days", "DTSTART;VALUE=DATE:20240110\r\nRDATE;VALUE=DATE:20240112\r\n", at(0), {at(2), at(4)}},
        {"start-excluded", "DTSTART:20240110T090000Z\r\nRDATE:20240112T090000Z\r\nEXDATE:20240110T090000Z\r\n", at(0),
         {at(4, 9)}},
        {"window-after-start", "DTSTART:20240110T090000Z\r\nRDATE:20240112T090000Z\r\n", at(3), {at(4, 9)}},
        {"rule-and-extra-date", "DTSTART:20240110T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\nRDATE:20240115T090000Z\r\n",
         at(0), {at(2, 9), at(3, 9), at(7, 9)}},
    };
    for (const auto &c : cases)
        writeFile(pathOf(QString::fromUtf8(c.uid) + QStringLiteral(".ics")),
                  calendarText("BEGIN:VEVENT\r\nUID:" + QByteArray(c.uid) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\n" +
                          c.lines + "END:VEVENT\r\n"));
    h.vdir().refreshSourcesIfNecessary();
    for (const auto &c : cases) {
        QList<Date> starts;
        for (const StoredEvent &occurrence : h.store().events({c.windowStart, at(14), std::nullopt}))
            if (occurrence.calendarItemExternalIdentifier == QString::fromUtf8(c.uid)) {
                starts.append(occurrence.startDate);
                EXPECT_TRUE(occurrence.hasRecurrenceRules) << c.uid;
            }
        EXPECT_EQ(starts, c.expected) << c.uid;
    }
}

// A file of many items (as a whole calendar exported at once) answers a range
// with every occurrence that overlaps it: items outside the range are
// skipped, never lost.
TEST_F(ICalendarFileTests, OneFileOfManyItemsAnswersWhatOverlaps) {
    struct Occurrence {
        QString title;
        double start;
        double length;
    };
    QList<Occurrence> model;
    std::mt19937 random(62);
    QByteArray together;
    for (int i = 0; i < 150; ++i) {
        const QByteArray uid = "item-" + QByteArray::number(i);
        const double start = at(0).timeIntervalSinceReferenceDate() + double(random() % (14 * 96)) * 900;
        const QByteArray startText = QDateTime::fromSecsSinceEpoch(qint64(Date::withTimeIntervalSinceReferenceDate(start)
                                                                                .timeIntervalSince1970()),
                                                                   QTimeZone::utc())
                                         .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
                                         .toUtf8();
        QByteArray lines = "DTSTART:" + startText + "\r\n";
        double length = 45 * 60;
        int count = 1;
        switch (random() % 5) {
        case 0: length = 0; break;
        case 1: length = 2 * 86400 + 3 * 3600; break;
        case 2: count = 3; lines += "RRULE:FREQ=DAILY;COUNT=3\r\n"; break;
        default: break;
        }
        lines += "DURATION:PT" + QByteArray::number(qint64(length)) + "S\r\n";
        for (int n = 0; n < count; ++n)
            model.append({QString::fromUtf8(uid), start + n * 86400.0, length});
        together += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:" + uid + "\r\n" + lines +
                    "END:VEVENT\r\n";
    }
    put(QStringLiteral("together.ics"), calendarText(together));
    for (int window = 0; window < 60; ++window) {
        // Half the windows begin where an item begins, the edge a skip gets wrong.
        const double start = window % 2 ? model[qsizetype(random() % model.size())].start
                                        : at(-1).timeIntervalSinceReferenceDate() + double(random() % (16 * 96)) * 900;
        const double end = start + double(1 + random() % (3 * 96)) * 900;
        QStringList expected;
        for (const Occurrence &occurrence : model) {
            const double occurrenceEnd = occurrence.start + occurrence.length;
            if (occurrence.start < end && (occurrenceEnd > start || (occurrence.length == 0 && occurrence.start >= start)))
                expected.append(occurrence.title + u'@' + QString::number(qint64(occurrence.start)));
        }
        QStringList found;
        for (const StoredEvent &event : h.store().events({Date::withTimeIntervalSinceReferenceDate(start),
                                                          Date::withTimeIntervalSinceReferenceDate(end), std::nullopt}))
            found.append(event.title + u'@' + QString::number(qint64(event.startDate.timeIntervalSinceReferenceDate())));
        expected.sort();
        found.sort();
        EXPECT_EQ(found, expected) << "window " << window;
    }
}

// An invitation from a mail program defines its zone under a name of its
// own. Moved by the store, the event stays in that zone, so a reader
// anywhere else sees the same moment.
TEST_F(ICalendarFileTests, AZoneTheFileDefinesStaysWhenTheItemMoves) {
    const QByteArray invitation = fixture(QStringLiteral("invitations/review.ics"));
    ASSERT_FALSE(invitation.isEmpty());
    put(QStringLiteral("review.ics"), invitation);
    const char *uid = "040000008200E00074C5B7101A82E00800000000A1B2C3D4E5F6";
    StoredEvent review = event(uid);
    EXPECT_EQ(review.startDate, at(1, 8));
    EXPECT_EQ(review.timeZone, QStringLiteral("Europe/Berlin")) << "the IANA zone its name stands for";
    review.startDate = at(2, 8);
    review.endDate = at(2, 9);
    h.store().saveEvent(review, CalendarSpan::thisEvent);

    // A to-do in the same zone, its due date moved an hour.
    const QByteArray zoneDefinition =
        invitation.mid(invitation.indexOf("BEGIN:VTIMEZONE"),
                       invitation.indexOf("END:VTIMEZONE\r\n") + 15 - invitation.indexOf("BEGIN:VTIMEZONE"));
    put(QStringLiteral("task.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Program//EN\r\n" + zoneDefinition +
                                        "BEGIN:VTODO\r\nUID:task\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Prepare\r\n"
                                        "DUE;TZID=W. Europe Standard Time:20240109T100000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    StoredReminder task = reminder("task");
    ASSERT_TRUE(task.dueDateComponents);
    ASSERT_TRUE(task.dueDateComponents->timeZone);
    EXPECT_EQ(task.dueDateComponents->timeZone->identifier(), QStringLiteral("Europe/Berlin"));
    task.dueDateComponents->hour = 11;
    h.store().saveReminder(task);

    for (const char *name : {"review.ics", "task.ics"}) {
        const QByteArray written = readFile(pathOf(QString::fromUtf8(name)));
        EXPECT_EQ(linesStartingWith(written, QStringLiteral("BEGIN:VTIMEZONE")).size(), 1) << written.constData();
        EXPECT_EQ(linesStartingWith(written, QStringLiteral("TZID:W. Europe Standard Time")).size(), 1) << written.constData();
    }
    // Read where floating times would mean Tokyo's.
    VdirCalendarStoreConfiguration configuration;
    configuration.roots.append(VdirRoot{h.rootPath(), QStringLiteral("Tokyo"), QStringLiteral("tokyo"), StoredCalendarType::local});
    configuration.floatingTimeZone = QStringLiteral("Asia/Tokyo");
    VdirCalendarStore tokyo(configuration, std::make_shared<CalendarAccess>());
    tokyo.access()->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
    tokyo.access()->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
    const auto moved = tokyo.event(identifierOf(uid));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->startDate, at(2, 8));
    EXPECT_EQ(moved->endDate, at(2, 9));
    const auto movedTask = tokyo.calendarItem(identifierOf("task"));
    ASSERT_TRUE(movedTask);
    const DateComponents due = *std::get<StoredReminder>(*movedTask).dueDateComponents;
    EXPECT_EQ(due.hour, 11);
    ASSERT_TRUE(due.timeZone);
    EXPECT_EQ(due.timeZone->identifier(), QStringLiteral("Europe/Berlin"));
}

// A relative alarm counts from what its trigger names: an event's start or
// end, a to-do's start or due date. The store counts an event's alarms from
// its start and a to-do's from its due date.
TEST_F(ICalendarFileTests, RelativeAlarmsCountFromWhatTheyName) {
    const struct {
        const char *uid;
        const char *component;
        const char *times;
        const char *trigger;
        double offset;
    } cases[] = {
        {"end", "VEVENT", "DTSTART:20240108T090000Z\r\nDTEND:20240108T100000Z", "TRIGGER;RELATED=END:-PT10M", 50 * 60},
        {"start", "VEVENT", "DTSTART:20240108T090000Z\r\nDTEND:20240108T100000Z", "TRIGGER;RELATED=START:-PT10M", -600},
        {"plain", "VEVENT", "DTSTART:20240108T090000Z\r\nDTEND:20240108T100000Z", "TRIGGER:-PT10M", -600},
        {"end-by-duration", "VEVENT", "DTSTART:20240108T090000Z\r\nDURATION:PT2H", "TRIGGER;RELATED=END:PT0S", 7200},
        {"all-day-end", "VEVENT", "DTSTART;VALUE=DATE:20240108", "TRIGGER;RELATED=END:-PT1H", 23 * 3600},
        {"due", "VTODO", "DTSTART:20240108T080000Z\r\nDUE:20240108T120000Z", "TRIGGER;RELATED=END:-PT30M", -1800},
        {"to-do-start", "VTODO", "DTSTART:20240108T080000Z\r\nDUE:20240108T120000Z", "TRIGGER:PT0S", -4 * 3600},
        {"due-only", "VTODO", "DUE:20240108T120000Z", "TRIGGER:-PT5M", -300},
    };
    for (const auto &c : cases)
        writeFile(pathOf(QString::fromUtf8(c.uid) + QStringLiteral(".ics")),
                  calendarText("BEGIN:" + QByteArray(c.component) + "\r\nUID:" + c.uid +
                          "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\n" + c.times +
                          "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n" + c.trigger +
                          "\r\nEND:VALARM\r\nEND:" + c.component + "\r\n"));
    h.vdir().refreshSourcesIfNecessary();
    for (const auto &c : cases) {
        const QList<StoredAlarm> alarms =
            QByteArray(c.component) == "VEVENT" ? event(c.uid).alarms : reminder(c.uid).alarms;
        ASSERT_EQ(alarms.size(), 1) << c.uid;
        EXPECT_EQ(alarms[0].relativeOffset, c.offset) << c.uid;
    }

    // The store's own to-do alarms name the due date, which the standard's
    // default (the start) would not.
    StoredReminder task;
    task.calendarIdentifier = calendar.calendarIdentifier;
    task.title = QStringLiteral("Call back");
    DateComponents start;
    start.year = 2024;
    start.month = 1;
    start.day = 8;
    start.hour = 8;
    start.minute = start.second = 0;
    start.timeZone = TimeZone::gmt();
    DateComponents due = start;
    due.hour = 12;
    task.startDateComponents = start;
    task.dueDateComponents = due;
    StoredAlarm alarm;
    alarm.relativeOffset = -900;
    task.alarms = {alarm};
    const StoredReminder saved = h.store().saveReminder(task);
    EXPECT_EQ(reminder(saved.calendarItemExternalIdentifier.toUtf8().constData()).alarms, task.alarms);
    const QByteArray written = readFile(pathOf(saved.calendarItemExternalIdentifier + QStringLiteral(".ics")));
    EXPECT_EQ(linesStartingWith(written, QStringLiteral("TRIGGER")), QStringList{QStringLiteral("TRIGGER;RELATED=END:-PT15M")});
    std::lock_guard guard(ICalendarFile::lock());
    icalcomponent *parsed = icalparser_parse_string(written.constData());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(icalrestriction_check(parsed)) << written.constData();
    icalcomponent_free(parsed);
}

// Alarms the store did not change stay as their program wrote them: their
// texts, their own properties, and alarms the store cannot show.
TEST_F(ICalendarFileTests, AlarmsTheStoreDidNotChangeStayAsTheyWere) {
    const QByteArray leave = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Leave now\r\nTRIGGER;RELATED=END:-PT10M\r\n"
                             "X-OTHER-APP-SNOOZE:PT5M\r\nEND:VALARM\r\n";
    const QByteArray chime = "BEGIN:VALARM\r\nACTION:AUDIO\r\nATTACH:file:///sounds/chime.wav\r\nTRIGGER:-PT1H\r\n"
                             "X-OTHER-APP-VOLUME:3\r\nEND:VALARM\r\n";
    const QByteArray untriggered = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Someday\r\nEND:VALARM\r\n";
    put(QStringLiteral("talk.ics"), calendarText("BEGIN:VEVENT\r\nUID:talk\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Talk\r\n"
                                            "DTSTART:20240108T090000Z\r\nDTEND:20240108T100000Z\r\n" +
                                            leave + chime + untriggered + "END:VEVENT\r\n"));
    const auto alarmBlocks = [&]() {
        const QString text = QStringList(unfoldedLines(readFile(pathOf(QStringLiteral("talk.ics"))))).join(u'\n');
        QStringList blocks;
        static const QRegularExpression block(QStringLiteral("BEGIN:VALARM\n(.*?)\nEND:VALARM"),
                                              QRegularExpression::DotMatchesEverythingOption);
        for (auto it = block.globalMatch(text); it.hasNext();) {
            QStringList lines = it.next().captured(1).split(u'\n');
            lines.sort();   // a writer may order a component's lines as it likes
            blocks.append(lines.join(u'|'));
        }
        return blocks;
    };
    const auto sortedLines = [](const QByteArray &valarm) {
        QStringList lines = unfoldedLines(valarm);
        lines.removeFirst();
        lines.removeLast();
        lines.sort();
        return lines.join(u'|');
    };

    StoredEvent talk = event("talk");
    ASSERT_EQ(talk.alarms.size(), 2);
    StoredAlarm added;
    added.relativeOffset = -86400;
    talk.alarms.append(added);
    talk = h.store().saveEvent(talk, CalendarSpan::thisEvent);
    QStringList blocks = alarmBlocks();
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_TRUE(blocks.contains(sortedLines(leave))) << blocks.join(u'\n').toStdString();
    EXPECT_TRUE(blocks.contains(sortedLines(chime))) << blocks.join(u'\n').toStdString();
    EXPECT_TRUE(blocks.contains(sortedLines(untriggered))) << blocks.join(u'\n').toStdString();
    EXPECT_EQ(talk.alarms.size(), 3);
    EXPECT_TRUE(talk.alarms.contains(added));

    // Taking one away leaves the others as they are.
    talk.alarms.removeIf([](const StoredAlarm &alarm) { return alarm.soundName.isEmpty() && alarm.relativeOffset == 3000; });
    ASSERT_EQ(talk.alarms.size(), 2);
    h.store().saveEvent(talk, CalendarSpan::thisEvent);
    blocks = alarmBlocks();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_FALSE(blocks.contains(sortedLines(leave)));
    EXPECT_TRUE(blocks.contains(sortedLines(chime)));
    EXPECT_TRUE(blocks.contains(sortedLines(untriggered)));
}

// A place with coordinates reads the same whether its writer took it for a
// link (as it is meant) or for text, with the comma escaped (as khal does).
TEST_F(ICalendarFileTests, CoordinatesOfAPlaceReadAsLinkOrAsText) {
    for (const char *form : {"geo:52.52,13.405", "geo:52.52\\,13.405"}) {
        put(QStringLiteral("place.ics"),
            calendarText("BEGIN:VEVENT\r\nUID:place\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\nDTSTART:20240108T090000Z\r\n"
                         "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Office:" +
                         QByteArray(form) + "\r\nEND:VEVENT\r\n"));
        const std::optional<StoredLocation> place = event("place").structuredLocation;
        ASSERT_TRUE(place) << form;
        EXPECT_EQ(place->title, QStringLiteral("Office")) << form;
        EXPECT_EQ(place->geoLocation, (GeoLocation{52.52, 13.405})) << form;
    }
}

// A change of an item's times raises its SEQUENCE, as the standard asks, so
// that other programs take it for news; other changes leave it.
TEST_F(ICalendarFileTests, AChangeOfTimeRaisesTheSequence) {
    const auto dayLater = [](Date date) { return Date::withTimeInterval(86400, date); };
    const struct {
        const char *uid;
        const char *lines;
        std::function<void(CalendarStore &, const QString &)> edit;
        QStringList expected;
    } cases[] = {
        {"moved", "DTSTART:20240108T090000Z\r\nDURATION:PT1H\r\nSEQUENCE:3\r\n",
         [&](CalendarStore &store, const QString &identifier) {
             StoredEvent event = *store.event(identifier);
             event.startDate = dayLater(event.startDate);
             event.endDate = dayLater(event.endDate);
             store.saveEvent(event, CalendarSpan::thisEvent);
         },
         {QStringLiteral("SEQUENCE:4")}},
        {"moved-first-time", "DTSTART:20240108T090000Z\r\nDURATION:PT1H\r\n",
         [&](CalendarStore &store, const QString &identifier) {
             StoredEvent event = *store.event(identifier);
             event.endDate = dayLater(event.endDate);
             store.saveEvent(event, CalendarSpan::thisEvent);
         },
         {QStringLiteral("SEQUENCE:1")}},
        {"renamed", "DTSTART:20240108T090000Z\r\nDURATION:PT1H\r\nSEQUENCE:3\r\n",
         [&](CalendarStore &store, const QString &identifier) {
             StoredEvent event = *store.event(identifier);
             event.title = QStringLiteral("renamed");
             store.saveEvent(event, CalendarSpan::thisEvent);
         },
         {QStringLiteral("SEQUENCE:3")}},
        {"occurrence-moved", "DTSTART:20240108T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSEQUENCE:2\r\n",
         [&](CalendarStore &store, const QString &) {
             StoredEvent second = store.events({at(1), at(2), std::nullopt}).first();
             second.startDate = Date::withTimeInterval(3600, second.startDate);
             second.endDate = Date::withTimeInterval(3600, second.endDate);
             store.saveEvent(second, CalendarSpan::thisEvent);
         },
         {QStringLiteral("SEQUENCE:2"), QStringLiteral("SEQUENCE:3")}},   // the series, the moved occurrence
        {"occurrence-removed", "DTSTART:20240108T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSEQUENCE:2\r\n",
         [&](CalendarStore &store, const QString &) {
             store.removeEvent(store.events({at(1), at(2), std::nullopt}).first(), CalendarSpan::thisEvent);
         },
         {QStringLiteral("SEQUENCE:3")}},
    };
    for (const auto &c : cases) {
        put(QString::fromUtf8(c.uid) + QStringLiteral(".ics"),
            calendarText("BEGIN:VEVENT\r\nUID:" + QByteArray(c.uid) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\n" + c.lines +
                    "END:VEVENT\r\n"));
        c.edit(h.store(), identifierOf(c.uid));
        EXPECT_EQ(linesStartingWith(readFile(pathOf(QString::fromUtf8(c.uid) + QStringLiteral(".ics"))),
                                    QStringLiteral("SEQUENCE")),
                  c.expected)
            << c.uid;
        QFile::remove(pathOf(QString::fromUtf8(c.uid) + QStringLiteral(".ics")));
    }

    put(QStringLiteral("task.ics"), calendarText("BEGIN:VTODO\r\nUID:task\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\n"
                                            "DUE;VALUE=DATE:20240109\r\nSEQUENCE:1\r\nEND:VTODO\r\n"));
    StoredReminder task = reminder("task");
    task.title = QStringLiteral("renamed");
    task = h.store().saveReminder(task);
    EXPECT_EQ(linesStartingWith(readFile(pathOf(QStringLiteral("task.ics"))), QStringLiteral("SEQUENCE")),
              QStringList{QStringLiteral("SEQUENCE:1")});
    task.dueDateComponents->day = 10;
    h.store().saveReminder(task);
    EXPECT_EQ(linesStartingWith(readFile(pathOf(QStringLiteral("task.ics"))), QStringLiteral("SEQUENCE")),
              QStringList{QStringLiteral("SEQUENCE:2")});
}

// Done or open is said by COMPLETED, STATUS and PERCENT-COMPLETE together;
// a to-do re-opened or completed here says it in all three.
TEST_F(ICalendarFileTests, CompletionChangesEveryPropertyThatSaysIt) {
    // As todoman writes a completed to-do.
    const QByteArray done = fixture(QStringLiteral("vdir/tasks/3a2fd1261ba749248065a7e0cea6dad8@vm.ics"));
    ASSERT_TRUE(done.contains("PERCENT-COMPLETE:100"));
    put(QStringLiteral("done.ics"), done);
    put(QStringLiteral("half.ics"), calendarText("BEGIN:VTODO\r\nUID:half\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Half\r\n"
                                            "STATUS:IN-PROCESS\r\nPERCENT-COMPLETE:40\r\nEND:VTODO\r\n"));

    StoredReminder reopened = reminder("3a2fd1261ba749248065a7e0cea6dad8@vm");
    ASSERT_TRUE(reopened.isCompleted());
    reopened.completionDate.reset();
    h.store().saveReminder(reopened);
    StoredReminder completed = reminder("half");
    ASSERT_FALSE(completed.isCompleted());
    completed.completionDate = at(1, 12);
    h.store().saveReminder(completed);

    const QByteArray open = readFile(pathOf(QStringLiteral("done.ics")));
    EXPECT_TRUE(linesStartingWith(open, QStringLiteral("COMPLETED")).isEmpty()) << open.constData();
    EXPECT_TRUE(linesStartingWith(open, QStringLiteral("PERCENT-COMPLETE")).isEmpty()) << open.constData();
    EXPECT_EQ(linesStartingWith(open, QStringLiteral("STATUS")), QStringList{QStringLiteral("STATUS:NEEDS-ACTION")});
    EXPECT_FALSE(reminder("3a2fd1261ba749248065a7e0cea6dad8@vm").isCompleted());
    const QByteArray finished = readFile(pathOf(QStringLiteral("half.ics")));
    EXPECT_EQ(linesStartingWith(finished, QStringLiteral("PERCENT-COMPLETE")),
              QStringList{QStringLiteral("PERCENT-COMPLETE:100")});
    EXPECT_EQ(linesStartingWith(finished, QStringLiteral("STATUS")), QStringList{QStringLiteral("STATUS:COMPLETED")});
    EXPECT_EQ(linesStartingWith(finished, QStringLiteral("COMPLETED")), QStringList{QStringLiteral("COMPLETED:20240109T120000Z")});
}

} // namespace
