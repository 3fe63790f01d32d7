// The store and the desktop's own calendar programs on one folder: khal for
// events, todoman for to-dos (Debian's packages; scripts/setup installs
// them). Each side writes, the other reads, and an edit by either keeps what
// the other wrote. Skipped where the programs are not installed.
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <gtest/gtest.h>
#include "CalendarStoreHarness.h"
#include "Platform/Dates/Calendar.h"
#include "Support/TestSupport.h"

using namespace calendarstoretests;
using testsupport::s;

namespace {

/// A moment given in a zone's wall-clock time.
Date wallClock(const char *zone, int year, int month, int day, int hour = 0, int minute = 0) {
    return Date::withTimeIntervalSince1970(double(
        QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(QByteArray(zone))).toSecsSinceEpoch()));
}

Date berlin(int year, int month, int day, int hour = 0, int minute = 0) {
    return wallClock("Europe/Berlin", year, month, day, hour, minute);
}

/// One line of `khal list`, in Berlin time.
struct KhalEvent {
    QString uid, title, start, end, repeat, location, alarm, url, description;
    friend bool operator==(const KhalEvent &, const KhalEvent &) = default;
};

/// A scratch home with khal and todoman set up on one calendar folder, and
/// the store over the same folder. Every program reads and shows times in
/// Berlin, where floating times are read too.
class OtherPrograms {
public:
    OtherPrograms() {
        m_khal = QStandardPaths::findExecutable(s("khal"));
        m_todoman = QStandardPaths::findExecutable(s("todoman"));
        const QString root = m_folder.path();
        for (const char *folder : {"/calendars/events", "/calendars/tasks", "/home", "/config/todoman"})
            QDir().mkpath(root + s(folder));
        writeFile(root + s("/calendars/events/displayname"), "Events");
        writeFile(root + s("/calendars/events/.ondrix-calendar.json"), R"({"identifier":"EVENTS","entityTypes":["event"]})");
        writeFile(root + s("/calendars/tasks/displayname"), "Tasks");
        writeFile(root + s("/calendars/tasks/.ondrix-calendar.json"), R"({"identifier":"TASKS","entityTypes":["reminder"]})");
        writeFile(root + s("/khal.conf"),
                  "[calendars]\n[[events]]\npath = " + (root + s("/calendars/events")).toUtf8() +
                      "\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                      "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                      "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n");
        writeFile(root + s("/config/todoman/config.py"),
                  "path = \"" + (root + s("/calendars/tasks")).toUtf8() +
                      "\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n");
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(s("HOME"), root + s("/home"));
        m_environment.insert(s("XDG_CONFIG_HOME"), root + s("/config"));
        m_environment.insert(s("XDG_DATA_HOME"), root + s("/data"));
        m_environment.insert(s("XDG_CACHE_HOME"), root + s("/cache"));
        m_environment.insert(s("TZ"), s("Europe/Berlin"));
        m_environment.insert(s("LC_ALL"), s("C.UTF-8"));
        m_environment.insert(s("LANG"), s("C.UTF-8"));

        VdirCalendarStoreConfiguration configuration;
        configuration.roots.append(
            VdirRoot{root + s("/calendars"), s("Desktop"), s("desktop"), StoredCalendarType::local});
        configuration.floatingTimeZone = s("Europe/Berlin");
        auto access = std::make_shared<CalendarAccess>();
        access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
        access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
        store = std::make_unique<VdirCalendarStore>(configuration, access);
    }

    [[nodiscard]] bool available() const { return !m_khal.isEmpty() && !m_todoman.isEmpty(); }

    QByteArray khal(QStringList arguments, const QByteArray &input = {}) {
        arguments.prepend(m_folder.path() + s("/khal.conf"));
        arguments.prepend(s("-c"));
        return run(m_khal, arguments, input);
    }
    QByteArray todoman(const QStringList &arguments, const QByteArray &input = {}) { return run(m_todoman, arguments, input); }

