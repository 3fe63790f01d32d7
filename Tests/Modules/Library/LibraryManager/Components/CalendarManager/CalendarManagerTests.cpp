/*
 * Drives a calendar manager through its life cycle and checks what it does with an in-memory
 * calendar store: which comparison passes it asks for, how it handles access answers, and how it
 * keeps its calendar list. Most cases open the manager on a scratch library, act on the store or
 * the manager, call settle(), and only then read the recorded passes or signals, because both
 * arrive from queues. Opening the same library again after tearDown() plays a relaunch on the
 * files the first manager left. Since open() clears the migration flag, a test that wants a
 * migration must set it again before start().
 */
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Core/Context.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "Platform/Values/PropertyList.h"
#include "Support/DamagedFiles.h"

using namespace calendarmanagertests;
using ondrix::LibraryComponentState;
using ondrix::Preferences;
using ondrix::PreferenceKey;
using Calendar = CalendarManager::Calendar;

namespace {

// Reads the answer from the preferences and not from the manager, so the tests see what was stored
// for that entity type.
std::optional<bool> rememberedAnswer(CalendarEntityType type) {
    return Preferences::boolValue(PreferenceKey(CalendarManager::previouslyGrantedAccessKey(type)));
}

} // namespace

TEST(CalendarManagerTests, lifecycleStepsMoveThroughTheirStatesAndRefuseTheOthers) {
    CalendarLibrary library;
    const auto calendars = library.open();
    EXPECT_EQ(calendars->state(), LibraryComponentState::setUp);
    // open() has already run setup(), so a second call must throw. The store count of 1 on the
    // next line shows that the refused call did not build another store first.
    EXPECT_THROW(calendars->setup(), ondrix::LibraryComponentStateError);
    EXPECT_EQ(library.storesMade.load(), 1);
    EXPECT_NE(calendars->eventManifest(), nullptr);
    EXPECT_NE(calendars->reminderManifest(), nullptr);
    calendars->awake();
    // Started with true, the manager stops at suspended and not at started, and its manifests
    // follow the same state. That makes the unsuspend() below a legal step, while a second one
    // from started is refused.
    calendars->start(true);
    EXPECT_EQ(calendars->state(), LibraryComponentState::suspended);
    EXPECT_EQ(calendars->eventManifest()->state(), LibraryComponentState::suspended);
    calendars->unsuspend();
    EXPECT_EQ(calendars->state(), LibraryComponentState::started);
    EXPECT_THROW(calendars->unsuspend(), ondrix::LibraryComponentStateError);
    calendars->waitUntilFinished();
    calendars->tearDown();
    EXPECT_EQ(calendars->state(), LibraryComponentState::tornDown);
    // The manifests stay reachable after tearDown(), so their final state can still be read. The
    // event manifest was checked in the suspended state, the reminder manifest is checked here.
    EXPECT_EQ(calendars->reminderManifest()->state(), LibraryComponentState::tornDown);
}

TEST(CalendarManagerTests, aLibraryWithoutEventMirrorMigratesOnceAndThenSynchronises) {
    CalendarLibrary library;
    ASSERT_FALSE(library.manager->isFirstRun());
    auto calendars = library.open();
    EXPECT_TRUE(library.migrationDecided);
    std::atomic<bool> migrated{false};
    calendars->setMigration([&](CalendarManager &) { migrated = true; });
    // open() noted the manager's own decision in migrationDecided and then switched the migration
    // off. It has to be switched on again before start(), or the migration handler would not be
    // asked for.
    calendars->setRequiresUIDatabaseMigration(true);
    calendars->awake();
    calendars->start(false);
    // The pass is what the wait looks for, not the migration. Finding migrated already true once a
    // pass is recorded is what shows that the migration comes first.
    platform::DispatchQueue::main()->runUntil([&] { return !library.passes().isEmpty(); });
    EXPECT_TRUE(migrated.load());
    EXPECT_EQ(library.passes().size(), 1);
    calendars->tearDown();

    // Both managers work on the same scratch folder, so the first one is torn down before this
    // second open(). The local pointer still holds the old manager; only library.calendars moves
    // to the new one.
    library.open();
    EXPECT_FALSE(library.migrationDecided) << "the mirror exists now";
}

