// Finding the calendar store's item of an event the manager mirrors.
#include <algorithm>
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Core/ChangeContext.h"
#include "Models/CalendarManagerEvent.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::StoredEvent;

namespace {

/// Identifiers of one occurrence: one holds "/RID=" and begins with the other.
bool belongTogether(const QString &a, const QString &b) {
    // For example, "A/RID=5" belongs with "A", but not with "A/RID=6", since neither begins with
    // the other. Two plain equal identifiers give false here; byIdentifier has dealt with those
    // before it asks.
    return (a.contains(QStringLiteral("/RID=")) && a.startsWith(b)) ||
           (b.contains(QStringLiteral("/RID=")) && b.startsWith(a));
}

// Cuts the identifier at the first "[R]": "abc[R]123" becomes "abc", and a text without the marker
// is returned whole. The split yields at least one part, so first() has something to return.
QString baseIdentifier(const QString &identifier) { return identifier.split(QStringLiteral("[R]")).first(); }

/// The candidate with exactly this identifier, else the only one of the
/// same occurrence.
std::optional<StoredEvent> byIdentifier(const QList<StoredEvent> &candidates, const QString &identifier,
                                        QString StoredEvent::*field) {
    // The exact pass runs through the whole list before the loose one starts, so an exact match at
    // the end still wins over a related one at the front.
    for (const StoredEvent &candidate : candidates) {
        if (candidate.*field == identifier)
            return candidate;
    }
    std::optional<StoredEvent> only;
    for (const StoredEvent &candidate : candidates) {
        if (!belongTogether(candidate.*field, identifier))
            continue;
        // A second relative makes the answer ambiguous. Looking for "A" among "A/RID=5" and
        // "A/RID=6" finds nothing, while "A/RID=5" alone would be taken.
        if (only)
            return std::nullopt;
        only = candidate;
    }
    return only;
}

} // namespace

