#pragma once
#include "OndrixListsExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "DataSources/Calendar/CalendarItem.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Signals/Signal.h"
#include "Platform/Dates/Date.h"
#include "Platform/Notifications/Notification.h"

namespace platform {
class DispatchQueue;
}

namespace orvex {
class DayRange;
}

namespace ondrix {

class CalendarManager;
class Context;
class LibraryManager;
class SaveInfo;
class Section;
class Tag;
class UIDatabase;

/// The model behind one window's calendar list: day by day, the events and
/// reminders of the calendar manager's mirror, read a week at a time and
/// kept, and an index of the notes that belong to days, events and
/// reminders.
///
/// The queries answer at once from what is cached and complete later, on
/// the main queue, with every week read. Week reads, resets and save updates
/// run one after the other on a serial fetch queue; the caches are touched
/// only in short blocks on a second serial queue, and whatever leaves the
/// data source (day view models, index look-ups) is a copy taken there, so
/// readers on other threads never share a set the caches still change.
///
/// Made with `create` for a library that has a UI database and a calendar
/// manager. A query must not be called from the cache queue.
class ONDRIX_LISTS_EXPORT CalendarDataSource : public std::enable_shared_from_this<CalendarDataSource> {
public:
    using ContextPointer = std::shared_ptr<const Context>;

    /// A day with the items on it, as the caches held them when it was made.
    struct DayViewModel {
        orvex::Day day;
        QSet<CalendarItem> items;
        friend bool operator==(const DayViewModel &, const DayViewModel &) = default;
    };
    /// The complete list, and whether at least one week had to be read for it.
    using CompletionHandler = std::function<void(const QList<DayViewModel> &items, bool fetched)>;

    /// Observes the calendar manager's access, calendar, event and reminder
    /// changes and the UI database's saves for as long as it lives.
    static std::shared_ptr<CalendarDataSource> create(std::shared_ptr<LibraryManager> libraryManager);
    ~CalendarDataSource();
    CalendarDataSource(const CalendarDataSource &) = delete;
    CalendarDataSource &operator=(const CalendarDataSource &) = delete;

    [[nodiscard]] const std::shared_ptr<LibraryManager> &libraryManager() const { return m_libraryManager; }
    [[nodiscard]] std::shared_ptr<UIDatabase> uiDatabase() const;
    [[nodiscard]] const std::shared_ptr<CalendarManager> &calendarManager() const { return m_calendarManager; }

    /// The day items must be loaded again (after a reset, or when a change
    /// reached a week that had been read). On the main queue.
    orvex::Signal<ContextPointer> itemsChange;
    /// The note index changed after a save. On the main queue.
    orvex::Signal<ContextPointer> matchedSectionsChange;

    // Day queries. The returned list comes from the caches alone; the
    // handler follows on the main queue. Lists are in ascending date order,
    // week after week (a day two weeks share comes once for each);
    // `minimumCount` counts days with items, and the walk stops after the
    // week that reaches it, or after 52 weeks.

    /// Days on or after `day`.
    QList<DayViewModel> itemsFrom(const orvex::Day &day, qsizetype minimumCount, const ContextPointer &with,
                                  CompletionHandler completionHandler = nullptr);
    /// Days before `day`, the week of `day` included.
    QList<DayViewModel> itemsBefore(const orvex::Day &day, qsizetype minimumCount, const ContextPointer &with,
                                    CompletionHandler completionHandler = nullptr);
    /// Days of the range, every week of it, without a cap.
    QList<DayViewModel> itemsIn(const orvex::DayRange &range, const ContextPointer &with,
                                CompletionHandler completionHandler = nullptr);

    // The note index.

    /// The notes placed on the day; a day not matched yet has its whole
    /// month matched first (a UI-database read on the calling thread).
    [[nodiscard]] QSet<QString> sectionIdentifiers(const orvex::Day &day);
    /// The notes linked to the event, or holding reminder tags of the
    /// reminder; never reads anything.
    [[nodiscard]] QSet<QString> sectionIdentifiers(const CalendarItem &item) const;
    /// The events whose linked notes include at least one of these.
    [[nodiscard]] QSet<QString> eventIdentifiersForMatchedSections(const QSet<QString> &withIdentifiers) const;
    [[nodiscard]] QHash<QString, QSet<QString>> sectionIdentifiersByEventIdentifier() const;
    [[nodiscard]] QHash<QString, QSet<QString>> sectionIdentifiersByReminderIdentifier() const;
    /// Reminder tag → the note that holds it.
    [[nodiscard]] QHash<QString, QString> sectionIdentifiersByTagIdentifier() const;