// A program that opens the library for one automation link ends soon after
// the start: it waits on the main thread for the migration and the passes,
// which themselves wait for the main thread to save notes.
TEST(CalendarManagerTests, waitingOnTheMainThreadServesTheWorkThatNeedsIt) {
    CalendarLibrary library;
    auto calendars = library.open();
    std::atomic<bool> migrated{false};
    std::atomic<int> passesOnMain{0};
    // The handler blocks its own thread until the main thread has run the inner block. If
    // waitUntilFinished() only slept on the main thread, the two would wait for each other for
    // good.
    calendars->setMigration([&](CalendarManager &) {
        orvex::executeSynchronouslyOnMainThread([&] { migrated = true; });
    });
    // This replaces the recorder that open() installed, so library.passes() stays empty in this
    // test and passesOnMain does the counting. The swap must come before start(), which leads to
    // the first pass.
    calendars->setEventComparison([&](CalendarManager &, platform::Date, platform::Date,
                                      const CalendarManager::ContextPointer &) {
        orvex::executeSynchronouslyOnMainThread([&] { ++passesOnMain; });
    });
    library.grant(CalendarEntityType::event);
    calendars->setRequiresUIDatabaseMigration(true);
    calendars->awake();
    calendars->start(false);
    calendars->waitUntilFinished();
    EXPECT_TRUE(migrated.load()) << "the migration is done when the wait ends";
    EXPECT_EQ(passesOnMain.load(), 1) << "and so is the pass after it";

    // A directly requested pass over one day, from 0 to 86400 seconds, goes through
    // waitForPasses() and not waitUntilFinished(). It needs the main thread in the same way, and
    // it raises the count from 1 to 2.
    calendars->syncEventsWithEventStore(platform::Date::withTimeIntervalSinceReferenceDate(0),
                                        platform::Date::withTimeIntervalSinceReferenceDate(86400), false);
    calendars->waitForPasses();
    EXPECT_EQ(passesOnMain.load(), 2);
    calendars->tearDown();
}

// Requests made while suspended are remembered as one need for a pass, not queued one by one.
// Three requests, forced and unforced mixed, therefore give no pass before unsuspend() and a
// single one after it.
TEST(CalendarManagerTests, requestsWhileSuspendedLeadToOneFullPassAtUnsuspension) {
    CalendarLibrary library;
    const auto calendars = library.open();
    calendars->awake();
    calendars->start(true);
    for (bool forced : {true, false, true})
        calendars->syncWithEventStore(forced);
    // An empty list proves something only after settle(): without the wait, a pass still under way
    // would go unnoticed.
    library.settle();
    EXPECT_TRUE(library.passes().isEmpty());

    calendars->unsuspend();
    library.settle();
    ASSERT_EQ(library.passes().size(), 1);
    // The width of the window tells the kinds of pass apart. A full pass covers about 67 days,
    // while a pass after a store change covers about 37; the tolerance of 0.1 day leaves room for
    // a clock change inside the window.
    EXPECT_NEAR(library.passes().first().days, 67, 0.1);
    // reminderPasses is a plain int read here without the mutex, so the read has to come after
    // settle(), which waits for the passes that write it.
    EXPECT_EQ(library.reminderPasses, 1);

    // The remembered request was used up by the first unsuspend(). Suspending and resuming with
    // nothing asked in between must leave the count at 1.
    calendars->suspend();
    calendars->unsuspend();
    library.settle();
    EXPECT_EQ(library.passes().size(), 1);
}

TEST(CalendarManagerTests, changesWhileSuspendedLeadToOneChangePassAndChangesAreObservedOnlyAfterAFullPass) {
    CalendarLibrary library;
    const auto calendars = library.open();
    calendars->awake();
    calendars->start(false);
    int externalChanges = 0;
    // The address of the counter serves as the subscriber's key, and the counter has to live as
    // long as signals can arrive.
    calendars->calendarExternalChange.subscribe(&externalChanges, [&](const auto &) { ++externalChanges; });

    // No full pass has run yet, so this announcement leads neither to a pass nor to an external
    // change signal. The later count of 1 for externalChanges confirms the second part, as it
    // covers only the next announcement.
    library.store->announceChange();
    library.settle();
    EXPECT_TRUE(library.passes().isEmpty()) << "observed before the first full pass";

    calendars->syncWithEventStore();
    library.settle();
    ASSERT_EQ(library.passes().size(), 1);

    library.store->announceChange();
    library.settle();
    ASSERT_EQ(library.passes().size(), 2);
    // The second pass is the short one of about 37 days, so the change did not simply repeat the
    // full pass before it.
    EXPECT_NEAR(library.passes().last().days, 37, 0.1);
    EXPECT_EQ(externalChanges, 1);

    // Three announcements during the suspension collapse into one. After unsuspend() the passes go
    // from 2 to 3 and the external changes from 1 to 2, and the late pass still has the short
    // window of a change.
    calendars->suspend();
    for (int i = 0; i < 3; ++i)
        library.store->announceChange();
    library.settle();
    EXPECT_EQ(library.passes().size(), 2);
    calendars->unsuspend();
    library.settle();
    ASSERT_EQ(library.passes().size(), 3);
    EXPECT_NEAR(library.passes().last().days, 37, 0.1);
    EXPECT_EQ(externalChanges, 2);
}

