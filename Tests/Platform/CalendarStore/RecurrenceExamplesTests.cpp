// The recurrence rule examples of RFC 5545 (section 3.8.5.3), each with the
// occurrences the RFC lists, read through the vdir store.
#include <gtest/gtest.h>
#include "CalendarStoreHarness.h"

using namespace calendarstoretests;

namespace {

QString newYorkText(Date date) {
    return QDateTime::fromSecsSinceEpoch(qint64(date.timeIntervalSince1970()), QTimeZone("America/New_York"))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

TEST(RecurrenceExamplesTests, OccurrencesAreThoseTheStandardLists) {
    const struct {
        const char *name;
        const char *dtstart;   // America/New_York
        const char *rule;      // RRULE and EXDATE lines
        const char *windowEnd; // UTC
        QStringList expected;  // the first occurrences, New York time
        int total;             // all of them in the window; 0: as many as listed
    } cases[] = {
        {"daily for 10", "19970902T090000", "RRULE:FREQ=DAILY;COUNT=10", "19980101T000000Z",
         {"1997-09-02 09:00", "1997-09-03 09:00", "1997-09-04 09:00", "1997-09-05 09:00", "1997-09-06 09:00",
          "1997-09-07 09:00", "1997-09-08 09:00", "1997-09-09 09:00", "1997-09-10 09:00", "1997-09-11 09:00"}, 0},
        {"daily until December 24", "19970902T090000", "RRULE:FREQ=DAILY;UNTIL=19971224T000000Z", "19980301T000000Z",
         {"1997-09-02 09:00", "1997-09-03 09:00"}, 113},
        {"every other day, forever", "19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=2", "19970910T000000Z",
         {"1997-09-02 09:00", "1997-09-04 09:00", "1997-09-06 09:00", "1997-09-08 09:00"}, 0},
        {"every 10 days, 5 times", "19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=10;COUNT=5", "19980101T000000Z",
         {"1997-09-02 09:00", "1997-09-12 09:00", "1997-09-22 09:00", "1997-10-02 09:00", "1997-10-12 09:00"}, 0},
        {"weekly for 10, across the change to winter time", "19970902T090000", "RRULE:FREQ=WEEKLY;COUNT=10",
         "19980101T000000Z",
         {"1997-09-02 09:00", "1997-09-09 09:00", "1997-09-16 09:00", "1997-09-23 09:00", "1997-09-30 09:00",
          "1997-10-07 09:00", "1997-10-14 09:00", "1997-10-21 09:00", "1997-10-28 09:00", "1997-11-04 09:00"}, 0},
        {"Tuesdays and Thursdays for five weeks", "19970902T090000",
         "RRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH", "19980101T000000Z",
         {"1997-09-02 09:00", "1997-09-04 09:00", "1997-09-09 09:00", "1997-09-11 09:00", "1997-09-16 09:00",
          "1997-09-18 09:00", "1997-09-23 09:00", "1997-09-25 09:00", "1997-09-30 09:00", "1997-10-02 09:00"}, 0},
        {"first Friday, 10 months", "19970905T090000", "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR", "19990101T000000Z",
         {"1997-09-05 09:00", "1997-10-03 09:00", "1997-11-07 09:00", "1997-12-05 09:00", "1998-01-02 09:00",
          "1998-02-06 09:00", "1998-03-06 09:00", "1998-04-03 09:00", "1998-05-01 09:00", "1998-06-05 09:00"}, 0},
        {"second-to-last Monday, 6 months", "19970922T090000", "RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
         "19990101T000000Z",
         {"1997-09-22 09:00", "1997-10-20 09:00", "1997-11-17 09:00", "1997-12-22 09:00", "1998-01-19 09:00",
          "1998-02-16 09:00"}, 0},
        {"Friday the 13th, forever, but not the start", "19970902T090000",
         "RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13\r\nEXDATE;TZID=America/New_York:19970902T090000",
         "20001231T000000Z",
         {"1998-02-13 09:00", "1998-03-13 09:00", "1998-11-13 09:00", "1999-08-13 09:00", "2000-10-13 09:00"}, 0},
        {"June and July, 10 times", "19970610T090000", "RRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7", "20030101T000000Z",
         {"1997-06-10 09:00", "1997-07-10 09:00", "1998-06-10 09:00", "1998-07-10 09:00", "1999-06-10 09:00",
          "1999-07-10 09:00", "2000-06-10 09:00", "2000-07-10 09:00", "2001-06-10 09:00", "2001-07-10 09:00"}, 0},
        {"every 20th Monday of the year", "19970519T090000", "RRULE:FREQ=YEARLY;BYDAY=20MO", "19991231T000000Z",
         {"1997-05-19 09:00", "1998-05-18 09:00", "1999-05-17 09:00"}, 0},
        {"election day", "19961105T090000",
         "RRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "20050101T000000Z",
         {"1996-11-05 09:00", "2000-11-07 09:00", "2004-11-02 09:00"}, 0},
        {"last work day of the month", "19970929T090000", "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
         "19980401T000000Z",
         {"1997-09-30 09:00", "1997-10-31 09:00", "1997-11-28 09:00", "1997-12-31 09:00", "1998-01-30 09:00",
          "1998-02-27 09:00", "1998-03-31 09:00"}, 0},
        // The standard also lists 15:00, which lies after its own UNTIL
        // (17:00 UTC is 13:00 in New York that day).
        {"every 3 hours, 9 to 5", "19970902T090000", "RRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z",
         "19970910T000000Z", {"1997-09-02 09:00", "1997-09-02 12:00"}, 0},
        {"every 15 minutes, 6 times", "19970902T090000", "RRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=6", "19970910T000000Z",
         {"1997-09-02 09:00", "1997-09-02 09:15", "1997-09-02 09:30", "1997-09-02 09:45", "1997-09-02 10:00",
          "1997-09-02 10:15"}, 0},
    };
    VdirHarness h;
    h.grantAll();
    const StoredCalendar calendar = h.addCalendar(QStringLiteral("RFC"), CalendarEntityMask::event);
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString uid = QStringLiteral("rfc-%1").arg(++index);
        writeFile(h.folderOf(calendar) + u'/' + uid + QStringLiteral(".ics"),
                  QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:") +
                      uid.toUtf8() + "\r\nDTSTAMP:19970901T000000Z\r\nDTSTART;TZID=America/New_York:" + c.dtstart +
                      "\r\nDURATION:PT1H\r\n" + c.rule + "\r\nSUMMARY:" + c.name + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        h.vdir().refreshSourcesIfNecessary();
        const QDateTime windowEnd = QDateTime::fromString(QString::fromLatin1(c.windowEnd), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        QList<StoredEvent> events = h.store().events(
            {Date::withTimeIntervalSince1970(0), Date::withTimeIntervalSince1970(double(QDateTime(windowEnd.date(), windowEnd.time(), QTimeZone::utc()).toSecsSinceEpoch())),
             std::nullopt});
        events.removeIf([&](const StoredEvent &event) { return event.calendarItemExternalIdentifier != uid; });
        QStringList found;
        for (const StoredEvent &event : events)
            found.append(newYorkText(event.startDate));
        EXPECT_EQ(found.size(), c.total ? c.total : c.expected.size());
        EXPECT_EQ(found.mid(0, c.expected.size()), c.expected);
        if (c.total == 113) {
            EXPECT_EQ(found.value(112), QStringLiteral("1997-12-23 09:00"));
        }
    }
}

} // namespace
