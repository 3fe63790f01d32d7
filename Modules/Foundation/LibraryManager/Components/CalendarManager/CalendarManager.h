#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerReminderManifestEntry.h"
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "LibraryManager/LibraryComponent.h"
#include "OrvexFoundation/Signals/Signal.h"
#include "Platform/CalendarStore/CalendarStoreTypes.h"
#include "Platform/Core/Error.h"
#include "Platform/Dates/Date.h"
#include "Platform/Notifications/Notification.h"

namespace platform {
class CalendarStore;
class DispatchQueue;
struct StoredCalendar;
struct StoredEvent;
} // namespace platform

namespace ondrix {

enum class CalendarManagerEventProperty;
class CalendarManagerEvent;
enum class CalendarManagerReminderProperty;
enum class CalendarManagerReminderPriority : qint64;
class CalendarManagerReminder;
class Context;
template <ManifestEntry Entry>
class Manifest;

/// The component that mirrors the system's calendar events and reminders
/// (kind `calendarManager`). It keeps "CalendarEvents.db", "Reminders.db"
/// and "Calendars.plist" in the library folder "CachedInfo".
///
/// Work runs on five serial queues. A block on the event-store queue may
/// wait for the calendar queue and the manifest queues; no block on those
/// may wait for the event-store queue, and the verification queue (the
/// synchronisation passes) may wait for every other.
class CalendarManager : public LibraryComponent, public std::enable_shared_from_this<CalendarManager> {
public:
    // The values the manager mirrors; notes, tags and inline metadata hold
    // them, so they are defined beside those records
    // (Models/CalendarManagerEvent.h, Models/CalendarManagerReminder.h).
    using EventProperty = CalendarManagerEventProperty;
    using Event = CalendarManagerEvent;
    using ReminderProperty = CalendarManagerReminderProperty;
    using ReminderPriority = CalendarManagerReminderPriority;
    using Reminder = CalendarManagerReminder;
    using Calendar = CalendarManagerCalendar;
    using CalendarProperty = CalendarManagerCalendarProperty;
    using ContextPointer = std::shared_ptr<const Context>;

    struct CalendarsChange {
        QList<Calendar> inserted;
        QList<Calendar> updated;
        QList<Calendar> deleted;
        ContextPointer context;
    };
    template <typename Item>
    struct ItemsChange {
        QList<Item> inserted;
        /// Before and after.
        QList<std::pair<Item, Item>> updated;
        QList<Item> deleted;
        ContextPointer context;
    };

    /// Makes the calendar store: at set-up and after every grant of access.
    using EventStoreFactory = std::function<std::shared_ptr<platform::CalendarStore>()>;
    /// Compares the store's items of [start, end) with a mirror; runs on the
    /// verification queue. The event and reminder comparisons are supplied
    /// by the parts of the manager that own them; until then a pass only
    /// brings the calendars in line.
    using ItemComparison = std::function<void(CalendarManager &manager, platform::Date start, platform::Date end,
                                              const ContextPointer &context)>;

    static constexpr LibraryComponentType componentType = LibraryComponentType::calendarManager;

    /// Queues, empty cache and signals; no file and no store yet.
    CalendarManager(LibraryManager &libraryManager, EventStoreFactory makeEventStore);
    ~CalendarManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    void waitUntilFinished() override;
    void tearDown() override;

    /// None before `setup()`.
    [[nodiscard]] std::shared_ptr<platform::CalendarStore> eventStore() const;
    void setEventStore(std::shared_ptr<platform::CalendarStore> eventStore);
    [[nodiscard]] platform::CalendarAuthorizationStatus eventAuthorizationStatus() const;
    [[nodiscard]] platform::CalendarAuthorizationStatus reminderAuthorizationStatus() const;