    /// Every occurrence khal lists from `from` to `to` (days), once each.
    QList<KhalEvent> khalEvents(const QString &from, const QString &to) {
        const QByteArray listed =
            khal({s("list"), s("--day-format"), QString(), s("--format"),
                  s("{uid}|{title}|{start}|{end}|{repeat-pattern}|{location}|{alarm-symbol}|{url}|{description}"), from, to});
        QList<KhalEvent> events;
        for (const QString &line : QString::fromUtf8(listed).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(u'|');
            if (fields.size() < 9)
                continue;
            const KhalEvent event{fields[0], fields[1], fields[2], fields[3], fields[4],
                                  fields[5], fields[6].trimmed(), fields[7], fields[8]};
            if (!events.contains(event))   // an event of several days is listed on each
                events.append(event);
        }
        return events;
    }
    QList<KhalEvent> khalEventsTitled(const QString &title, const QString &from, const QString &to) {
        QList<KhalEvent> found = khalEvents(from, to);
        found.removeIf([&](const KhalEvent &event) { return event.title != title; });
        return found;
    }

    /// Every to-do todoman lists, done ones too, by summary.
    QHash<QString, QJsonObject> todos() {
        QHash<QString, QJsonObject> result;
        const QJsonArray listed = QJsonDocument::fromJson(todoman({s("--porcelain"), s("list"), s("--status"), s("ANY")})).array();
        for (const QJsonValue &todo : listed)
            result.insert(todo.toObject().value(s("summary")).toString(), todo.toObject());
        return result;
    }
    QString todoId(const QString &summary) { return QString::number(todos().value(summary).value(s("id")).toInt()); }

    QList<StoredEvent> storeEvents(Date from, Date to, const QString &title) {
        store->refreshSourcesIfNecessary();
        QList<StoredEvent> found = store->events({from, to, std::nullopt});
        found.removeIf([&](const StoredEvent &event) { return event.title != title; });
        return found;
    }
    std::optional<StoredReminder> storeReminder(const QString &title) {
        store->refreshSourcesIfNecessary();
        QList<StoredReminder> all = store->reminders({ReminderQuery::Kind::incomplete, std::nullopt, std::nullopt, std::nullopt});
        all.append(store->reminders({ReminderQuery::Kind::completed, std::nullopt, std::nullopt, std::nullopt}));
        for (const StoredReminder &reminder : all)
            if (reminder.title == title)
                return reminder;
        return std::nullopt;
    }
    QByteArray fileOf(const QString &uid, const char *calendar) {
        for (const QString &name : QDir(m_folder.path() + s("/calendars/") + s(calendar)).entryList({s("*.ics")})) {
            const QByteArray data = readFile(m_folder.path() + s("/calendars/") + s(calendar) + u'/' + name);
            if (data.contains("UID:" + uid.toUtf8()))
                return data;
        }
        return {};
    }

    std::unique_ptr<VdirCalendarStore> store;

private:
    QByteArray run(const QString &program, const QStringList &arguments, const QByteArray &input) {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        const bool finished = process.waitForFinished(60000);
        const QByteArray output = process.readAllStandardOutput();
        EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << QFileInfo(program).fileName().toStdString() << ' ' << arguments.join(u' ').toStdString() << "\n"
            << output.toStdString() << process.readAllStandardError().toStdString();
        return output;
    }

    QTemporaryDir m_folder;
    QString m_khal;
    QString m_todoman;
    QProcessEnvironment m_environment;
};

#define REQUIRE_OTHER_PROGRAMS(programs)                                                                    \
    if (!(programs).available())                                                                          \
    GTEST_SKIP() << "khal and todoman are not installed (scripts/setup installs them)"

StoredEvent draft(const QString &title, Date start, Date end, std::optional<QString> zone, bool allDay = false) {
    StoredEvent event;
    event.calendarIdentifier = s("EVENTS");
    event.title = title;
    event.startDate = start;
    event.endDate = end;
    event.timeZone = std::move(zone);
    event.isAllDay = allDay;
    return event;
}

