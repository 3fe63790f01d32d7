/*
 * Caches calendar items by day, remembers which date indices were fetched, and listens for changes
 * that make them stale. An event or reminder change drops the affected indices on the cache queue
 * and, if any were dropped, fires `itemsChange` on the main queue; a change of access or calendars
 * resets the fetched items instead. `m_caches` is the shared state: the change handlers and the
 * list form of `cachedItems` enter `m_cacheQueue` for it, while the single-index form,
 * `invalidateDateIndices` and `placeItem` do not enter it themselves.
 */
#include "DataSources/Calendar/CalendarDataSource.h"
#include <algorithm>
#include "Core/ChangeContext.h"
#include "Core/Context.h"
#include "DataSources/Calendar/CalendarDataSourceCaches.h"
#include "DataSources/Calendar/CalendarDateIndex.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

namespace {

// Runs in the constructor's initialiser list, before the queues and caches exist. A null library
// gives a null manager and stops at the first check, which is what lets the second one dereference
// `libraryManager`; this relies on `fatalError` not returning.
std::shared_ptr<CalendarManager> requiredCalendarManager(const std::shared_ptr<LibraryManager> &libraryManager) {
    std::shared_ptr<CalendarManager> manager = libraryManager ? libraryManager->calendarManager() : nullptr;
    if (!manager)
        orvex::fatalError(QStringLiteral("A calendar data source needs the library's calendar manager"));
    if (!libraryManager->uiDatabase())
        orvex::fatalError(QStringLiteral("A calendar data source needs the library's UI database"));
    return manager;
}

/// The day a reminder stands on in the list and in invalidations: its due
/// date, else its start, else (for the invalidation of a completed one) its
/// completion.
std::optional<platform::Date> invalidationDate(const CalendarManagerReminder &reminder) {
    if (const auto due = reminder.dueDate())
        return due;
    if (const auto start = reminder.startDate())
        return start;
    return reminder.completionDate();
}

} // namespace

std::shared_ptr<CalendarDataSource> CalendarDataSource::create(std::shared_ptr<LibraryManager> libraryManager) {
    std::shared_ptr<CalendarDataSource> dataSource(new CalendarDataSource(std::move(libraryManager)));
    // Both need the shared owner, which the constructor cannot see: the
    // handlers hold the data source weakly.
    dataSource->observeCalendarManager();
    const std::weak_ptr<CalendarDataSource> weakDataSource = dataSource;
    dataSource->m_didSaveObserver = platform::NotificationCenter::defaultCenter().addObserver(
        UIDatabase::didSaveNotification, nullptr, [weakDataSource](const platform::Notification &notification) {
            if (const auto alive = weakDataSource.lock())
                alive->databaseDidSave(notification);
        });
    return dataSource;
}

// The parameter has been moved from when the manager is looked up, so the lookup reads the member.
// `m_libraryManager` must therefore be declared before `m_calendarManager` in the class, as
// members are initialised in declaration order.
CalendarDataSource::CalendarDataSource(std::shared_ptr<LibraryManager> libraryManager)
    : m_libraryManager(std::move(libraryManager)), m_calendarManager(requiredCalendarManager(m_libraryManager)),
      m_fetchQueue(platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("calendar_datasource_fetch")))),
      m_cacheQueue(platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("calendar_datasource_cache")))),
      m_caches(std::make_unique<Caches>()) {}

// The key is the same `this` that was given to `subscribe`. A handler that runs during destruction
// does nothing, because its weak pointer can no longer be locked.
CalendarDataSource::~CalendarDataSource() {
    m_calendarManager->calendarAccessChange.unsubscribe(this);
    m_calendarManager->calendarsChange.unsubscribe(this);
    m_calendarManager->eventsChange.unsubscribe(this);
    m_calendarManager->remindersChange.unsubscribe(this);
    platform::NotificationCenter::defaultCenter().removeObserver(m_didSaveObserver);
}

