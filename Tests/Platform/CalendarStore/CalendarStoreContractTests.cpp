// One table of behaviour every calendar store keeps, run against the store
// in memory the tests use and the real store over vdir folders.
#include <gtest/gtest.h>
#include <functional>
#include "CalendarStoreHarness.h"
#include "Platform/CalendarStore/CalendarStoreError.h"

using namespace calendarstoretests;

namespace {

using HarnessFactory = std::function<std::unique_ptr<CalendarStoreHarness>()>;

class CalendarStoreContractTests : public ::testing::TestWithParam<std::pair<const char *, HarnessFactory>> {
protected:
    void SetUp() override { h = GetParam().second(); }
    CalendarStore &store() { return h->store(); }

    StoredEvent newEvent(const StoredCalendar &calendar, const QString &title, Date start, Date end) {
        StoredEvent event;
        event.calendarIdentifier = calendar.calendarIdentifier;
        event.title = title;
        event.startDate = start;
        event.endDate = end;
        event.timeZone = QStringLiteral("UTC");
        return store().saveEvent(event, CalendarSpan::thisEvent);
    }

    static QStringList titles(const QList<StoredEvent> &events) {
        QStringList result;
        for (const StoredEvent &event : events)
            result.append(event.title);
        return result;
    }

    template <typename Call>
    static std::optional<CalendarStoreError::Case> errorOf(Call call) {
        try {
            call();
        } catch (const CalendarStoreError &error) {
            return error.errorCase();
        }
        return std::nullopt;
    }