// What the store writes, khal shows: three zones and a floating time, a whole
// day and several, location and alarm.
TEST(CalendarInteropTests, KhalShowsTheEventsTheStoreWrites) {
    OtherPrograms programs;
    REQUIRE_OTHER_PROGRAMS(programs);
    StoredEvent standup = draft(s("Berlin standup"), berlin(2024, 1, 10, 9), berlin(2024, 1, 10, 9, 30), s("Europe/Berlin"));
    standup.location = s("Room 1");
    StoredAlarm alarm;
    alarm.relativeOffset = -600;
    standup.alarms = {alarm};
    const StoredEvent drafts[] = {
        standup,
        draft(s("New York call"), wallClock("America/New_York", 2024, 1, 10, 9), wallClock("America/New_York", 2024, 1, 10, 10),
              s("America/New_York")),
        draft(s("Tokyo review"), wallClock("Asia/Tokyo", 2024, 1, 11, 9), wallClock("Asia/Tokyo", 2024, 1, 11, 10),
              s("Asia/Tokyo")),
        draft(s("Floating lunch"), berlin(2024, 1, 11, 12), berlin(2024, 1, 11, 13), std::nullopt),
        draft(s("Holiday"), berlin(2024, 1, 12), berlin(2024, 1, 13), std::nullopt, true),
        draft(s("Conference"), berlin(2024, 1, 15), berlin(2024, 1, 18), std::nullopt, true),
    };
    for (const StoredEvent &event : drafts)
        programs.store->saveEvent(event, CalendarSpan::thisEvent);

    const struct {
        const char *title, *start, *end, *location;
        bool alarmed;
    } expected[] = {
        {"Berlin standup", "2024-01-10 09:00", "2024-01-10 09:30", "Room 1", true},
        {"New York call", "2024-01-10 15:00", "2024-01-10 16:00", "", false},
        {"Tokyo review", "2024-01-11 01:00", "2024-01-11 02:00", "", false},
        {"Floating lunch", "2024-01-11 12:00", "2024-01-11 13:00", "", false},
        {"Holiday", "2024-01-12", "2024-01-12", "", false},
        {"Conference", "2024-01-15", "2024-01-17", "", false},
    };
    const QList<KhalEvent> listed = programs.khalEvents(s("2024-01-08"), s("2024-01-20"));
    ASSERT_EQ(listed.size(), qsizetype(std::size(expected)));
    for (const auto &e : expected) {
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const KhalEvent &event) { return event.title == s(e.title); });
        ASSERT_NE(found, listed.end()) << e.title;
        EXPECT_EQ(found->start, s(e.start)) << e.title;
        EXPECT_EQ(found->end, s(e.end)) << e.title;
        EXPECT_EQ(found->location, s(e.location)) << e.title;
        EXPECT_EQ(!found->alarm.isEmpty(), e.alarmed) << e.title;
    }
}