// Lists the store's events that start exactly when this one does and share its all-day flag. It
// has to run on the event-store queue, and gives an empty list when there is no store.
QList<StoredEvent> CalendarManager::eventKitEventCandidates(const Event &event) {
    if (!m_eventStoreQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's event-store queue"));
    const auto store = eventStore();
    if (!store)
        return {};
    platform::EventRangeQuery query;
    query.startDate = event.startDate();
    query.endDate = event.endDate().value_or(event.startDate());
    QList<StoredEvent> result = store->events(query);
    // An event that merely overlaps the range is dropped: for one from 10:00 to 11:00, a candidate
    // that starts at 9:00 does not stay.
    result.removeIf([&](const StoredEvent &candidate) {
        return candidate.startDate != event.startDate() || candidate.isAllDay != event.isAllDay();
    });
    // The title search in eventKitEvent takes the first hit, so the order decides which of two
    // like-named events is used. Being stable, the sort keeps equal ones as the store listed them.
    std::stable_sort(result.begin(), result.end(), storedEventPrecedes);
    return result;
}

// Tries the strictest evidence first: the store identifier, then the external identifier, then the
// title. The two flags end the search before the second and third stage. No store, no permission
// and no match all come back as an empty result.
std::optional<StoredEvent> CalendarManager::eventKitEvent(const Event &event, bool allowFuzzyMatching,
                                                          bool allowTitleMatching) {
    if (!m_eventStoreQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's event-store queue"));
    const auto store = eventStore();
    if (!store || !isAuthorized(platform::CalendarEntityType::event)) {
        ORVEX_LOG_ERROR(QStringLiteral("Calendar access not authorized, not returning event"));
        return std::nullopt;
    }
    // Asked again without waiting, as a lookup always has: a store that lost
    // its grant asks the host once more.
    store->requestAccess(platform::CalendarEntityType::event, [](bool, const platform::ErrorPointer &) {});
    // Filled on first use and then reused, so a lookup that succeeds by identifier alone may never
    // run the range query, and none runs it twice.
    std::optional<QList<StoredEvent>> candidates;
    auto fetchCandidates = [&]() -> const QList<StoredEvent> & {
        if (!candidates)
            candidates = eventKitEventCandidates(event);
        return *candidates;
    };
    // Hits by either identifier go through here, which also brings the mirrored event up to date
    // with the store.
    auto found = [&](const StoredEvent &item) {
        const Event current = eventWithStoredEvent(item);
        // An item that yields only the placeholder identifier is still returned, but it must not
        // be written to the manifest under that identifier.
        if (current.identifier() != missingEventIdentifier())
            m_eventManifestQueue->sync([&] { updateEventInManifest(event, current); });
        return std::optional<StoredEvent>(item);
    };

    const QString base = baseIdentifier(event.identifier());
    // Occurrences of a series can share the base identifier, and asking the store for it may give
    // another occurrence. The candidates, which start at the right time, are therefore tried
    // first.
    if (event.isRecurrent()) {
        if (const auto item = byIdentifier(fetchCandidates(), base, &StoredEvent::eventIdentifier))
            return found(*item);
    }
    if (const auto item = store->event(base))
        return found(*item);
    if (!allowFuzzyMatching)
        return std::nullopt;

    if (const std::optional<QString> external = event.externalIdentifier()) {
        const QString baseExternal = baseIdentifier(*external);
        if (event.isRecurrent()) {
            if (const auto item = byIdentifier(fetchCandidates(), baseExternal, &StoredEvent::calendarItemExternalIdentifier))
                return found(*item);
        }
        QList<StoredEvent> items;
        bool onlyEvents = true;
        for (const platform::StoredCalendarItem &item : store->calendarItems(baseExternal)) {
            // An external identifier can also lead to items that are not events. One such item
            // rules out both checks below.
            if (const auto *stored = std::get_if<StoredEvent>(&item))
                items.append(*stored);
            else
                onlyEvents = false;
        }
        // A single event is accepted without comparing dates, so one that was moved in the
        // calendar is still found.
        if (onlyEvents && items.size() == 1)
            return found(items.first());
        if (onlyEvents) {
            // With several events the start decides: if items on 1, 8 and 15 May share the
            // identifier and the known event starts on the 8th, the second is taken.
            for (const StoredEvent &item : std::as_const(items)) {
                if (item.startDate == event.startDate())
                    return found(item);
            }
        }
    }
    if (!allowTitleMatching)
        return std::nullopt;
    // A match by title alone never changes the mirror.
    for (const StoredEvent &candidate : fetchCandidates()) {
        // Candidates already agree in start and all-day flag, so the title is the third thing to
        // match. The item is returned directly, bypassing found.
        if (candidate.title == event.title())
            return candidate;
    }
    return std::nullopt;
}

// Replaces the mirrored row and announces the change. Returns the event to go on with and whether
// it differed from the known one; equal events cause neither a write nor a notification.
std::pair<CalendarManager::Event, bool> CalendarManager::updateEventInManifest(const Event &known, const Event &current) {
    if (!m_eventManifestQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's event-manifest queue"));
    if (known == current)
        return {known, false};
    try {
        // The old row goes first because the identifier is the primary key, and the insert would
        // otherwise meet a row with the same key.
        deleteItems(*m_eventManifest, {current.identifier()});
        insertItems(*m_eventManifest, {current});
    } catch (const platform::Error &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update ") + current.description() +
                        QStringLiteral(" in CalendarManager manifest due to ") + error.description());
    }
    ORVEX_LOG_TRACE(QStringLiteral("Updated event: ") + current.description());
    ItemsChange<Event> change;
    // The pair is ordered old, then new, the same order updateSectionsForUpdatedEvents relies on.
    change.updated.append({known, current});
    change.context = defaultContext();
    fireEventsChange(std::move(change));
    return {current, true};
}

} // namespace ondrix