TEST(CalendarManagerTests, aDenialIsRememberedAndNotAskedAgainAtTheNextStart) {
    CalendarLibrary library;
    int prompts = 0;
    // The prompt answers at once and on the caller's thread, but the manager's handler is still
    // awaited by running the main queue below.
    library.access->setPrompt([&](CalendarEntityType, std::function<void(bool)> answer) {
        ++prompts;
        answer(false);
    });
    const auto calendars = library.open();
    std::optional<bool> answer;
    calendars->requestAccess(CalendarEntityType::event, nullptr, [&](bool granted, const auto &) { answer = granted; });
    platform::DispatchQueue::main()->runUntil([&] { return answer.has_value(); });
    // An empty optional does not equal false, so this check also fails when the handler was never
    // called.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(rememberedAnswer(CalendarEntityType::event), false);
    // A denial keeps the store that setup() made; only a grant calls for a new one.
    EXPECT_EQ(library.storesMade.load(), 1);

    // awake() is the step that asks for access again. After the stored denial it must do so
    // without a prompt, which is why the count is still 1 after settling.
    calendars->awake();
    library.settle();
    EXPECT_EQ(prompts, 1);
}

TEST(CalendarManagerTests, aGrantReplacesTheStoreAfterTheHandlerAndThenSignalsWithTheManagerAsSource) {
    CalendarLibrary library;
    library.access->setPrompt([](CalendarEntityType, std::function<void(bool)> answer) { answer(true); });
    library.store->addCalendar(storedCalendar(QStringLiteral("WORK"), QStringLiteral("Work")));
    const auto calendars = library.open();
    // The start value of -1 cannot be a store count, so a handler that never ran would show up as
    // such in the check below.
    int storesWhenHandled = -1;
    CalendarManager::ContextPointer signalled;
    calendars->calendarAccessChange.subscribe(&signalled, [&](const auto &context) { signalled = context; });
    calendars->requestAccess(CalendarEntityType::event, nullptr,
                             [&](bool, const auto &) { storesWhenHandled = library.storesMade.load(); });
    platform::DispatchQueue::main()->runUntil([&] { return signalled != nullptr; });
    // These two counts fix the order. The handler still sees the one store from setup(), and by
    // the time the signal is out the second store is in place, so a subscriber to
    // calendarAccessChange can already read from the new one.
    EXPECT_EQ(storesWhenHandled, 1);
    EXPECT_EQ(library.storesMade.load(), 2);
    ASSERT_NE(signalled, nullptr);
    // The source is compared by address with the manager, which lets a subscriber recognise
    // signals that this manager caused itself.
    EXPECT_EQ(signalled->source().get(), static_cast<const void *>(calendars.get()));
    EXPECT_EQ(rememberedAnswer(CalendarEntityType::event), true);
    library.settle();
    // The test never asks for a synchronisation of the calendars. The one calendar is in the list
    // as a result of the grant alone.
    EXPECT_EQ(calendars->calendars().size(), 1);

    // The next start asks again silently, and the store change is observed.
    calendars->awake();
    library.settle();
    EXPECT_EQ(library.storesMade.load(), 3);
}

TEST(CalendarManagerTests, anAnswerArrivingAfterTheManagerIsGoneOnlyReachesTheHandler) {
    CalendarLibrary library;
    std::function<void(bool)> pending;
    // The answer is kept and not given, which leaves the request open while the manager goes away.
    library.access->setPrompt([&](CalendarEntityType, std::function<void(bool)> answer) { pending = std::move(answer); });
    auto calendars = library.open();
    std::optional<bool> answer;
    calendars->requestAccess(CalendarEntityType::reminder, nullptr, [&](bool granted, const auto &) { answer = granted; });
    calendars->tearDown();
    // Two shared pointers own the manager, this local one and library.calendars. Both have to be
    // released, or the manager would still be alive when the answer comes.
    calendars.reset();
    library.calendars.reset();
    ASSERT_TRUE(pending);
    pending(true);
    platform::DispatchQueue::main()->runUntil([&] { return answer.has_value(); });
    EXPECT_EQ(answer, true);
    // The answer still reaches the handler, but with no manager left no second store is made for
    // the grant.
    EXPECT_EQ(library.storesMade.load(), 1);
}