// A series khal makes reads with its fields; one occurrence removed and one
// moved by the store is what khal then shows.
TEST(CalendarInteropTests, ASeriesKhalMadeIsReadAndItsOccurrencesEditedByTheStore) {
    OtherPrograms programs;
    REQUIRE_OTHER_PROGRAMS(programs);
    programs.khal({s("new"), s("-a"), s("events"), s("--location"), s("Room 2"), s("--alarms"), s("15m"), s("--repeat"),
                   s("weekly"), s("--until"), s("2024-01-30"), s("2024-01-08"), s("14:00"), s("15:00"), s("Weekly sync"),
                   s("::"), s("Agenda")});
    programs.khal({s("new"), s("-a"), s("events"), s("2024-01-09"), s("09:00"), s("10:00"), s("America/New_York"),
                   s("Call with New York")});
    programs.khal({s("new"), s("-a"), s("events"), s("2024-01-16"), s("2024-01-18"), s("Trip")});

    const QList<StoredEvent> weekly = programs.storeEvents(berlin(2024, 1, 1), berlin(2024, 2, 15), s("Weekly sync"));
    ASSERT_EQ(weekly.size(), 4);
    for (int week = 0; week < 4; ++week) {
        EXPECT_EQ(weekly[week].startDate, berlin(2024, 1, 8 + 7 * week, 14));
        EXPECT_EQ(weekly[week].endDate, berlin(2024, 1, 8 + 7 * week, 15));
        EXPECT_EQ(weekly[week].timeZone, s("Europe/Berlin"));
        EXPECT_EQ(weekly[week].location, s("Room 2"));
        EXPECT_EQ(weekly[week].notes, s("Agenda"));
        ASSERT_EQ(weekly[week].alarms.size(), 1);
        EXPECT_EQ(weekly[week].alarms[0].relativeOffset, -900);
    }
    const QList<StoredEvent> call = programs.storeEvents(berlin(2024, 1, 1), berlin(2024, 2, 15), s("Call with New York"));
    ASSERT_EQ(call.size(), 1);
    EXPECT_EQ(call[0].startDate, wallClock("America/New_York", 2024, 1, 9, 9));
    EXPECT_EQ(call[0].timeZone, s("America/New_York"));
    const QList<StoredEvent> trip = programs.storeEvents(berlin(2024, 1, 1), berlin(2024, 2, 15), s("Trip"));
    ASSERT_EQ(trip.size(), 1);
    EXPECT_TRUE(trip[0].isAllDay);
    EXPECT_EQ(trip[0].startDate, berlin(2024, 1, 16));
    EXPECT_EQ(trip[0].endDate, berlin(2024, 1, 19));

    programs.store->removeEvent(weekly[1], CalendarSpan::thisEvent);
    StoredEvent moved = weekly[2];
    moved.startDate = berlin(2024, 1, 22, 16);
    moved.endDate = berlin(2024, 1, 22, 17);
    programs.store->saveEvent(moved, CalendarSpan::thisEvent);

    QStringList shown;
    for (const KhalEvent &event : programs.khalEventsTitled(s("Weekly sync"), s("2024-01-01"), s("2024-02-15")))
        shown.append(event.start + u'-' + event.end.right(5) + u' ' + event.location);
    EXPECT_EQ(shown, (QStringList{s("2024-01-08 14:00-15:00 Room 2"), s("2024-01-22 16:00-17:00 Room 2"),
                                  s("2024-01-29 14:00-15:00 Room 2")}));
}