std::shared_ptr<UIDatabase> CalendarDataSource::uiDatabase() const { return m_libraryManager->uiDatabase(); }

// Needs a shared owner: `shared_from_this()` throws when there is none, so this cannot be used
// from the constructor.
CalendarDataSource::ContextPointer CalendarDataSource::ownChangeContext() const {
    return std::make_shared<ChangeContext>(std::static_pointer_cast<const void>(shared_from_this()), ContextFlags());
}

void CalendarDataSource::observeCalendarManager() {
    // The data source owns the manager, so a handler holding it strongly would close a cycle, and
    // the destructor that unsubscribes would never run.
    const std::weak_ptr<CalendarDataSource> weakSelf = weak_from_this();
    m_calendarManager->calendarAccessChange.subscribe(
        this,
        [weakSelf](const ContextPointer &context) {
            if (const auto self = weakSelf.lock())
                self->calendarAccessDidChange(context);
        },
        0, false);
    // A changed calendar list takes the same path as changed access: a reset of what was fetched,
    // with no attempt to work out which days it touches.
    m_calendarManager->calendarsChange.subscribe(
        this,
        [weakSelf](const CalendarManager::CalendarsChange &change) {
            if (const auto self = weakSelf.lock())
                self->calendarAccessDidChange(change.context);
        },
        0, false);
    m_calendarManager->eventsChange.subscribe(
        this,
        [weakSelf](const CalendarManager::ItemsChange<CalendarManagerEvent> &change) {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            // Inserted, deleted, then each update's before and after value:
            // an event that moved leaves its old week stale as well.
            QList<CalendarManagerEvent> changed = change.inserted + change.deleted;
            for (const auto &[before, after] : change.updated) {
                changed.append(before);
                changed.append(after);
            }
            self->eventsDidChange(changed, change.context);
        },
        0, false);
    m_calendarManager->remindersChange.subscribe(
        this,
        [weakSelf](const CalendarManager::ItemsChange<CalendarManagerReminder> &change) {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            QList<CalendarManagerReminder> changed = change.inserted + change.deleted;
            for (const auto &[before, after] : change.updated) {
                changed.append(before);
                changed.append(after);
            }
            self->remindersDidChange(changed, change.context);
        },
        0, false);
}

// A change without a context is never ignored; otherwise the context decides for this receiver.
bool CalendarDataSource::canIgnore(const ContextPointer &context) const {
    return context && context->signalCanBeIgnored(this);
}

// MARK: change handlers

void CalendarDataSource::calendarAccessDidChange(const ContextPointer &context) {
    if (canIgnore(context))
        return;
    // The reset gets a context in either case, while the event and reminder handlers pass a null
    // one on as it is.
    resetFetchedItems(context ? context : ownChangeContext());
}

void CalendarDataSource::eventsDidChange(const QList<CalendarManagerEvent> &changed, const ContextPointer &context) {
    if (canIgnore(context))
        return;
    const platform::TimeZone zone = platform::TimeZone::current();
    bool invalidated = false;
    // `sync` waits for the block, so the stale indices are gone before the signal is queued, and
    // `invalidated` can be captured by reference. Calling this from the cache queue itself would
    // make a serial queue wait for itself.
    m_cacheQueue->sync([&] {
        // The call stands left of `||` so that it runs for each event. With `invalidated` first,
        // two events hitting indices 3 and 7 would drop 3 and then skip the call for 7, leaving it
        // marked as fetched.
        for (const CalendarManagerEvent &event : changed)
            invalidated = invalidateDateIndices(orvex::DayRange::withDates(event.startDate(), event.endDate(), zone)) ||
                          invalidated;
    });
    // Changes outside the fetched indices stay silent. The weak pointer lets the data source go
    // away before the main queue gets to the block.
    if (invalidated)
        platform::DispatchQueue::main()->async([weakSelf = weak_from_this(), context] {
            if (const auto self = weakSelf.lock())
                self->itemsChange.fire(context);
        });
}