    std::unique_ptr<CalendarStoreHarness> h;
};

TEST_P(CalendarStoreContractTests, WithoutAccessNothingIsReadOrWritten) {
    h->grantAll();
    const StoredCalendar work = h->addCalendar(QStringLiteral("Work"), CalendarEntityMask::event | CalendarEntityMask::reminder);
    const StoredEvent event = newEvent(work, QStringLiteral("Standup"), at(0, 9), at(0, 10));
    StoredReminder reminder;
    reminder.calendarIdentifier = work.calendarIdentifier;
    reminder.title = QStringLiteral("Call");
    store().saveReminder(reminder);

    for (const auto status : {CalendarAuthorizationStatus::notDetermined, CalendarAuthorizationStatus::denied,
                              CalendarAuthorizationStatus::restricted}) {
        h->access().setStatus(CalendarEntityType::event, status);
        h->access().setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
        SCOPED_TRACE(static_cast<int>(status));
        EXPECT_EQ(store().authorizationStatus(CalendarEntityType::event), status);
        EXPECT_TRUE(store().calendars(CalendarEntityType::event).isEmpty());
        EXPECT_EQ(store().calendars(CalendarEntityType::reminder).size(), 1);
        EXPECT_TRUE(store().events({at(-1), at(2), std::nullopt}).isEmpty());
        EXPECT_FALSE(store().event(event.eventIdentifier));
        EXPECT_EQ(store().calendarItems(event.calendarItemExternalIdentifier).size(), 0);
        EXPECT_EQ(errorOf([&] { store().saveEvent(event, CalendarSpan::thisEvent); }),
                  CalendarStoreError::Case::notAuthorized);
        EXPECT_EQ(errorOf([&] { store().removeEvent(event, CalendarSpan::thisEvent); }),
                  CalendarStoreError::Case::notAuthorized);
        EXPECT_EQ(store().reminders({}).size(), 1);
    }
}

TEST_P(CalendarStoreContractTests, AccessIsAskedOnceAndTheAnswerKept) {
    for (const bool answer : {true, false}) {
        h = GetParam().second();
        int asked = 0;
        h->access().setPrompt([&](CalendarEntityType, std::function<void(bool)> reply) {
            ++asked;
            reply(answer);
        });
        for (int request = 0; request < 2; ++request) {
            std::optional<bool> granted;
            store().requestAccess(CalendarEntityType::event, [&](bool value, ErrorPointer error) {
                EXPECT_FALSE(error);
                granted = value;
            });
            EXPECT_EQ(granted, answer);
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(store().authorizationStatus(CalendarEntityType::event),
                  answer ? CalendarAuthorizationStatus::authorized : CalendarAuthorizationStatus::denied);
        EXPECT_EQ(store().authorizationStatus(CalendarEntityType::reminder), CalendarAuthorizationStatus::notDetermined);
    }
    // With no one to ask, a request answers what is kept.
    h = GetParam().second();
    std::optional<bool> granted;
    store().requestAccess(CalendarEntityType::reminder, [&](bool value, ErrorPointer) { granted = value; });
    EXPECT_EQ(granted, false);
    EXPECT_EQ(store().authorizationStatus(CalendarEntityType::reminder), CalendarAuthorizationStatus::notDetermined);
}

TEST_P(CalendarStoreContractTests, CalendarsAreListedByTheKindsTheyHold) {
    h->grantAll();
    const StoredCalendar events = h->addCalendar(QStringLiteral("A Events"), CalendarEntityMask::event);
    const StoredCalendar both = h->addCalendar(QStringLiteral("B Both"), CalendarEntityMask::event | CalendarEntityMask::reminder);
    const StoredCalendar lists = h->addCalendar(QStringLiteral("C Lists"), CalendarEntityMask::reminder);
    const auto identifiers = [](const QList<StoredCalendar> &calendars) {
        QStringList result;
        for (const StoredCalendar &calendar : calendars)
            result.append(calendar.calendarIdentifier);
        return result;
    };
    EXPECT_EQ(identifiers(store().calendars(CalendarEntityType::event)),
              (QStringList{events.calendarIdentifier, both.calendarIdentifier}));
    EXPECT_EQ(identifiers(store().calendars(CalendarEntityType::reminder)),
              (QStringList{both.calendarIdentifier, lists.calendarIdentifier}));
    ASSERT_TRUE(store().calendar(lists.calendarIdentifier));
    EXPECT_EQ(store().calendar(lists.calendarIdentifier)->title, QStringLiteral("C Lists"));
    EXPECT_FALSE(store().calendar(QStringLiteral("NO-SUCH-CALENDAR")));
    EXPECT_EQ(errorOf([&] { newEvent(lists, QStringLiteral("x"), at(0), at(0, 1)); }),
              CalendarStoreError::Case::invalidItem);
}

TEST_P(CalendarStoreContractTests, ReadOnlyCalendarsRefuseWritesAndAreNeverTheDefault) {
    h->grantAll();
    const StoredCalendar locked = h->addCalendar(QStringLiteral("A Holidays"), CalendarEntityMask::event, false);
    const StoredCalendar mine = h->addCalendar(QStringLiteral("B Mine"), CalendarEntityMask::event);
    EXPECT_EQ(errorOf([&] { newEvent(locked, QStringLiteral("x"), at(0), at(0, 1)); }),
              CalendarStoreError::Case::calendarReadOnly);
    ASSERT_TRUE(store().defaultCalendarForNewEvents());
    EXPECT_EQ(store().defaultCalendarForNewEvents()->calendarIdentifier, mine.calendarIdentifier);
    EXPECT_FALSE(store().defaultCalendarForNewReminders());
}

// A query from 09:00 to 11:00 takes what overlaps it; touching is not
// overlapping, and an event of no length counts where it starts.
TEST_P(CalendarStoreContractTests, RangeQueriesTakeWhatOverlaps) {
    h->grantAll();
    const StoredCalendar work = h->addCalendar(QStringLiteral("Work"), CalendarEntityMask::event);
    const StoredCalendar home = h->addCalendar(QStringLiteral("Home"), CalendarEntityMask::event);
    const struct {
        const char *title;
        Date start, end;
        bool expected;
    } cases[] = {
        {"ends at start", at(0, 8), at(0, 9), false},
        {"overlaps start", at(0, 8, 30), at(0, 9, 30), true},
        {"inside", at(0, 10), at(0, 10, 30), true},
        {"overlaps end", at(0, 10, 30), at(0, 12), true},
        {"starts at end", at(0, 11), at(0, 12), false},
        {"spans", at(0, 7), at(0, 13), true},
        {"no length at start", at(0, 9), at(0, 9), true},
        {"no length at end", at(0, 11), at(0, 11), false},
        {"next day", at(1, 9, 30), at(1, 10), false},
    };
    QStringList expected;
    for (const auto &c : cases) {
        newEvent(work, QString::fromUtf8(c.title), c.start, c.end);
        if (c.expected)
            expected.append(QString::fromUtf8(c.title));
    }
    newEvent(home, QStringLiteral("at home"), at(0, 10), at(0, 10, 30));
    QStringList found = titles(store().events({at(0, 9), at(0, 11), QStringList{work.calendarIdentifier}}));
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(store().events({at(0, 9), at(0, 11), std::nullopt}).size(), expected.size() + 1);
    EXPECT_TRUE(store().events({at(0, 9), at(0, 11), QStringList{}}).isEmpty());
    EXPECT_TRUE(store().events({at(0, 11), at(0, 9), std::nullopt}).isEmpty());
}

TEST_P(CalendarStoreContractTests, OneOccurrenceChangesAloneWithThisEvent) {
    h->grantAll();
    const StoredCalendar work = h->addCalendar(QStringLiteral("Work"), CalendarEntityMask::event);
    const StoredEvent series = h->addDailySeries(work, QStringLiteral("Standup"), at(0, 9), 900, 5);
    QList<StoredEvent> occurrences = store().events({at(0), at(7), std::nullopt});
    ASSERT_EQ(occurrences.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(occurrences[i].eventIdentifier, series.eventIdentifier);
        EXPECT_EQ(occurrences[i].startDate, at(i, 9));
        EXPECT_EQ(occurrences[i].endDate, at(i, 9, 15));
        EXPECT_EQ(occurrences[i].occurrenceDate, at(i, 9));
        EXPECT_TRUE(occurrences[i].hasRecurrenceRules);
    }
    EXPECT_EQ(store().events({at(1, 9, 10), at(2, 9, 5), std::nullopt}).size(), 2);

    // The third one moves an hour later; the others stay.
    StoredEvent moved = occurrences[2];
    moved.startDate = at(2, 10);
    moved.endDate = at(2, 10, 15);
    moved.title = QStringLiteral("Late standup");
    const StoredEvent saved = store().saveEvent(moved, CalendarSpan::thisEvent);
    EXPECT_TRUE(saved.eventIdentifier.startsWith(series.eventIdentifier + QStringLiteral("/RID=")))
        << saved.eventIdentifier.toStdString();
    EXPECT_TRUE(saved.isDetached);
    EXPECT_EQ(saved.occurrenceDate, at(2, 9));
    EXPECT_EQ(saved.startDate, at(2, 10));
    ASSERT_TRUE(store().event(saved.eventIdentifier));
    EXPECT_EQ(store().event(saved.eventIdentifier)->title, QStringLiteral("Late standup"));

    occurrences = store().events({at(0), at(7), std::nullopt});
    ASSERT_EQ(occurrences.size(), 5);
    EXPECT_EQ(titles(occurrences), (QStringList{QStringLiteral("Standup"), QStringLiteral("Standup"),
                                                 QStringLiteral("Late standup"), QStringLiteral("Standup"),
                                                 QStringLiteral("Standup")}));
    EXPECT_EQ(occurrences[2].startDate, at(2, 10));

    // The fourth one goes; so does the moved one, by its own identifier.
    store().removeEvent(occurrences[3], CalendarSpan::thisEvent);
    store().removeEvent(*store().event(saved.eventIdentifier), CalendarSpan::thisEvent);
    occurrences = store().events({at(0), at(7), std::nullopt});
    ASSERT_EQ(occurrences.size(), 3);
    EXPECT_EQ(occurrences[0].startDate, at(0, 9));
    EXPECT_EQ(occurrences[1].startDate, at(1, 9));
    EXPECT_EQ(occurrences[2].startDate, at(4, 9));
    EXPECT_FALSE(store().event(saved.eventIdentifier));

    EXPECT_EQ(errorOf([&] { store().saveEvent(occurrences[0], CalendarSpan::futureEvents); }),
              CalendarStoreError::Case::unsupportedSpan);
}

TEST_P(CalendarStoreContractTests, ItemsAreFoundByEachIdentifier) {
    h->grantAll();
    const StoredCalendar work = h->addCalendar(QStringLiteral("Work"), CalendarEntityMask::event | CalendarEntityMask::reminder);
    const StoredEvent event = newEvent(work, QStringLiteral("Review"), at(0, 14), at(0, 15));
    StoredReminder draft;
    draft.calendarIdentifier = work.calendarIdentifier;
    draft.title = QStringLiteral("Send notes");
    const StoredReminder reminder = store().saveReminder(draft);

    EXPECT_FALSE(event.eventIdentifier.isEmpty());
    EXPECT_FALSE(event.calendarItemExternalIdentifier.isEmpty());
    ASSERT_TRUE(store().event(event.eventIdentifier));
    EXPECT_EQ(store().event(event.eventIdentifier)->title, QStringLiteral("Review"));
    const auto item = store().calendarItem(event.calendarItemIdentifier);
    ASSERT_TRUE(item && std::holds_alternative<StoredEvent>(*item));
    const auto reminderItem = store().calendarItem(reminder.calendarItemIdentifier);
    ASSERT_TRUE(reminderItem && std::holds_alternative<StoredReminder>(*reminderItem));
    EXPECT_EQ(std::get<StoredReminder>(*reminderItem).title, QStringLiteral("Send notes"));
    const QList<StoredCalendarItem> byUid = store().calendarItems(event.calendarItemExternalIdentifier);
    ASSERT_EQ(byUid.size(), 1);
    EXPECT_EQ(std::get<StoredEvent>(byUid[0]).eventIdentifier, event.eventIdentifier);
    for (const QString &unknown : {QStringLiteral(""), QStringLiteral("nothing"), work.calendarIdentifier + u':',
                                   event.eventIdentifier + QStringLiteral("/RID=19970101T000000Z")}) {
        EXPECT_FALSE(store().event(unknown)) << unknown.toStdString();
        EXPECT_FALSE(store().calendarItem(unknown)) << unknown.toStdString();
    }
}

TEST_P(CalendarStoreContractTests, SavedEventsReadBackAsWrittenAndGoWhenRemoved) {
    h->grantAll();
    const StoredCalendar work = h->addCalendar(QStringLiteral("Work"), CalendarEntityMask::event);
    const StoredCalendar home = h->addCalendar(QStringLiteral("Home"), CalendarEntityMask::event);
    StoredEvent draft;
    draft.calendarIdentifier = work.calendarIdentifier;
    draft.title = QStringLiteral("Planning – Q1");
    draft.notes = QStringLiteral("ondrix://note/ABC\nAgenda, line two");
    draft.url = QStringLiteral("https://example.org/meeting");
    draft.location = QStringLiteral("Room 4");
    draft.timeZone = QStringLiteral("Europe/Berlin");
    draft.startDate = at(2, 8);
    draft.endDate = at(2, 9, 30);
    draft.status = StoredEventStatus::confirmed;
    draft.availability = StoredEventAvailability::free;
    StoredAlarm before;
    before.relativeOffset = -300;
    StoredAlarm absolute;
    absolute.absoluteDate = at(2, 7);
    absolute.soundName = QStringLiteral("Basso");
    draft.alarms = {before, absolute};
    const StoredEvent saved = store().saveEvent(draft, CalendarSpan::thisEvent);

    const auto read = store().event(saved.eventIdentifier);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, draft.title);
    EXPECT_EQ(read->notes, draft.notes);
    EXPECT_EQ(read->url, draft.url);
    EXPECT_EQ(read->location, draft.location);
    EXPECT_EQ(read->timeZone, draft.timeZone);
    EXPECT_EQ(read->startDate, draft.startDate);
    EXPECT_EQ(read->endDate, draft.endDate);
    EXPECT_FALSE(read->isAllDay);
    EXPECT_EQ(read->status, StoredEventStatus::confirmed);
    EXPECT_EQ(read->availability, StoredEventAvailability::free);
    EXPECT_EQ(read->alarms, draft.alarms);

    StoredEvent edited = *read;
    edited.notes.reset();
    edited.title = QStringLiteral("Planning");
    store().saveEvent(edited, CalendarSpan::thisEvent);
    EXPECT_EQ(store().event(saved.eventIdentifier)->notes, std::nullopt);
    EXPECT_EQ(store().event(saved.eventIdentifier)->title, QStringLiteral("Planning"));

    // Moved to another calendar: same UID, found there.
    StoredEvent moved = *store().event(saved.eventIdentifier);
    moved.calendarIdentifier = home.calendarIdentifier;
    const StoredEvent movedSaved = store().saveEvent(moved, CalendarSpan::thisEvent);
    EXPECT_EQ(movedSaved.calendarIdentifier, home.calendarIdentifier);
    EXPECT_EQ(movedSaved.calendarItemExternalIdentifier, saved.calendarItemExternalIdentifier);
    EXPECT_EQ(store().events({at(0), at(7), QStringList{work.calendarIdentifier}}).size(), 0);
    EXPECT_EQ(store().events({at(0), at(7), QStringList{home.calendarIdentifier}}).size(), 1);

    store().removeEvent(movedSaved, CalendarSpan::thisEvent);
    EXPECT_FALSE(store().event(movedSaved.eventIdentifier));
    EXPECT_TRUE(store().events({at(0), at(7), std::nullopt}).isEmpty());
    EXPECT_EQ(errorOf([&] { store().removeEvent(movedSaved, CalendarSpan::thisEvent); }),
              CalendarStoreError::Case::itemNotFound);
    EXPECT_EQ(errorOf([&] {
                  StoredEvent backwards = draft;
                  backwards.endDate = at(1);
                  store().saveEvent(backwards, CalendarSpan::thisEvent);
              }),
              CalendarStoreError::Case::invalidItem);
}

TEST_P(CalendarStoreContractTests, RemindersAreQueriedByDueOrCompletionDate) {
    h->grantAll();
    const StoredCalendar list = h->addCalendar(QStringLiteral("Errands"), CalendarEntityMask::reminder);
    const auto due = [](int day, std::optional<int> hour) {
        DateComponents components;
        components.year = 2024;
        components.month = 1;
        components.day = 8 + day;
        if (hour) {
            components.hour = *hour;
            components.minute = 0;
            components.second = 0;
            components.timeZone = TimeZone::gmt();
        }
        return components;
    };
    const auto add = [&](const QString &title, std::optional<DateComponents> dueDate, std::optional<Date> completed,
                         int priority = 0) {
        StoredReminder reminder;
        reminder.calendarIdentifier = list.calendarIdentifier;
        reminder.title = title;
        reminder.dueDateComponents = dueDate;
        reminder.completionDate = completed;
        reminder.priority = priority;
        return store().saveReminder(reminder);
    };
    const StoredReminder milk = add(QStringLiteral("milk"), due(1, 10), std::nullopt, 1);
    add(QStringLiteral("whole day"), due(2, std::nullopt), std::nullopt);
    add(QStringLiteral("someday"), std::nullopt, std::nullopt);
    add(QStringLiteral("done"), due(1, 9), at(1, 8));
    add(QStringLiteral("later"), due(6, 9), std::nullopt);

    const auto titlesOf = [](const QList<StoredReminder> &reminders) {
        QStringList result;
        for (const StoredReminder &reminder : reminders)
            result.append(reminder.title);
        result.sort();
        return result;
    };
    using Kind = ReminderQuery::Kind;
    const struct {
        Kind kind;
        std::optional<Date> start, end;
        QStringList expected;
    } cases[] = {
        {Kind::incomplete, at(0), at(3), {QStringLiteral("milk"), QStringLiteral("whole day")}},
        {Kind::incomplete, at(1, 10), at(1, 11), {QStringLiteral("milk")}},
        {Kind::incomplete, at(1, 11), std::nullopt, {QStringLiteral("later"), QStringLiteral("whole day")}},
        {Kind::incomplete, std::nullopt, std::nullopt,
         {QStringLiteral("later"), QStringLiteral("milk"), QStringLiteral("someday"), QStringLiteral("whole day")}},
        {Kind::completed, at(0), at(3), {QStringLiteral("done")}},
        {Kind::completed, at(1, 9), std::nullopt, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titlesOf(store().reminders({c.kind, c.start, c.end, std::nullopt})), c.expected)
            << (c.kind == Kind::completed ? "completed " : "incomplete ") << c.expected.join(u',').toStdString();

    const auto read = std::get<StoredReminder>(*store().calendarItem(milk.calendarItemIdentifier));
    EXPECT_EQ(read.dueDateComponents, due(1, 10));
    EXPECT_EQ(read.priority, 1);
    StoredReminder completed = read;
    completed.completionDate = at(1, 12);
    store().saveReminder(completed);
    EXPECT_EQ(titlesOf(store().reminders({Kind::completed, at(1), at(2), std::nullopt})),
              (QStringList{QStringLiteral("done"), QStringLiteral("milk")}));
    store().removeReminder(completed);
    EXPECT_FALSE(store().calendarItem(milk.calendarItemIdentifier));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, CalendarStoreContractTests,
    ::testing::Values(std::pair<const char *, HarnessFactory>{"Memory", [] { return std::make_unique<MemoryHarness>(); }},
                      std::pair<const char *, HarnessFactory>{"Vdir", [] { return std::make_unique<VdirHarness>(); }}),
    [](const auto &info) { return std::string(info.param.first); });

} // namespace
