/*
 * Runs the life cycle of the calendar component and decides when its mirrors are compared with the
 * calendar store. Set-up makes the store and opens the two manifests, start queues the migration
 * or a delayed first pass, and store notifications queue smaller passes. Passes run on the
 * verification queue and hand a date window to replaceable comparison hooks. The atomic state ties
 * this together: while it is suspended, requests become flags that `unsuspend` turns back into
 * passes. The store, the hooks and the observation token are shared between threads under
 * `m_mutex`, and queued blocks hold the manager weakly.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"

#include <QFile>
#include "LibraryManager/Components/CalendarManager/CalendarCache.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerReminderManifestEntry.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/DerivedManifestFile.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Preferences/PreferencesLog.h"
#include "Core/ChangeContext.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/CalendarFolderStoreMaker.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/NotificationCenter.h"
#include <atomic>

namespace ondrix {

using platform::CalendarEntityType;
using platform::DispatchQueue;

const PreferenceKey CalendarPreferenceKey::preferredEventAlarm(QStringLiteral("preferredEventAlarm"), false);
const PreferenceKey CalendarPreferenceKey::importEventNotes(QStringLiteral("importEventNotes"), false);
const PreferenceKey CalendarPreferenceKey::preferredEventCalendar(QStringLiteral("preferredEventCalendar"), false);
const PreferenceKey CalendarPreferenceKey::preferredEventDuration(QStringLiteral("preferredEventDuration"), false);
const PreferenceKey CalendarPreferenceKey::preferredReminderList(QStringLiteral("preferredReminderList"), false);
const PreferenceKey CalendarPreferenceKey::createAllDayReminders(QStringLiteral("createAllDayReminders"), true);
const PreferenceKey CalendarPreferenceKey::firstWeekDay(QStringLiteral("firstWeekDay"), true);
const PreferenceKey CalendarPreferenceKey::addLinkToEventsWithInvitees(QStringLiteral("addLinkToEventsWithInvitees"), false);

namespace {

// The label is read as Latin-1 and gets the bundle identifier in front, so the queues of this
// component can be told apart from those of other programs.
std::shared_ptr<DispatchQueue> makeQueue(const char *label) {
    return DispatchQueue::create(orvex::prependedWithBundleIdentifier(QString::fromLatin1(label)));
}

// A missing error reads "nil" and a present one "Optional(description)", so log lines stay
// complete when access was refused without an error.
QString optionalErrorText(const platform::ErrorPointer &error) {
    return error ? QStringLiteral("Optional(") + error->description() + QLatin1Char(')') : QStringLiteral("nil");
}

/// The calendars of the user's folders (the default folder, or those the
/// settings list), watched for changes by other programs. The access answers
/// live in the program's settings; one access object per manager, so a store
/// made after a grant sees it at once. The store's library (and libical) is
/// loaded when the first store is made, not when the manager is.
CalendarManager::EventStoreFactory standardEventStoreFactory() {
    // Both objects are captured by shared pointer, so they live as long as any copy of the factory
    // and each store it makes gets the same pair.
    auto settings = std::make_shared<platform::UserDefaults>(platform::UserDefaults::standard());
    auto access = std::make_shared<platform::CalendarAccess>(settings);
    return [settings, access]() -> std::shared_ptr<platform::CalendarStore> {
        // The maker is looked up on each call rather than once. Without one the factory returns
        // null, and the manager then works without a store: authorization reads as not determined
        // and a full pass ends early.
        const std::shared_ptr<const platform::CalendarFolderStoreMaker> maker =
            platform::CalendarFolderStoreMaker::installed();
        return maker ? maker->makeStore(*settings, access) : nullptr;
    };
}

// A full library's calendar manager comes from the process's standard table.
const bool registeredAsStandardComponent = [] {
    // Registration is a side effect of initializing the constant. The inner function runs later,
    // when a component is wanted for a given library, so each manager gets its own factory and
    // with it its own access object.
    LibraryComponentRegistry::registerStandardComponent(LibraryComponentType::calendarManager, [](LibraryManager &manager) {
        return std::make_shared<CalendarManager>(manager, standardEventStoreFactory());
    });
    return true;
}();

// Days are counted from the moment a pass runs. On 15 March a full pass covers 8 March to 14 May,
// and a change pass covers 8 March to 14 April.
constexpr int passDaysBack = -7;
constexpr int fullPassDaysAhead = 60;
constexpr int changePassDaysAhead = 30;
constexpr auto firstSyncDelay = std::chrono::seconds(5);

} // namespace

// The default hooks capture nothing and receive the manager as an argument, so storing them in the
// manager creates no ownership cycle. Nothing is queued here: `weak_from_this()` is still empty
// during construction, and a block given that pointer would find no manager.
CalendarManager::CalendarManager(LibraryManager &libraryManager, EventStoreFactory makeEventStore)
    : m_libraryManager(libraryManager),
      m_makeEventStore(std::move(makeEventStore)),
      m_calendarQueue(makeQueue("calendarmanager.calendars")),
      m_eventManifestQueue(makeQueue("calendarmanager.event.manifest")),
      m_reminderManifestQueue(makeQueue("calendarmanager.reminder.manifest")),
      m_eventStoreQueue(makeQueue("calendarmanager.eventstore")),
      m_verificationQueue(makeQueue("calendarmanager.eventstore.verification.")),
      m_calendarCache(std::make_unique<CalendarCache>()),
      m_eventComparison([](CalendarManager &manager, platform::Date start, platform::Date end,
                           const ContextPointer &context) { manager.compareEventsWithEventStore(start, end, context); }),
      m_reminderComparison([](CalendarManager &manager, platform::Date start, platform::Date end,
                              const ContextPointer &context) {
          manager.compareRemindersWithEventStore(start, end, context);
      }),
      m_migration([](CalendarManager &manager) { manager.migrateDataInUIDatabase(); }) {}

// A notification that arrives during destruction finds its weak pointer expired and does nothing;
// removing the observer keeps the dead registration from staying in the center.
CalendarManager::~CalendarManager() {
    platform::NotificationCenter::defaultCenter().removeObserver(m_changeObservation);
}

// These texts are keys of stored settings. Changing one would lose the remembered answer, and the
// next start would not ask for access again.
QString CalendarManager::previouslyGrantedAccessKey(CalendarEntityType entityType) {
    return entityType == CalendarEntityType::reminder ? QStringLiteral("previouslyGrantedAccessToReminders")
                                                      : QStringLiteral("previouslyGrantedAccessToCalendar");
}

// A failed exchange loads the actual state into `current`, so the next round checks the move
// against what another thread has just set. Spurious failures of the weak exchange merely repeat
// the check.
void CalendarManager::moveTo(LibraryComponentState to) {
    LibraryComponentState current = m_state.load();
    // `transition` throws, leaving the state alone, when the move is refused.
    while (!m_state.compare_exchange_weak(current, transition(current, to))) {
    }
}

// `weak_from_this().lock()` gives null where `shared_from_this()` would throw, so a context can
// still be made when no shared pointer owns the manager.
CalendarManager::ContextPointer CalendarManager::defaultContext() const {
    return std::make_shared<ChangeContext>(std::static_pointer_cast<const void>(weak_from_this().lock()), ContextFlags());
}

// Returns a shared pointer copied under the lock. A caller can go on using its store while a grant
// of access puts another one in place.
std::shared_ptr<platform::CalendarStore> CalendarManager::eventStore() const {
    std::lock_guard lock(m_mutex);
    return m_eventStore;
}

void CalendarManager::setEventStore(std::shared_ptr<platform::CalendarStore> eventStore) {
    std::lock_guard lock(m_mutex);
    m_eventStore = std::move(eventStore);
}

// No store gives the same answer as a store whose user was never asked, so `isAuthorized` is false
// in both cases.
platform::CalendarAuthorizationStatus CalendarManager::eventAuthorizationStatus() const {
    const auto store = eventStore();
    return store ? store->authorizationStatus(CalendarEntityType::event) : platform::CalendarAuthorizationStatus::notDetermined;
}

platform::CalendarAuthorizationStatus CalendarManager::reminderAuthorizationStatus() const {
    const auto store = eventStore();
    return store ? store->authorizationStatus(CalendarEntityType::reminder)
                 : platform::CalendarAuthorizationStatus::notDetermined;
}

// Nothing but the exact status `authorized` counts; all other statuses are treated as no access.
bool CalendarManager::isAuthorized(CalendarEntityType entityType) const {
    return (entityType == CalendarEntityType::event ? eventAuthorizationStatus() : reminderAuthorizationStatus()) ==
           platform::CalendarAuthorizationStatus::authorized;
}

// `items` completes the log sentence: "events" gives "Calendar access not authorized, not
// returning events".
bool CalendarManager::isAuthorizedToReturn(CalendarEntityType entityType, const QString &items) const {
    if (isAuthorized(entityType))
        return true;
    ORVEX_LOG_ERROR(QStringLiteral("Calendar access not authorized, not returning ") + items);
    return false;
}

QString CalendarManager::calendarCachePath() const {
    const QUrl folder = url(LibraryDirectory::cachedInfo, m_libraryManager.privateRoot(), m_libraryManager.sharedRoot());
    return folder.toLocalFile() + QStringLiteral("/Calendars.plist");
}

void CalendarManager::setup() {
    // A repeated call throws here, before the store, the cache or the manifests are touched.
    if (m_state.load() != LibraryComponentState::uninitialized)
        throw LibraryComponentStateError(LibraryComponentStateError::Case::invalidStateTransition);
    moveTo(LibraryComponentState::settingUp);
    // This waits for the event-store queue, so `setup` must not run on that queue: a serial queue
    // waiting for itself would block forever. An empty factory leaves the manager without a store.
    m_eventStoreQueue->sync([this] { setEventStore(m_makeEventStore ? m_makeEventStore() : nullptr); });
    loadCalendarCache();
    const QString folder =
        url(LibraryDirectory::cachedInfo, m_libraryManager.privateRoot(), m_libraryManager.sharedRoot()).toLocalFile();
    const QString eventsPath = folder + QStringLiteral("/CalendarEvents.db");
    m_cachedInfoFolder = folder;
    // Both files only cache what the calendars and the notes hold: a damaged
    // one is set aside rather than stopping the library.
    const QString rebuilding = QStringLiteral("the calendar items are read again from the calendars and the notes");
    (void)setDamagedManifestFileAside(QUrl::fromLocalFile(eventsPath), rebuilding);
    (void)setDamagedManifestFileAside(QUrl::fromLocalFile(folder + QStringLiteral("/Reminders.db")), rebuilding);
    // A migration that did not finish (failed batches, or the process ended
    // under way) left its marker behind: it runs again.
    const bool migrationPending = QFile::exists(migrationMarkerPath());
    // Decided before the manifest is opened at this path, because the answer depends on the file
    // being absent or empty. With no marker, a first run without the file needs no migration,
    // while a later run without it does. A marker asks for the migration in either case.
    m_requiresUIDatabaseMigration.store(migrationPending ||
                                        (!m_libraryManager.isFirstRun() &&
                                         manifestFileIsMissingOrEmpty(QUrl::fromLocalFile(eventsPath))));
    m_eventManifest = std::make_unique<Manifest<CalendarManagerEventManifestEntry>>(QUrl::fromLocalFile(eventsPath),
                                                                                    m_libraryManager);
    m_eventManifest->setup();
    m_reminderManifest = std::make_unique<Manifest<CalendarManagerReminderManifestEntry>>(
        QUrl::fromLocalFile(folder + QStringLiteral("/Reminders.db")), m_libraryManager);
    m_reminderManifest->setup();
    // Reached when all the steps above have returned. An exception from one of them leaves the
    // state at `settingUp`.
    moveTo(LibraryComponentState::setUp);
}

void CalendarManager::awake() {
    moveTo(LibraryComponentState::awaking);
    m_eventManifest->awake();
    m_reminderManifest->awake();
    // Only a grant is asked again silently; a denial waits for the user.
    if (Preferences::boolValue(PreferenceKey(previouslyGrantedAccessKey(CalendarEntityType::event))).value_or(false)) {
        // The null context makes a later `calendarAccessChange` use the manager's own context. A
        // refusal also overwrites the remembered grant, so the next start does not ask again.
        requestAccess(CalendarEntityType::event, nullptr, [](bool granted, const platform::ErrorPointer &error) {
            if (!granted)
                ORVEX_LOG_WARNING(QStringLiteral("Failed to regain access to events after app start due to error ") +
                                  optionalErrorText(error));
        });
    }
    if (Preferences::boolValue(PreferenceKey(previouslyGrantedAccessKey(CalendarEntityType::reminder))).value_or(false)) {
        requestAccess(CalendarEntityType::reminder, nullptr, [](bool granted, const platform::ErrorPointer &error) {
            if (!granted)
                ORVEX_LOG_WARNING(QStringLiteral("Failed to regain access to reminders after app start due to error ") +
                                  optionalErrorText(error));
        });
    }
    // The access answers are not awaited: their handlers run on the main queue, possibly long
    // after this move.
    moveTo(LibraryComponentState::awake);
}

void CalendarManager::start(bool inSuspendedState) {
    moveTo(LibraryComponentState::starting);
    m_eventManifest->start(inSuspendedState);
    m_reminderManifest->start(inSuspendedState);
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    if (m_requiresUIDatabaseMigration.load()) {
        // The block belongs to `m_startWork`, which lets `waitUntilFinished` wait for it.
        // Migration and sync request share one block, so the pass is queued after the migration
        // has returned.
        DispatchQueue::global(platform::QualityOfService::userInitiated)->async(m_startWork, [weakSelf] {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            // The hook is copied under the lock and called without it. A migration that calls
            // `eventStore()` or a setter would otherwise lock the same non-recursive mutex twice
            // and hang.
            std::function<void(CalendarManager &)> migration;
            {
                std::lock_guard lock(self->m_mutex);
                migration = self->m_migration;
            }
            if (migration)
                migration(*self);
            self->syncWithEventStore();
        });
    } else {
        // Opening a library does not wait for the calendar store.
        DispatchQueue::main()->asyncAfter(firstSyncDelay, [weakSelf] {
            // The timer does not keep the manager alive; if it is gone after five seconds, no pass
            // starts. This block is not part of `m_startWork`, so `waitUntilFinished` does not
            // wait for it.
            if (const auto self = weakSelf.lock())
                self->syncWithEventStore();
        });
    }
    // The background block may already be running before this move. A sync it requests while the
    // state is still `starting` is queued, and `runFullPass` checks for suspension again when its
    // turn comes.
    moveTo(inSuspendedState ? LibraryComponentState::suspended : LibraryComponentState::started);
}

void CalendarManager::suspend() {
    // The state changes before the manifests are suspended, so a running pass can notice at its
    // next check and put off the rest of its work.
    moveTo(LibraryComponentState::suspended);
    m_eventManifest->suspend();
    m_reminderManifest->suspend();
}

void CalendarManager::unsuspend() {
    // The reverse order of `suspend`: the manifests work again before the state lets passes
    // through to them.
    m_eventManifest->unsuspend();
    m_reminderManifest->unsuspend();
    moveTo(LibraryComponentState::started);
    // `exchange` reads and clears a flag in one step, so a request is replayed once however often
    // it was made. If both flags were set, the full pass is queued first and the change pass
    // follows it on the same serial queue.
    if (m_syncRequestedWhileSuspended.exchange(false))
        syncWithEventStore();
    if (m_storeChangedWhileSuspended.exchange(false))
        eventStoreDidChange();
}

void CalendarManager::waitForPasses() const {
    // Where the main queue cannot be served, an empty barrier block returns once the passes queued
    // before it are done. Called from the verification queue itself, it would wait for its own
    // end.
    if (!DispatchQueue::main()->canBeDrainedHere()) {
        m_verificationQueue->barrier([] {});
        return;
    }
    // The flag is shared because the block goes on after setting it, when this call may already
    // have returned.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The flag is set before the empty main-queue block is posted. The drain that this block wakes
    // then finds its condition true; in the other order it could check too early and go back to
    // sleep.
    m_verificationQueue->async([done] {
        done->store(true);
        DispatchQueue::main()->async([] {});   // wakes the main thread's drain
    });
    DispatchQueue::drainMainQueueUntil([&] { return done->load(); });
}

void CalendarManager::waitUntilFinished() {
    if (!isActive(m_state.load()))
        return;
    // A program that opened the library briefly (an automation link) ends
    // here: the migration and its pass must be done first, and they save on
    // the main thread.
    if (DispatchQueue::main()->canBeDrainedHere()) {
        // The empty block reaches the main queue when the group finishes and wakes the drain
        // below. Its condition polls the group with a zero timeout, so the main thread keeps
        // serving the blocks the migration needs.
        m_startWork.notify(DispatchQueue::main(), [] {});
        DispatchQueue::drainMainQueueUntil([&] {
            return m_startWork.wait(platform::Clock::Duration::zero()) == platform::DispatchTimeoutResult::success;
        });
    } else {
        m_startWork.wait();
    }
    // The order follows the flow of work. The start block queues its pass before leaving the
    // group, passes may use the other queues, and event-store blocks may wait for the manifest
    // queues. Each stage is emptied after those that can still add to it.
    waitForPasses();
    m_eventStoreQueue->barrier([] {});
    m_eventManifestQueue->barrier([] {});
    m_eventManifest->waitUntilFinished();
    m_reminderManifestQueue->barrier([] {});
    m_reminderManifest->waitUntilFinished();
}

void CalendarManager::tearDown() {
    moveTo(LibraryComponentState::tearingDown);
    // The manifests are created during `setup`, so a manager torn down before that point has none.
    if (m_eventManifest)
        m_eventManifest->tearDown();
    if (m_reminderManifest)
        m_reminderManifest->tearDown();
    moveTo(LibraryComponentState::tornDown);
}

void CalendarManager::requestAccess(CalendarEntityType entityType, const ContextPointer &context,
                                    std::function<void(bool, platform::ErrorPointer)> completionHandler) {
    const auto store = eventStore();
    if (!store) {
        // Even without a store the handler is called later from the main queue, never from inside
        // this call. It gets false and a null error, which the handlers in `awake` log as "nil".
        DispatchQueue::main()->async([completionHandler] {
            if (completionHandler)
                completionHandler(false, nullptr);
        });
        return;
    }
    // The answer may come after the component is gone: it holds the
    // component weakly and then only records the answer and calls the handler.
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    store->requestAccess(entityType, [weakSelf, entityType, context, completionHandler](bool granted,
                                                                                       platform::ErrorPointer error) {
        // The answer is stored before the hop to the main queue, so it is kept even if the main
        // queue does not get to run the block below.
        Preferences::set(granted, PreferenceKey(previouslyGrantedAccessKey(entityType)));
        Preferences::synchronize();
        DispatchQueue::main()->async([weakSelf, entityType, context, completionHandler, granted, error] {
            // The handler runs before the store is replaced, so `eventStore()` called inside it
            // still gives the old one. Code that needs the new store waits for
            // `calendarAccessChange`.
            if (completionHandler)
                completionHandler(granted, error);
            if (!granted)
                return;
            if (const auto self = weakSelf.lock())
                self->replaceEventStoreAfterGrant(entityType, context);
        });
    });
}

void CalendarManager::replaceEventStoreAfterGrant(CalendarEntityType entityType, const ContextPointer &context) {
    // A store made before the grant does not see what became readable.
    auto replacement = m_makeEventStore ? m_makeEventStore() : nullptr;
    // A null replacement is stored too: the manager is then without a store, and the return below
    // skips both the sync and `calendarAccessChange`.
    setEventStore(replacement);
    if (!replacement)
        return;
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    // The new store is asked in its own right before it is used. This answer is not written to the
    // settings, and a refusal leaves the new store in place without observing it or firing the
    // signal.
    replacement->requestAccess(entityType, [weakSelf, context](bool granted, platform::ErrorPointer error) {
        DispatchQueue::main()->async([weakSelf, context, granted, error] {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            if (!granted) {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to gain access to replacement eventstore due to error ") +
                                optionalErrorText(error));
                return;
            }
            // Observation begins before the calendars are compared, so a change made during the
            // comparison still brings a notification. The signal fires without waiting for the
            // comparison, so listeners may still read the old calendar cache.
            self->observeEventStoreChanges();
            self->syncCalendarsWithEventStore(context);
            self->calendarAccessChange.fire(context ? context : self->defaultContext());
        });
    });
}

void CalendarManager::observeEventStoreChanges() {
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    // The main queue and the verification queue can both come here. Removing the old token and
    // storing the new one under one lock keeps a single registration, so one store change does not
    // start several passes.
    std::lock_guard lock(m_mutex);
    center.removeObserver(m_changeObservation);
    m_changeObservation =
        center.addObserver(platform::CalendarStore::changedNotification, nullptr, [weakSelf](const platform::Notification &) {
            if (const auto self = weakSelf.lock())
                self->eventStoreDidChange();
        });
}

void CalendarManager::syncWithEventStore(bool) {
    // Checked here and again in `runFullPass`, because the manager can be suspended between
    // queueing and running. Both places set the same flag, so the request survives either way.
    if (isSuspended()) {
        m_syncRequestedWhileSuspended.store(true);
        return;
    }
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    m_verificationQueue->async([weakSelf] {
        if (const auto self = weakSelf.lock())
            self->runFullPass();
    });
}

void CalendarManager::runFullPass() {
    if (isSuspended()) {
        m_syncRequestedWhileSuspended.store(true);
        return;
    }
    const auto store = eventStore();
    if (!store)
        return;
    store->refreshSourcesIfNecessary();
    // Refreshing the sources may take a while, so the state is read again. The calendars have not
    // been compared yet, so the whole pass is remembered, unlike at the check after them.
    if (isSuspended()) {
        m_syncRequestedWhileSuspended.store(true);
        return;
    }
    checkForNewAndUpdatedCalendars(nullptr);
    if (isSuspended()) {
        // The calendars are done; what remains is a change pass's work.
        m_storeChangedWhileSuspended.store(true);
        return;
    }
    // The time is read once, so events and reminders are compared over exactly the same window.
    const platform::Date now = platform::Date::now();
    const platform::Date start = orvex::addingDays(now, passDaysBack);
    const platform::Date end = orvex::addingDays(now, fullPassDaysAhead);
    const ContextPointer context = defaultContext();
    checkForNewAndUpdatedEvents(start, end, context);
    checkForNewAndUpdatedReminders(start, end, context);
    // Registers for changes, or renews the registration made after a grant; the earlier token is
    // removed first, so repeated passes do not add observers.
    observeEventStoreChanges();
}

void CalendarManager::eventStoreDidChange() {
    // Any number of notifications during a suspension collapse into one flag and thus one change
    // pass on resuming. Each still adds a line to the log.
    if (isSuspended()) {
        m_storeChangedWhileSuspended.store(true);
        PreferencesLog::append(QStringLiteral("Received event store change notification while being suspended"));
        return;
    }
    const ContextPointer context = defaultContext();
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    // The signal and the pass go to different queues and do not wait for each other. A listener
    // may run before the mirrors are up to date; `eventsChange` and `remindersChange` report the
    // actual differences.
    DispatchQueue::main()->async([weakSelf, context] {
        if (const auto self = weakSelf.lock())
            self->calendarExternalChange.fire(context);
    });
    // Passes are not merged: three notifications in a row queue three passes, which run one after
    // another.
    m_verificationQueue->async([weakSelf, context] {
        if (const auto self = weakSelf.lock())
            self->runChangePass(context);
    });
}

// Unlike a full pass, this neither refreshes the sources nor compares the calendars; it goes
// straight to the items.
void CalendarManager::runChangePass(const ContextPointer &context) {
    if (isSuspended()) {
        m_storeChangedWhileSuspended.store(true);
        return;
    }
    const platform::Date now = platform::Date::now();
    const platform::Date start = orvex::addingDays(now, passDaysBack);
    const platform::Date end = orvex::addingDays(now, changePassDaysAhead);
    checkForNewAndUpdatedEvents(start, end, context);
    checkForNewAndUpdatedReminders(start, end, context);
}

void CalendarManager::setMigration(std::function<void(CalendarManager &)> migration) {
    std::lock_guard lock(m_mutex);
    m_migration = std::move(migration);
}

// A running comparison keeps the copy it started with, so a new hook takes effect from the next
// check. An empty function turns the event half of a pass off.
void CalendarManager::setEventComparison(ItemComparison comparison) {
    std::lock_guard lock(m_mutex);
    m_eventComparison = std::move(comparison);
}

void CalendarManager::setReminderComparison(ItemComparison comparison) {
    std::lock_guard lock(m_mutex);
    m_reminderComparison = std::move(comparison);
}

void CalendarManager::checkForNewAndUpdatedEvents(platform::Date start, platform::Date end, const ContextPointer &context) {
    ItemComparison comparison;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock and called after its release, since the comparison may call back
        // into methods that take `m_mutex`. It runs on the caller's thread, and the passes call it
        // on the verification queue.
        comparison = m_eventComparison;
    }
    if (comparison)
        comparison(*this, start, end, context);
}

void CalendarManager::checkForNewAndUpdatedReminders(platform::Date start, platform::Date end,
                                                     const ContextPointer &context) {
    ItemComparison comparison;
    {
        std::lock_guard lock(m_mutex);
        // The reminder hook is read separately from the event hook, so one can be empty or
        // replaced without affecting the other.
        comparison = m_reminderComparison;
    }
    if (comparison)
        comparison(*this, start, end, context);
}

} // namespace ondrix