// An edit on either side keeps what the other side wrote.
TEST(CalendarInteropTests, AnEventEditedByEitherSideKeepsTheOthersProperties) {
    OtherPrograms programs;
    REQUIRE_OTHER_PROGRAMS(programs);
    StoredEvent planning = draft(s("Planning"), berlin(2024, 1, 10, 11), berlin(2024, 1, 10, 12), s("Europe/Berlin"));
    planning.notes = s("ondrix://note/0F9A3C1E-2B4D-4E6F-8A1B-3C5D7E9F1A2B\n");
    planning.url = s("https://example.org/plan");
    planning.location = s("Room 3");
    planning.structuredLocation = StoredLocation{s("Room 3"), GeoLocation{52.52, 13.405}, 50};
    StoredAlarm alarm;
    alarm.relativeOffset = -1800;
    alarm.proximity = StoredAlarmProximity::enter;
    planning.alarms = {alarm};
    planning = programs.store->saveEvent(planning, CalendarSpan::thisEvent);

    // khal moves the meeting to another room.
    programs.khal({s("edit"), s("--show-past"), s("Planning")}, "l\nRoom 4\nn\n");
    const QList<StoredEvent> afterKhal = programs.storeEvents(berlin(2024, 1, 10), berlin(2024, 1, 11), s("Planning"));
    ASSERT_EQ(afterKhal.size(), 1);
    EXPECT_EQ(afterKhal[0].location, s("Room 4"));
    EXPECT_EQ(afterKhal[0].notes, planning.notes);
    EXPECT_EQ(afterKhal[0].url, planning.url);
    EXPECT_EQ(afterKhal[0].structuredLocation, planning.structuredLocation);
    EXPECT_EQ(afterKhal[0].alarms, planning.alarms);
    EXPECT_EQ(afterKhal[0].startDate, planning.startDate);

    // The store renames khal's event and gives it a second alarm.
    programs.khal({s("new"), s("-a"), s("events"), s("--location"), s("Room 5"), s("--alarms"), s("10m"), s("--url"),
                   s("https://khal.example/review"), s("2024-01-11"), s("15:00"), s("16:00"), s("Review"), s("::"),
                   s("Bring the figures")});
    QList<StoredEvent> review = programs.storeEvents(berlin(2024, 1, 11), berlin(2024, 1, 12), s("Review"));
    ASSERT_EQ(review.size(), 1);
    review[0].title = s("Quarterly review");
    StoredAlarm earlier;
    earlier.relativeOffset = -86400;
    review[0].alarms.append(earlier);
    programs.store->saveEvent(review[0], CalendarSpan::thisEvent);
    const QList<KhalEvent> shown = programs.khalEventsTitled(s("Quarterly review"), s("2024-01-11"), s("2024-01-12"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].start, s("2024-01-11 15:00"));
    EXPECT_EQ(shown[0].location, s("Room 5"));
    EXPECT_EQ(shown[0].url, s("https://khal.example/review"));
    EXPECT_EQ(shown[0].description, s("Bring the figures"));
    EXPECT_FALSE(shown[0].alarm.isEmpty());
    const QByteArray file = programs.fileOf(shown[0].uid, "events");
    EXPECT_EQ(file.count("BEGIN:VALARM"), 2) << file.constData();
    EXPECT_TRUE(file.contains("TRIGGER:-PT10M")) << file.constData();
}