    /// Asks for access; the handler runs once, on the main queue. A grant
    /// replaces the store, and `calendarAccessChange` fires once the new
    /// store has access too. The answer is remembered, so a start asks again
    /// only after a grant.
    void requestAccess(platform::CalendarEntityType entityType, const ContextPointer &context,
                       std::function<void(bool granted, platform::ErrorPointer error)> completionHandler);
    /// Starts a full pass (calendars, then events and reminders from 7 days
    /// back to 60 ahead); while suspended, remembers it for `unsuspend()`.
    void syncWithEventStore(bool forced = false);
    /// The store's change notification: a change pass 7 days back to 30 ahead.
    void eventStoreDidChange();

    [[nodiscard]] bool requiresUIDatabaseMigration() const { return m_requiresUIDatabaseMigration.load(); }
    void setRequiresUIDatabaseMigration(bool required) { m_requiresUIDatabaseMigration.store(required); }
    /// The one-time migration of legacy calendar events; supplied by the
    /// part that owns it, run by `start` when set-up decided it is needed.
    void setMigration(std::function<void(CalendarManager &)> migration);

    void setEventComparison(ItemComparison comparison);
    void setReminderComparison(ItemComparison comparison);
    void checkForNewAndUpdatedEvents(platform::Date start, platform::Date end, const ContextPointer &context);
    void checkForNewAndUpdatedReminders(platform::Date start, platform::Date end, const ContextPointer &context);

    /// The setting (process's own) that remembers the last answer for a kind of item.
    [[nodiscard]] static QString previouslyGrantedAccessKey(platform::CalendarEntityType entityType);

    // The calendar cache. The getters wait for the calendar queue: never
    // call them from it.
    [[nodiscard]] QList<Calendar> calendars() const;
    [[nodiscard]] QList<Calendar> enabledCalendars() const;
    [[nodiscard]] QList<Calendar> eventCalendars() const;
    [[nodiscard]] QList<Calendar> reminderCalendars() const;
    [[nodiscard]] std::optional<Calendar> calendar(const std::optional<QString> &calendarIdentifier) const;
    /// Follows or stops following a calendar; returns once the cache file is
    /// written, the signal follows on the main queue.
    void setEnabledState(const Calendar &calendar, bool isEnabled, const ContextPointer &context = nullptr);
    /// Calendar for new events / reminders: the preferred one when cached,
    /// else the store's default (refreshed into the cache). Not from the
    /// calendar or event-store queue.
    [[nodiscard]] std::optional<Calendar> defaultEventCalendar();
    [[nodiscard]] std::optional<Calendar> defaultReminderCalendar();

    // On the event-store queue.
    [[nodiscard]] QList<platform::StoredCalendar> enabledEventKitCalendars(platform::CalendarEntityType entityType);
    [[nodiscard]] std::optional<platform::StoredCalendar> eventKitCalendar(const Calendar &calendar,
                                                                           bool allowFuzzyMatching);
    /// The store calendar with the cached calendar's title and type, its
    /// source deciding between several.
    [[nodiscard]] static std::optional<platform::StoredCalendar>
    matchingEventKitCalendar(const Calendar &calendar, QList<platform::StoredCalendar> candidates);

    /// On the event-store queue: the store's item of an event, by its
    /// identifiers (an identifier hit also brings the mirror up to date),
    /// then, with fuzzy matching, by its UID, then by title and start.
    /// Callers that change or remove the item pass `allowTitleMatching`
    /// false: an item that merely shares title and start is someone else's.
    [[nodiscard]] std::optional<platform::StoredEvent> eventKitEvent(const Event &event, bool allowFuzzyMatching,
                                                                     bool allowTitleMatching = true);
    /// On the event-manifest queue: replaces the mirror's entry when the
    /// store's event differs, and signals it. The event now in force, and
    /// whether the mirror changed.
    std::pair<Event, bool> updateEventInManifest(const Event &known, const Event &current);

    // On the calendar queue.
    [[nodiscard]] std::optional<Calendar> cachedCalendar(const QString &identifier) const;
    void insertCalendarInCache(const Calendar &calendar, bool shouldSave);
    /// The calendar the cache now holds and whether it changed; the cached
    /// enabled state wins over the fresh one.
    std::pair<Calendar, bool> updateCalendarInCache(const Calendar &cached, const Calendar &fresh, bool shouldSave);
    void refreshCalendarInCache(const Calendar &fresh);
    void saveCalendarCache();
    /// At set-up: fills the cache from "Calendars.plist".
    void loadCalendarCache();