TEST(CalendarManagerTests, calendarSynchronisationListsInsertedUpdatedAndDeletedCalendarsAndKeepsTheChoice) {
    CalendarLibrary library;
    library.grant(CalendarEntityType::event);
    library.grant(CalendarEntityType::reminder);
    library.store->addCalendar(storedCalendar(QStringLiteral("WORK"), QStringLiteral("Work")));
    library.store->addCalendar(storedCalendar(QStringLiteral("LIST"), QStringLiteral("Errands"),
                                              platform::CalendarEntityMask::reminder));
    library.store->addCalendar(storedCalendar(QStringLiteral("BOTH"), QStringLiteral("Shared"),
                                              platform::CalendarEntityMask::event | platform::CalendarEntityMask::reminder));
    const auto calendars = library.open();
    QList<CalendarManager::CalendarsChange> changes;
    // Each signal is kept as a whole in order, so the indexes used below are the number of the
    // signal: 0 for the first filling, 1 for the switched calendar, and so on.
    calendars->calendarsChange.subscribe(&changes, [&](const auto &change) { changes.append(change); });

    calendars->syncCalendarsWithEventStore();
    library.settle();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].inserted.size(), 3);
    EXPECT_TRUE(changes[0].updated.isEmpty() && changes[0].deleted.isEmpty());

    // Switching a calendar off signals a change by itself, without a synchronisation.
    calendars->setEnabledState(*calendars->calendar(QStringLiteral("WORK")), false);
    library.settle();
    ASSERT_EQ(changes.size(), 2);
    calendars->setEnabledState(*calendars->calendar(QStringLiteral("WORK")), false);
    library.settle();
    EXPECT_EQ(changes.size(), 2) << "the same state again changes nothing";

    // Removing and adding under the same identifier stands for a rename in the store. The manager
    // matches by identifier, so it reports an update and keeps the calendar switched off, and WORK
    // appears neither as deleted nor as inserted.
    library.store->removeCalendar(QStringLiteral("WORK"));
    library.store->addCalendar(storedCalendar(QStringLiteral("WORK"), QStringLiteral("Work renamed")));
    library.store->removeCalendar(QStringLiteral("LIST"));
    calendars->syncCalendarsWithEventStore();
    library.settle();
    ASSERT_EQ(changes.size(), 3);
    ASSERT_EQ(changes[2].updated.size(), 1);
    EXPECT_EQ(changes[2].updated[0].title(), QStringLiteral("Work renamed"));
    EXPECT_FALSE(changes[2].updated[0].isEnabled());
    ASSERT_EQ(changes[2].deleted.size(), 1);
    EXPECT_EQ(changes[2].deleted[0].identifier(), QStringLiteral("LIST"));
    EXPECT_TRUE(changes[2].inserted.isEmpty());

    calendars->syncCalendarsWithEventStore();
    library.settle();
    EXPECT_EQ(changes.size(), 3) << "nothing changed, nothing signalled";

    // Only events: the reminder-only calendars leave; one of both kinds stays.
    library.store->addCalendar(storedCalendar(QStringLiteral("LIST2"), QStringLiteral("Groceries"),
                                              platform::CalendarEntityMask::reminder));
    calendars->syncCalendarsWithEventStore();
    library.settle();
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[3].inserted.size(), 1);
    // Without reminder access LIST2 has no permitted kind left and is deleted. BOTH stays for its
    // events, so WORK and BOTH make up the final 2.
    library.access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::denied);
    calendars->syncCalendarsWithEventStore();
    library.settle();
    ASSERT_EQ(changes.size(), 5);
    ASSERT_EQ(changes[4].deleted.size(), 1);
    EXPECT_EQ(changes[4].deleted[0].identifier(), QStringLiteral("LIST2"));
    EXPECT_EQ(calendars->calendars().size(), 2);
}