void CalendarDataSource::remindersDidChange(const QList<CalendarManagerReminder> &changed,
                                            const ContextPointer &context) {
    if (canIgnore(context))
        return;
    const platform::TimeZone zone = platform::TimeZone::current();
    bool invalidated = false;
    m_cacheQueue->sync([&] {
        for (const CalendarManagerReminder &reminder : changed) {
            const std::optional<platform::Date> date = invalidationDate(reminder);
            // With no due, start or completion date there is no day to invalidate; the remaining
            // reminders are still handled.
            if (!date) {
                ORVEX_LOG_WARNING(QStringLiteral("Failed to create day range for ") + reminder.description() +
                                  QStringLiteral(", skipping..."));
                continue;
            }
            invalidated = invalidateDateIndices(orvex::DayRange::withDates(*date, std::nullopt, zone)) || invalidated;
        }
    });
    if (invalidated)
        platform::DispatchQueue::main()->async([weakSelf = weak_from_this(), context] {
            if (const auto self = weakSelf.lock())
                self->itemsChange.fire(context);
        });
}

// MARK: caches

QList<CalendarDataSource::DayViewModel> CalendarDataSource::cachedItems(qint64 forDateIndex) const {
    // Expects to run on the cache queue. Days without an entry are left out, so a range of seven
    // days with entries for two gives two models; a day cached with an empty set does appear.
    QList<DayViewModel> result;
    for (const orvex::Day &day : dayRange(forDateIndex, platform::TimeZone::current()).days()) {
        const auto entry = m_caches->fetchedItemsByDay.constFind(day);
        if (entry != m_caches->fetchedItemsByDay.cend())
            result.append(DayViewModel{day, *entry});   // a copy: the cache's set keeps changing
    }
    return result;
}

QList<CalendarDataSource::DayViewModel> CalendarDataSource::cachedItems(const QList<qint64> &forDateIndices) const {
    QList<DayViewModel> result;
    // The queue is entered once for each index, so the caches may change between two indices and
    // only the days of one index are read together. The result follows the order given, and a
    // repeated index repeats its days.
    for (const qint64 index : forDateIndices)
        result += m_cacheQueue->sync([&] { return cachedItems(index); });
    return result;
}

bool CalendarDataSource::invalidateDateIndices(const orvex::DayRange &forRange) {
    // Drops only the marks of fetched indices. The items in `fetchedItemsByDay` stay, so
    // `cachedItems` still returns them after an invalidation. The result tells whether any mark
    // was dropped, which decides if listeners hear of the change.
    const DateIndexRange indices = dateIndices(forRange, platform::TimeZone::current());
    if (indices.isEmpty())
        return false;
    std::set<qint64> &fetched = m_caches->fetchedDateIndices;
    // Both ends are inclusive. With 2, 4 and 7 fetched, the range 3 to 6 gives iterators at 4 and
    // 7, so only 4 is erased; the range 5 to 6 gives 7 twice, so nothing is erased and the result
    // is false.
    const auto first = fetched.lower_bound(indices.first);
    const auto last = fetched.upper_bound(indices.last);
    if (first == last)
        return false;
    fetched.erase(first, last);
    return true;
}

void CalendarDataSource::placeItem(const CalendarItem &item, const orvex::DayRange &onDays) {
    // Both ends count: day numbers 10 to 12 put the item into three sets, and a start after the
    // end places it nowhere. The subscript below creates the set of a day that has none yet.
    for (qint64 number = onDays.start().dayNumber(), last = onDays.end().dayNumber(); number <= last; ++number) {
        QSet<CalendarItem> &items = m_caches->fetchedItemsByDay[orvex::Day::withDayNumber(number)];
        // The newer value stays: equal items may differ in what equality skips.
        items.remove(item);
        // `QSet::insert` keeps an equal element that is already there, so without the removal the
        // older value would survive.
        items.insert(item);
    }
}

} // namespace ondrix
