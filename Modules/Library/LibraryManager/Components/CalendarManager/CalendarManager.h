#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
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
#include "LibraryManager/Manifest/ManifestSortDescriptor.h"
#include "LibraryManager/LibraryComponent.h"
#include "OrvexFoundation/Signals/Signal.h"
#include "Platform/CalendarStore/CalendarStoreTypes.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Core/Error.h"
#include "Platform/Dates/Date.h"
#include "Platform/Notifications/Notification.h"
#include "TextTransformation/StyleSheets/CalendarRepository.h"

namespace platform {
class CalendarStore;
class Clock;
class DispatchQueue;
struct StoredCalendar;
struct StoredEvent;
struct StoredReminder;
} // namespace platform

namespace orvex {
class Day;
class DayRange;
} // namespace orvex

namespace ondrix {

class Document;
class Section;
struct TextAction;
enum class CalendarManagerEventProperty;
class CalendarManagerEvent;
class CalendarManagerAlarm;
struct CalendarManagerStructuredLocation;
struct CalendarManagerParticipant;
enum class CalendarManagerReminderProperty;
enum class CalendarManagerReminderPriority : qint64;
class CalendarManagerReminder;
class Context;
class Paragraph;
class Tag;
class CalendarItemQuery;
class CalendarCache;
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
class ONDRIX_LIBRARY_EXPORT CalendarManager : public LibraryComponent,
                        public CalendarRepository,
                        public std::enable_shared_from_this<CalendarManager> {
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
    using Alarm = CalendarManagerAlarm;
    using StructuredLocation = CalendarManagerStructuredLocation;
    using Participant = CalendarManagerParticipant;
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
    /// Moves notes linked to the legacy calendar-event records to links with
    /// store events, in batches of 1,000 with a pause of 0.1 s (on the
    /// manager's clock) after each, and deletes the legacy events no note
    /// refers to. `migrationSignal` tells true before and false after.
    /// Done only when every batch succeeded; otherwise it runs again at the
    /// next start. Never on the main thread.
    void migrateDataInUIDatabase();
    /// The clock the migration pauses on; `Clock::shared()` without one.
    void setClock(std::shared_ptr<platform::Clock> clock);

    void setEventComparison(ItemComparison comparison);
    void setReminderComparison(ItemComparison comparison);
    void checkForNewAndUpdatedEvents(platform::Date start, platform::Date end, const ContextPointer &context);
    void checkForNewAndUpdatedReminders(platform::Date start, platform::Date end, const ContextPointer &context);

    // The event mirror. Without access to events every answer is empty.
    // Without calendars given, those the user follows. From any thread but
    // the calendar and event-manifest queues.
    [[nodiscard]] QList<Event> eventsOn(const orvex::Day &day,
                                        const std::optional<QList<Calendar>> &calendars = std::nullopt) const;
    [[nodiscard]] QList<Event> eventsIn(const orvex::DayRange &range,
                                        const std::optional<QList<Calendar>> &calendars = std::nullopt) const;
    /// In the mirror's default order unless sort descriptors are given; a
    /// limit of 0 is none.
    [[nodiscard]] QList<Event> eventsBetween(platform::Date start, platform::Date end,
                                             const std::optional<QList<Calendar>> &calendars = std::nullopt,
                                             const std::optional<QList<ManifestSortDescriptor>> &sortedBy = std::nullopt,
                                             std::optional<qsizetype> limitedTo = std::nullopt) const;
    [[nodiscard]] QList<Event> eventsAfter(platform::Date date,
                                           const std::optional<QList<Calendar>> &calendars = std::nullopt,
                                           const std::optional<QList<ManifestSortDescriptor>> &sortedBy = std::nullopt,
                                           std::optional<qsizetype> limitedTo = std::nullopt) const;
    [[nodiscard]] QList<Event> eventsBefore(platform::Date date,
                                            const std::optional<QList<Calendar>> &calendars = std::nullopt,
                                            const std::optional<QList<ManifestSortDescriptor>> &sortedBy = std::nullopt,
                                            std::optional<qsizetype> limitedTo = std::nullopt) const;
    /// The mirrored events with these identifiers; unknown ones are missing.
    [[nodiscard]] QList<Event> eventsWithIdentifiers(const QStringList &identifiers) const;

    /// Compares the store's events of [start, end) with the mirror on the
    /// verification queue, waiting for it when `synchronously`. Dropped
    /// while suspended. Not from one of the manager's queues.
    void syncEventsWithEventStore(platform::Date start, platform::Date end, bool synchronously,
                                  const ContextPointer &context = nullptr);
    /// The event comparison: writes the differences into the mirror, has
    /// linked notes follow moved events and fires `eventsChange`. On the
    /// verification queue.
    void compareEventsWithEventStore(platform::Date start, platform::Date end, const ContextPointer &context);
    /// The note step of the comparison: notes of the range linked to
    /// changed events take their new dates. On the verification queue.
    void updateSectionsForUpdatedEvents(platform::Date start, platform::Date end,
                                        const QList<std::pair<Event, Event>> &updated,
                                        const QHash<QString, Event> &linkedSections);
    /// The candidate a note's recorded event has become: same identifier,
    /// same external identifier, else same dates and title (the recorded
    /// calendar or its account deciding between several).
    [[nodiscard]] std::optional<Event> match(const Event &event, const QList<Event> &candidates) const;
    /// The candidate a tag's recorded reminder has become, by the same rules
    /// (the due date, else the completion date, as end).
    [[nodiscard]] std::optional<Reminder> match(const Reminder &reminder, const QList<Reminder> &candidates) const;

    // The reminder mirror. Without access to reminders every range answer
    // is empty (the identifier lookup still answers). Without calendars
    // given, those the user follows. From any thread but the calendar and
    // reminder-manifest queues.
    [[nodiscard]] QList<Reminder> remindersOn(const orvex::Day &day,
                                              const std::optional<QList<Calendar>> &calendars = std::nullopt) const;
    [[nodiscard]] QList<Reminder> remindersIn(const orvex::DayRange &range,
                                              const std::optional<QList<Calendar>> &calendars = std::nullopt) const;
    /// In the mirror's default order unless sort descriptors are given; a
    /// limit of 0 is none.
    [[nodiscard]] QList<Reminder> remindersBetween(
        platform::Date start, platform::Date end, const std::optional<QList<Calendar>> &calendars = std::nullopt,
        const std::optional<QList<ManifestSortDescriptor>> &sortedBy = std::nullopt,
        std::optional<qsizetype> limitedTo = std::nullopt) const;
    [[nodiscard]] QList<Reminder> remindersAfter(platform::Date date,
                                                 const std::optional<QList<Calendar>> &calendars = std::nullopt,
                                                 const std::optional<QList<ManifestSortDescriptor>> &sortedBy = std::nullopt,
                                                 std::optional<qsizetype> limitedTo = std::nullopt) const;
    [[nodiscard]] QList<Reminder> remindersBefore(platform::Date date,
                                                  const std::optional<QList<Calendar>> &calendars = std::nullopt,
                                                  const std::optional<QList<ManifestSortDescriptor>> &sortedBy = std::nullopt,
                                                  std::optional<qsizetype> limitedTo = std::nullopt) const;
    /// The mirrored reminders with these identifiers; unknown ones are missing.
    [[nodiscard]] QList<Reminder> remindersWithIdentifiers(const QStringList &identifiers) const;

    /// Compares the store's reminders due or completed in [start, end) with
    /// the mirror on the verification queue, waiting for it when
    /// `synchronously`. Dropped while suspended. Not from one of the
    /// manager's queues.
    void syncRemindersWithEventStore(platform::Date start, platform::Date end, bool synchronously,
                                     const ContextPointer &context = nullptr);
    /// The reminder comparison: writes the differences into the mirror,
    /// brings the reminder tags in line and fires `remindersChange`. On the
    /// verification queue.
    void compareRemindersWithEventStore(platform::Date start, platform::Date end, const ContextPointer &context);
    /// On the event-store queue: the incomplete reminders due in [start,
    /// end) and then the completed ones completed in it, of the lists the
    /// user follows; both asked at once and awaited.
    [[nodiscard]] QList<platform::StoredReminder> eventKitReminders(platform::Date start, platform::Date end);
    /// On the event-store queue: the store's item of a reminder, by its
    /// identifier (a hit also brings the mirror up to date), then, with
    /// fuzzy matching, by its external identifier, then by title among the
    /// items due when it is. Callers that change or remove the item pass
    /// `allowTitleMatching` false: an item that merely shares title and due
    /// date is someone else's.
    [[nodiscard]] std::optional<platform::StoredReminder> eventKitReminder(const Reminder &reminder, bool allowFuzzyMatching,
                                                                           bool allowTitleMatching = true);
    /// On the event-store queue: the store's items due at the reminder's due
    /// date with its all-day flag, within its own dates, in store order.
    [[nodiscard]] QList<platform::StoredReminder> eventKitReminderCandidates(const Reminder &reminder,
                                                                             const std::optional<Calendar> &calendar = std::nullopt);
    /// On the reminder-manifest queue: replaces the mirror's entry when the
    /// store's reminder differs, and signals it. The reminder now in force,
    /// and whether the mirror changed.
    std::pair<Reminder, bool> updateReminderInManifest(const Reminder &known, const Reminder &current);

    // Reminder edits in the store. Not from the event-store, calendar or
    // reminder-manifest queue.
    /// Creates the reminder in the store (no previous reminder) or changes
    /// the store's item of the previous one; `applying` may change the item
    /// before it is saved. Then the mirror, the reminder tags of the
    /// previous reminder with their tokens, and `remindersChange`. Answers
    /// the reminder as saved. An item found by title alone is never changed.
    Reminder update(const std::optional<Reminder> &previous, const Reminder &reminder,
                    const std::function<void(platform::StoredReminder &)> &applying = nullptr);
    /// Removes the reminder from the store and the mirror, removes its
    /// reminder tags and their tokens, and signals it. Answers the reminder
    /// as the store had it; throws `eventKitReminderNotFound` when the store
    /// knows no such item by its identifiers.
    Reminder deleteReminder(const Reminder &reminder);
    /// What the store knows of the reminder beyond the mirror: address text,
    /// location, notes, dates and alarms (list of `Alarm`). Empty when the
    /// store has no such reminder.
    [[nodiscard]] QVariantMap additionalInfo(const Reminder &reminder);
    /// The paragraph with the first token of the tag showing the reminder,
    /// a checklist item checked by the reminder's state (unless the user
    /// turned that off); none when the paragraph shows no token of the tag.
    [[nodiscard]] static std::optional<Paragraph> updateParagraph(const Paragraph &paragraph, const Reminder &reminder,
                                                                  const QString &tagIdentifier);
    /// The paragraph without the first token of the tag; none without one.
    [[nodiscard]] static std::optional<Paragraph> updateParagraphDeleting(const Paragraph &paragraph,
                                                                          const Reminder &reminder,
                                                                          const QString &tagIdentifier);
    /// A copy of the reminder as a tag keeps it: this device and the cached list.
    [[nodiscard]] Reminder stampedForTag(const Reminder &reminder) const;

    // Reminder links and scheduling. Not from the event-store or calendar queue.
    /// Writes the reminder link of the tag as the first line of the store
    /// reminder's notes (nothing when they hold it already) and clears its
    /// address. Throws `eventKitReminderNotFound` or the store's error.
    void insertLinkInCalendar(const QString &tagIdentifier, const Reminder &reminder);
    /// Removes every line that begins with the link; an address of ours
    /// goes with it when a line went.
    void removeLinkInCalendar(const QString &tagIdentifier, const Reminder &reminder);
    /// The cached list that can hold reminders whose title is the name,
    /// letter case aside; enabled or not.
    [[nodiscard]] std::optional<Calendar> reminderListNamed(const QString &name) const;
    /// Its identifier.
    [[nodiscard]] std::optional<QString> reminderList(const QString &withName) override;
    /// Creates the reminder (in the default list when it names none) and
    /// links it to the tag; none without access or when it cannot be
    /// written. A failed link is logged; the reminder is still answered.
    [[nodiscard]] std::optional<Reminder> scheduledReminder(const Reminder &reminder,
                                                            const QString &forTagIdentifier) override;
    /// Links an existing reminder to the tag; failures are logged.
    void addLinkToReminder(const Reminder &reminder, const QString &forTagIdentifier) override;

    /// The tag step of the reminder comparison: reminder tags of changed or
    /// gone reminders, and tags a store reminder links to, take the
    /// reminder's new state. On the verification queue.
    void updateReminderTags(platform::Date start, platform::Date end, const QList<std::pair<Reminder, Reminder>> &updated,
                            const QList<Reminder> &deleted, const QHash<QString, Reminder> &linkedTags);

    // Links between notes and events.
    /// Ties the note to the event in the library: the note records a copy
    /// of the event (this device, the cached calendar) and takes its dates,
    /// and its project is saved. Nothing when the note already has that
    /// event. Throws `documentNotFound` when the note's project or its
    /// place there is gone. Not from the calendar queue.
    void link(const Section &section, const Event &event);
    /// Writes the note link as the first line of the store event's notes;
    /// not into an event with invitees unless the user allowed it. Throws
    /// `eventKitEventNotFound` or the store's error. Not from the
    /// event-store queue.
    void insertLinkInCalendar(const Section &section, const Event &event);
    /// Removes every line that begins with the note link.
    void removeLinkInCalendar(const Section &section, const Event &event);
    /// Puts a changed note in its place in its project and saves the
    /// project; false when the project or the note in it is missing.
    bool storeSectionInDocument(const Section &section);
    void saveDocumentInUIDatabase(const Document &document);

    // Event details and edits in the store. Not from the event-store,
    // calendar or event-manifest queue.
    /// The keys of `additionalInfo`.
    enum class AdditionalInfo {
        url,
        location,
        structuredLocation,
        notes,
        organizer,
        attendees,
        alarms,
        availability,
        status,
        creationDate,
        lastModifiedDate,
        occurrenceDate,
    };
    [[nodiscard]] static QString rawValue(AdditionalInfo key);
    /// What the store knows of the event beyond the mirror, keyed by the
    /// raw values of `AdditionalInfo`: the address text, location text,
    /// `StructuredLocation`, notes as stored, organizer (`Participant`),
    /// attendees (list of `Participant`), alarms (list of `Alarm`), the
    /// store's availability and status, and the dates the store has. Empty
    /// when the store has no such event.
    [[nodiscard]] QVariantMap additionalInfo(const Event &event);
    /// Creates the event in the store (no previous event) or changes the
    /// store's item of the previous one, this occurrence only; `applying`
    /// may change the store item before it is saved. Then the mirror, the
    /// notes linked to the previous event whose dates no longer fit, and
    /// `eventsChange`. Answers the event as saved. An item found by title
    /// alone is never changed.
    Event update(const std::optional<Event> &previous, const Event &event,
                 const std::function<void(platform::StoredEvent &)> &applying = nullptr);
    /// Removes this occurrence from the store and the mirror, unlinks the
    /// notes linked to it (they keep their days) and signals it. Answers
    /// the event as the store had it. An item found by title alone is never
    /// removed.
    Event deleteEvent(const Event &event);

    /// Fills the note from the store's item of the event (see
    /// `populate` in EventSectionFilling.h) and answers the paragraphs added
    /// or changed; throws `eventKitEventNotFound`, leaving the note as it was.
    /// Not from the event-store queue.
    QStringList populate(Section &section, const Event &event);

    /// The text a template's event action stands for: "event-title",
    /// "event-date" (values "start", "end", "duration" or a style for the
    /// whole span) or "event-notes" (values naming a detail, else the text
    /// of the filled-in note); none for another action or a missing detail.
    /// Not from the event-store queue.
    [[nodiscard]] std::optional<QString> info(const TextAction &action, const Event &event);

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
    // The cache itself is a `CalendarCache`; these keep its queue and tell
    // its changes.
    [[nodiscard]] std::optional<Calendar> cachedCalendar(const QString &identifier) const;
    /// Inserts the store's calendar or takes its fresh state (the cached
    /// enabled state wins), then saves and signals a change.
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
    /// Waits until the passes asked for so far are done. A pass may wait for
    /// the main thread (linked notes follow moved events there): called on
    /// the main thread, this serves the main queue meanwhile.
    void waitForPasses() const;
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
    /// Whether reading `items` is authorized; logs the refusal when not.
    [[nodiscard]] bool isAuthorizedToReturn(platform::CalendarEntityType entityType, const QString &items) const;
    [[nodiscard]] std::optional<Calendar> defaultCalendar(platform::CalendarEntityType entityType);
    [[nodiscard]] QList<platform::StoredEvent> eventKitEventCandidates(const Event &event);
    void fireCalendarsChange(CalendarsChange change);
    void fireEventsChange(ItemsChange<Event> change);
    void fireRemindersChange(ItemsChange<Reminder> change);
    [[nodiscard]] QList<Event> fetchEvents(const CalendarItemQuery &query) const;
    [[nodiscard]] QList<Reminder> fetchReminders(const CalendarItemQuery &query) const;
    /// A copy of the event as a note keeps it: this device and the cached calendar.
    [[nodiscard]] Event stampedForSection(const Event &event) const;
    void repositionSectionsForUpdatedEvents(const QList<Section> &sections);
    /// On the main thread: writes the tag (and the paragraph) and saves;
    /// a failure leaves nothing of ours unsaved and is thrown.
    [[nodiscard]] QString migrationMarkerPath() const;
    void finishMigration(bool succeeded);
    [[nodiscard]] std::shared_ptr<platform::Clock> migrationClock() const;
    void storeReminderTag(const Tag &tag, const std::optional<Paragraph> &paragraph);
    void deleteReminderTag(const Tag &tag, const std::optional<Paragraph> &paragraph);

    LibraryManager &m_libraryManager;
    EventStoreFactory m_makeEventStore;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::shared_ptr<platform::DispatchQueue> m_calendarQueue;
    std::shared_ptr<platform::DispatchQueue> m_eventManifestQueue;
    std::shared_ptr<platform::DispatchQueue> m_reminderManifestQueue;
    std::shared_ptr<platform::DispatchQueue> m_eventStoreQueue;
    std::shared_ptr<platform::DispatchQueue> m_verificationQueue;
    // On the calendar queue.
    std::unique_ptr<CalendarCache> m_calendarCache;
    std::unique_ptr<Manifest<CalendarManagerEventManifestEntry>> m_eventManifest;
    std::unique_ptr<Manifest<CalendarManagerReminderManifestEntry>> m_reminderManifest;
    mutable std::mutex m_mutex;   // the store, the hooks and the observation token
    std::shared_ptr<platform::CalendarStore> m_eventStore;
    ItemComparison m_eventComparison;
    ItemComparison m_reminderComparison;
    std::function<void(CalendarManager &)> m_migration;
    std::shared_ptr<platform::Clock> m_clock;
    QString m_cachedInfoFolder;
    platform::NotificationToken m_changeObservation;
    std::atomic<bool> m_syncRequestedWhileSuspended{false};
    std::atomic<bool> m_storeChangedWhileSuspended{false};
    std::atomic<bool> m_requiresUIDatabaseMigration{false};
    // The migration `start` runs on a global queue, with the pass after it.
    platform::DispatchGroup m_startWork;
};

} // namespace ondrix