TEST(CalendarManagerTests, theEnabledChoiceSurvivesARelaunchAndADamagedCacheFileIsIgnored) {
    CalendarLibrary library;
    library.grant(CalendarEntityType::event);
    library.store->addCalendar(storedCalendar(QStringLiteral("WORK"), QStringLiteral("Work")));
    auto calendars = library.open();
    calendars->syncCalendarsWithEventStore();
    library.settle();
    calendars->setEnabledState(*calendars->calendar(QStringLiteral("WORK")), false);
    // The path is taken while the manager is open, as the damaged versions are written to it
    // further down.
    const QString path = calendars->calendarCachePath();
    calendars->tearDown();

    const auto relaunched = library.open();
    // No synchronisation has run since the relaunch, so the calendar and its switched-off state
    // can only come from the cache file. eventCalendars() leaves out calendars that are switched
    // off, hence the empty list.
    ASSERT_EQ(relaunched->calendars().size(), 1);
    EXPECT_FALSE(relaunched->calendars().first().isEnabled());
    EXPECT_TRUE(relaunched->eventCalendars().isEmpty());
    relaunched->tearDown();

    // These are readable property lists of the wrong shape: a wrong root, a wrong identifier type
    // and a wrong flag type. The whole cache counts as unusable in each case.
    const QList<std::pair<const char *, QVariant>> damaged = {
        {"root is a dictionary", QVariantMap{{QStringLiteral("identifier"), QStringLiteral("X")}}},
        {"identifier is a number", QVariantList{QVariantMap{{QStringLiteral("identifier"), 5}}}},
        {"flag is a text", QVariantList{QVariantMap{{QStringLiteral("identifier"), QStringLiteral("X")},
                                                    {QStringLiteral("isEnabled"), QStringLiteral("no")}}}},
    };
    for (const auto &[name, root] : damaged) {
        platform::writePropertyListFile(path, root, platform::PropertyListFormat::binary);
        const auto reopened = library.open();
        EXPECT_TRUE(reopened->calendars().isEmpty()) << name;
        reopened->tearDown();
    }
    // Three bytes are too few for even the header of a binary property list, so here the parsing
    // itself fails and not the check of the contents.
    QFile(path).resize(3);
    EXPECT_TRUE(library.open()->calendars().isEmpty());
}