    /// Asks the calendar manager to bring the days' events, then reminders,
    /// in line with the event store; with `synchronously` it returns once
    /// they are. No throttle. A comparison that moves linked notes needs the
    /// main queue: wait for it from another thread.
    void syncWithEventStore(const orvex::DayRange &in, bool synchronously, const ContextPointer &with);

    /// A UI-database save: takes the saved notes and reminder tags out of
    /// the index and matches them again, on the fetch queue; fires
    /// `matchedSectionsChange` when the index changed. Returns at once.
    void databaseDidSave(const platform::Notification &notification);

    /// The two queues, for tests and callers that must wait for the work
    /// queued so far.
    [[nodiscard]] platform::DispatchQueue &fetchQueue() const { return *m_fetchQueue; }
    [[nodiscard]] platform::DispatchQueue &cacheQueue() const { return *m_cacheQueue; }

private:
    struct Caches;
    enum class Walk { forward, backward };

    explicit CalendarDataSource(std::shared_ptr<LibraryManager> libraryManager);
    void observeCalendarManager();
    [[nodiscard]] ContextPointer ownChangeContext() const;

    // Caches (on the cache queue unless said otherwise).
    [[nodiscard]] QList<DayViewModel> cachedItems(qint64 forDateIndex) const;
    /// On the calling queue: one cache-queue block per week.
    [[nodiscard]] QList<DayViewModel> cachedItems(const QList<qint64> &forDateIndices) const;
    bool invalidateDateIndices(const orvex::DayRange &forRange);
    void placeItem(const CalendarItem &item, const orvex::DayRange &onDays);

    // Change handlers.
    void calendarAccessDidChange(const ContextPointer &context);
    void eventsDidChange(const QList<CalendarManagerEvent> &changed, const ContextPointer &context);
    void remindersDidChange(const QList<CalendarManagerReminder> &changed, const ContextPointer &context);
    [[nodiscard]] bool canIgnore(const ContextPointer &context) const;

    // Queries and the week fetch.
    QList<DayViewModel> walkWeeks(const orvex::Day &day, qsizetype minimumCount, Walk walk, const ContextPointer &with,
                                  CompletionHandler completionHandler);
    /// On the fetch queue only.
    QList<DayViewModel> fetchItems(qint64 forDateIndex, bool inSyncWithEventStore, const ContextPointer &with);

    // Matching passes; never from the cache queue.
    bool matchSections(const QList<Section> &sections, const std::optional<orvex::DayRange> &from);
    bool matchTags(const QList<Tag> &tags);

    // Reset, sync and saves.
    void resetFetchedItems(const ContextPointer &with);
    void syncWithEventStore(qint64 forDateIndex, bool synchronously, const ContextPointer &with, bool forced);
    void updateAfterSave(const std::shared_ptr<const SaveInfo> &info);

    // What the calendar manager offers of reminders.
    [[nodiscard]] bool remindersAreAuthorized() const;
    [[nodiscard]] QList<CalendarManagerReminder> remindersBetween(platform::Date start, platform::Date end) const;
    [[nodiscard]] std::optional<CalendarManagerReminder>
    matchReminder(const CalendarManagerReminder &reminder, const QList<CalendarManagerReminder> &candidates) const;
    void syncRemindersWithEventStore(platform::Date start, platform::Date end, bool synchronously,
                                     const ContextPointer &with);

    const std::shared_ptr<LibraryManager> m_libraryManager;
    const std::shared_ptr<CalendarManager> m_calendarManager;
    const std::shared_ptr<platform::DispatchQueue> m_fetchQueue;
    const std::shared_ptr<platform::DispatchQueue> m_cacheQueue;
    const std::unique_ptr<Caches> m_caches;
    platform::NotificationToken m_didSaveObserver;
};

} // namespace ondrix