// To-dos both ways: due dates with and without time, priority, completion;
// an edit on either side keeps what the other side wrote.
TEST(CalendarInteropTests, ToDosAreSharedWithTodoman) {
    OtherPrograms programs;
    REQUIRE_OTHER_PROGRAMS(programs);
    const auto components = [](int day, std::optional<int> hour, std::optional<QString> zone) {
        DateComponents result;
        result.year = 2024;
        result.month = 1;
        result.day = day;
        if (hour) {
            result.hour = *hour;
            result.minute = 30;
            result.second = 0;
            if (zone)
                result.timeZone = TimeZone::withIdentifier(*zone);
        }
        return result;
    };
    StoredReminder bank;
    bank.calendarIdentifier = s("TASKS");
    bank.title = s("Call the bank");
    bank.notes = s("Account 42");
    bank.url = s("https://bank.example/contact");
    bank.dueDateComponents = components(12, 10, s("Europe/Berlin"));
    bank.priority = 1;
    StoredAlarm alarm;
    alarm.relativeOffset = -900;
    bank.alarms = {alarm};
    StoredReminder passport = bank;
    passport.title = s("Renew passport");
    passport.notes.reset();
    passport.url.reset();
    passport.alarms.clear();
    passport.dueDateComponents = components(15, std::nullopt, std::nullopt);
    passport.priority = 9;
    StoredReminder invoice = passport;
    invoice.title = s("Send invoice");
    invoice.priority = 0;
    invoice.completionDate = berlin(2024, 1, 10, 13);
    for (const StoredReminder &reminder : {bank, passport, invoice})
        programs.store->saveReminder(reminder);

    programs.todoman({s("new"), s("-l"), s("tasks"), s("--due"), s("2024-01-11 16:00"), s("--priority"), s("high"),
                      s("--location"), s("Post office"), s("-r"), s("Buy stamps")},
                     "Small ones\n");
    programs.todoman({s("new"), s("-l"), s("tasks"), s("--due"), s("2024-01-13"), s("Water plants")});
    programs.todoman({s("done"), programs.todoId(s("Water plants"))});

    QHash<QString, QJsonObject> todos = programs.todos();
    const struct {
        const char *summary;
        Date due;
        int priority;
        bool completed;
    } expected[] = {
        {"Call the bank", berlin(2024, 1, 12, 10, 30), 1, false},
        {"Renew passport", berlin(2024, 1, 15), 9, false},
        {"Send invoice", berlin(2024, 1, 15), 0, true},
    };
    for (const auto &e : expected) {
        ASSERT_TRUE(todos.contains(s(e.summary))) << e.summary;
        const QJsonObject todo = todos.value(s(e.summary));
        EXPECT_EQ(todo.value(s("due")).toDouble(), e.due.timeIntervalSince1970()) << e.summary;
        EXPECT_EQ(todo.value(s("priority")).toInt(), e.priority) << e.summary;
        EXPECT_EQ(todo.value(s("completed")).toBool(), e.completed) << e.summary;
    }
    EXPECT_EQ(todos.value(s("Call the bank")).value(s("description")).toString(), s("Account 42"));
    EXPECT_EQ(todos.value(s("Send invoice")).value(s("completed_at")).toDouble(),
              invoice.completionDate->timeIntervalSince1970());

    const std::optional<StoredReminder> stamps = programs.storeReminder(s("Buy stamps"));
    ASSERT_TRUE(stamps);
    const int stampsPriority = todos.value(s("Buy stamps")).value(s("priority")).toInt();
    ASSERT_TRUE(stamps->dueDateComponents);
    EXPECT_EQ(platform::Calendar().date(*stamps->dueDateComponents), berlin(2024, 1, 11, 16));
    EXPECT_EQ(stamps->priority, stampsPriority);
    EXPECT_EQ(stamps->location, s("Post office"));
    EXPECT_EQ(stamps->notes, s("Small ones\n"));
    EXPECT_FALSE(stamps->isCompleted());
    std::optional<StoredReminder> plants = programs.storeReminder(s("Water plants"));
    ASSERT_TRUE(plants);
    EXPECT_TRUE(plants->isCompleted());
    ASSERT_TRUE(plants->dueDateComponents);
    EXPECT_EQ(plants->dueDateComponents->day, 13);
    EXPECT_FALSE(plants->dueDateComponents->hour);

    // todoman moves the bank call; the store's notes, address and alarm stay.
    programs.todoman({s("edit"), programs.todoId(s("Call the bank")), s("--due"), s("2024-01-13 11:00")});
    const std::optional<StoredReminder> moved = programs.storeReminder(s("Call the bank"));
    ASSERT_TRUE(moved);
    ASSERT_TRUE(moved->dueDateComponents);
    EXPECT_EQ(platform::Calendar().date(*moved->dueDateComponents), berlin(2024, 1, 13, 11));
    EXPECT_EQ(moved->notes, bank.notes);
    EXPECT_EQ(moved->url, bank.url);
    EXPECT_EQ(moved->alarms, bank.alarms);
    EXPECT_EQ(moved->priority, 1);

    // The store re-opens what todoman completed and renames what it made.
    plants->completionDate.reset();
    programs.store->saveReminder(*plants);
    StoredReminder renamed = *stamps;
    renamed.title = s("Buy stamps and envelopes");
    programs.store->saveReminder(renamed);
    todos = programs.todos();
    const QJsonObject reopened = todos.value(s("Water plants"));
    EXPECT_FALSE(reopened.value(s("completed")).toBool());
    EXPECT_EQ(reopened.value(s("percent")).toInt(), 0);
    const QJsonObject envelopes = todos.value(s("Buy stamps and envelopes"));
    EXPECT_EQ(envelopes.value(s("location")).toString(), s("Post office"));
    EXPECT_EQ(envelopes.value(s("description")).toString(), s("Small ones\n"));
    EXPECT_EQ(envelopes.value(s("priority")).toInt(), stampsPriority);
}

} // namespace