// The manager's manifests only cache what the calendars and the notes hold:
// however damaged, they are set aside, said once each, and the manager opens
// on new ones, the events' links read again from the notes; an unusable
// calendar cache is said once and starts empty.
TEST(CalendarManagerTests, damagedCacheFilesAreSetAsideAndTheManagerStillOpens) {
    const struct {
        const char *name;
        std::function<bool(const QString &)> damage;
        // Number of damage messages expected over both manifests. Missing and empty files are just
        // created anew without a message, while real damage is reported once per file, which gives
        // 2.
        int reportedFiles;
    } cases[] = {
        {"deleted", [](const QString &path) { return QFile::remove(path); }, 0},
        {"zero bytes", [](const QString &path) { return QFile::resize(path, 0); }, 0},
        {"garbage header", [](const QString &path) { return testsupport::overwriteFileStart(path); }, 2},
        {"damaged page", testsupport::overwriteSecondSQLitePage, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own library, so files set aside in one case cannot affect the next.
        CalendarLibrary library;
        library.grant(CalendarEntityType::event);
        const QString cachePath = library.open()->calendarCachePath();
        const QString folder = QFileInfo(cachePath).absolutePath();
        library.calendars->tearDown();
        library.calendars.reset();   // closes the files, their logs folded in
        for (const char *name : {"CalendarEvents.db", "Reminders.db"})
            ASSERT_TRUE(c.damage(folder + QLatin1Char('/') + QString::fromUtf8(name))) << name;
        ASSERT_FALSE(testsupport::writtenFile(cachePath, "not a property list").isEmpty());
        // The capture starts after the damage and before the reopening, so that the counts below
        // cover just the messages of this one open().
        const librarytests::LogCapture log;
        std::shared_ptr<CalendarManager> reopened;
        ASSERT_NO_THROW(reopened = library.open());
        EXPECT_EQ(reopened->state(), LibraryComponentState::setUp);
        // The event manifest starts empty again, so the manager decides on a migration as it does
        // for a library without an event mirror.
        EXPECT_TRUE(library.migrationDecided);
        EXPECT_EQ(log.text().count(QStringLiteral(" is damaged (")), c.reportedFiles) << log.text().toStdString();
        EXPECT_EQ(log.text().count(QStringLiteral("The calendar cache ")), 1) << log.text().toStdString();
        EXPECT_TRUE(reopened->calendars().isEmpty());
        reopened->tearDown();
    }
}

TEST(CalendarManagerTests, defaultCalendarsPreferTheCachedChoiceElseTheStoreDefault) {
    CalendarLibrary library;
    library.grant(CalendarEntityType::event);
    library.store->addCalendar(storedCalendar(QStringLiteral("WORK"), QStringLiteral("Work")));
    library.store->addCalendar(storedCalendar(QStringLiteral("HOME"), QStringLiteral("Home")));
    const auto calendars = library.open();
    calendars->syncCalendarsWithEventStore();
    library.settle();
    // The test asks the store for its default and does not assume one, so it holds whichever of
    // the two calendars the store picks.
    const std::optional<platform::StoredCalendar> storeDefault = library.store->defaultCalendarForNewEvents();
    ASSERT_TRUE(storeDefault);

    // Without a preferred calendar the store's default is returned as the store describes it. The
    // choice in the cache is therefore not visible in the result, though it is kept.
    calendars->setEnabledState(*calendars->calendar(storeDefault->calendarIdentifier), false);
    const std::optional<Calendar> fallback = calendars->defaultEventCalendar();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->identifier(), storeDefault->calendarIdentifier);
    EXPECT_TRUE(fallback->isEnabled()) << "given as the store has it";
    EXPECT_FALSE(calendars->calendar(storeDefault->calendarIdentifier)->isEnabled()) << "the cache keeps the choice";

    const QString other = storeDefault->calendarIdentifier == QStringLiteral("WORK") ? QStringLiteral("HOME")
                                                                                     : QStringLiteral("WORK");
    calendars->setEnabledState(*calendars->calendar(other), false);
    Preferences::set(other, ondrix::CalendarPreferenceKey::preferredEventCalendar);
    EXPECT_EQ(calendars->defaultEventCalendar()->identifier(), other) << "a disabled preferred calendar still counts";
    // A preferred identifier that matches no calendar is passed over, and the store's default is
    // used again.
    Preferences::set(QStringLiteral("GONE"), ondrix::CalendarPreferenceKey::preferredEventCalendar);
    EXPECT_EQ(calendars->defaultEventCalendar()->identifier(), storeDefault->calendarIdentifier);
    EXPECT_FALSE(calendars->defaultReminderCalendar()) << "reminders are not authorized";
}

// Title and type must both match before the source is looked at, and the source only chooses among
// several matches. With S2 cached, B wins over A; if neither source fits, D and C are ordered by
// identifier and C is taken although it is listed second.
TEST(CalendarManagerTests, matchingAStoreCalendarTakesTitleAndTypeThenTheSource) {
    Calendar cached;
    cached.setTitle(QStringLiteral("Work"));
    cached.setType(platform::StoredCalendarType::calDAV);
    cached.setSourceIdentifier(QStringLiteral("S2"));
    // Candidates share the cached calendar's type, so the cases differ only in identifier, title
    // and source.
    auto candidate = [](const QString &identifier, const QString &title, const QString &source) {
        platform::StoredCalendar calendar = storedCalendar(identifier, title);
        calendar.type = platform::StoredCalendarType::calDAV;
        calendar.source.sourceIdentifier = source;
        return calendar;
    };
    struct Case {
        const char *name;
        QList<platform::StoredCalendar> candidates;
        std::optional<QString> match;
    };
    const QList<Case> cases = {
        {"source decides", {candidate("A", "Work", "S1"), candidate("B", "Work", "S2")}, QStringLiteral("B")},
        {"no source matches: first by identifier", {candidate("D", "Work", "S8"), candidate("C", "Work", "S9")},
         QStringLiteral("C")},
        {"single candidate of another source", {candidate("E", "Work", "S7")}, QStringLiteral("E")},
        {"case differs", {candidate("F", "work", "S2")}, std::nullopt},
    };
    for (const Case &testCase : cases) {
        const auto found = CalendarManager::matchingEventKitCalendar(cached, testCase.candidates);
        // No match becomes an empty optional, so the last case compares as equal only when nothing
        // was found. There the source S2 fits, but "work" is not "Work".
        EXPECT_EQ(found ? std::optional<QString>(found->calendarIdentifier) : std::nullopt, testCase.match) << testCase.name;
    }
}