    /// Compares the whole cache with the store's calendars on the
    /// verification queue; nothing while suspended.
    void syncCalendarsWithEventStore(const ContextPointer &context = nullptr);
    /// On the verification queue.
    void checkForNewAndUpdatedCalendars(const ContextPointer &context);

    [[nodiscard]] platform::DispatchQueue &calendarQueue() const { return *m_calendarQueue; }
    [[nodiscard]] platform::DispatchQueue &eventManifestQueue() const { return *m_eventManifestQueue; }
    [[nodiscard]] platform::DispatchQueue &reminderManifestQueue() const { return *m_reminderManifestQueue; }
    [[nodiscard]] platform::DispatchQueue &eventStoreQueue() const { return *m_eventStoreQueue; }
    [[nodiscard]] platform::DispatchQueue &eventStoreVerificationQueue() const { return *m_verificationQueue; }
    /// On the manifest's own queue only.
    [[nodiscard]] Manifest<CalendarManagerEventManifestEntry> *eventManifest() const { return m_eventManifest.get(); }
    [[nodiscard]] Manifest<CalendarManagerReminderManifestEntry> *reminderManifest() const {
        return m_reminderManifest.get();
    }
    [[nodiscard]] QString calendarCachePath() const;

    orvex::Signal<ContextPointer> calendarAccessChange;
    orvex::Signal<ContextPointer> calendarExternalChange;
    orvex::Signal<CalendarsChange> calendarsChange;
    orvex::Signal<ItemsChange<Event>> eventsChange;
    orvex::Signal<ItemsChange<Reminder>> remindersChange;
    orvex::Signal<bool> migrationSignal;

private:
    void moveTo(LibraryComponentState to);
    [[nodiscard]] bool isSuspended() const { return m_state.load() == LibraryComponentState::suspended; }
    [[nodiscard]] ContextPointer defaultContext() const;
    void runFullPass();
    void runChangePass(const ContextPointer &context);
    void observeEventStoreChanges();
    void replaceEventStoreAfterGrant(platform::CalendarEntityType entityType, const ContextPointer &context);
    [[nodiscard]] bool isAuthorized(platform::CalendarEntityType entityType) const;
    [[nodiscard]] std::optional<Calendar> defaultCalendar(platform::CalendarEntityType entityType);
    [[nodiscard]] QList<platform::StoredEvent> eventKitEventCandidates(const Event &event);
    void fireCalendarsChange(CalendarsChange change);

    LibraryManager &m_libraryManager;
    EventStoreFactory m_makeEventStore;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::shared_ptr<platform::DispatchQueue> m_calendarQueue;
    std::shared_ptr<platform::DispatchQueue> m_eventManifestQueue;
    std::shared_ptr<platform::DispatchQueue> m_reminderManifestQueue;
    std::shared_ptr<platform::DispatchQueue> m_eventStoreQueue;
    std::shared_ptr<platform::DispatchQueue> m_verificationQueue;
    // On the calendar queue.
    QHash<QString, Calendar> m_calendarsByIdentifier;
    std::unique_ptr<Manifest<CalendarManagerEventManifestEntry>> m_eventManifest;
    std::unique_ptr<Manifest<CalendarManagerReminderManifestEntry>> m_reminderManifest;
    mutable std::mutex m_mutex;   // the store, the hooks and the observation token
    std::shared_ptr<platform::CalendarStore> m_eventStore;
    ItemComparison m_eventComparison;
    ItemComparison m_reminderComparison;
    std::function<void(CalendarManager &)> m_migration;
    platform::NotificationToken m_changeObservation;
    std::atomic<bool> m_syncRequestedWhileSuspended{false};
    std::atomic<bool> m_storeChangedWhileSuspended{false};
    std::atomic<bool> m_requiresUIDatabaseMigration{false};
};

} // namespace ondrix
