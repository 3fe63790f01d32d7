// Event details read live from the calendar store, and changes written there.
#include <QVariant>
#include "Core/ChangeContext.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemEntries.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerAlarm.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerError.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerParticipant.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "LibraryManager/Components/CalendarManager/EventSectionFilling.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::StoredEvent;
using Event = CalendarManager::Event;
using Info = CalendarManager::AdditionalInfo;

namespace {

/// The event's fields written into a store item: title, zone (none when it
/// names no known zone), dates and the all-day flag.
void applyEventValues(const Event &event, StoredEvent &item) {
    item.title = event.title();
    const std::optional<QString> zone = event.timeZoneIdentifier();
    item.timeZone = zone && platform::TimeZone::withIdentifier(*zone) ? zone : std::nullopt;
    item.startDate = event.startDate();
    // The store keeps an end for every event; one without is as long as nothing.
    item.endDate = event.endDate().value_or(event.startDate());
    item.isAllDay = event.isAllDay();
}

} // namespace

// These strings are the keys of the map that additionalInfo returns, so a reader of that map must
// look entries up through this function. The switch has no default, which lets compilers that
// check enum switches point out a case added without a string.
QString CalendarManager::rawValue(AdditionalInfo key) {
    switch (key) {
    case Info::url: return QStringLiteral("url");
    case Info::location: return QStringLiteral("location");
    case Info::structuredLocation: return QStringLiteral("structuredLocation");
    case Info::notes: return QStringLiteral("notes");
    case Info::organizer: return QStringLiteral("organizer");
    case Info::attendees: return QStringLiteral("attendees");
    case Info::alarms: return QStringLiteral("alarms");
    case Info::availability: return QStringLiteral("availability");
    case Info::status: return QStringLiteral("status");
    case Info::creationDate: return QStringLiteral("creationDate");
    case Info::lastModifiedDate: return QStringLiteral("lastModifiedDate");
    case Info::occurrenceDate: return QStringLiteral("occurrenceDate");
    }
    // Reached only by a value outside the enum, since each listed case returns above.
    return {};
}

// Reads the details on the event-store queue, because eventKitEvent stops the program when it is
// called from elsewhere. An event that cannot be found gives an empty map and a log line, whereas
// populate throws in the same situation.
QVariantMap CalendarManager::additionalInfo(const Event &event) {
    return m_eventStoreQueue->sync([&]() -> QVariantMap {
        const std::optional<StoredEvent> item = eventKitEvent(event, true);
        if (!item) {
            ORVEX_LOG_WARNING(QStringLiteral("Could not locate ") + event.description() +
                              QStringLiteral(" in the event store, returning no additional info"));
            return {};
        }
        // The shared details come first and the event-only ones are inserted on top, so an entry
        // put below replaces a shared one under the same key.
        QVariantMap info = sharedAdditionalInfo(*item);
        auto put = [&](Info key, const QVariant &value) { info.insert(rawValue(key), value); };
        if (item->occurrenceDate)
            put(Info::occurrenceDate, QVariant::fromValue(*item->occurrenceDate));
        // Availability and status are put without a check, while the optional details around them
        // leave their key out when the store item has none.
        put(Info::availability, QVariant::fromValue(item->availability));
        put(Info::status, QVariant::fromValue(item->status));
        if (item->structuredLocation)
            put(Info::structuredLocation,
                QVariant::fromValue(StructuredLocation::withStoredLocation(*item->structuredLocation)));
        if (item->organizer)
            put(Info::organizer, QVariant::fromValue(Participant::withStoredParticipant(*item->organizer)));
        // An event without attendees gets no attendees key at all, so a reader has to test for the
        // key and not for an empty list.
        if (!item->attendees.isEmpty()) {
            QList<Participant> attendees;
            for (const platform::StoredParticipant &attendee : item->attendees)
                attendees.append(Participant::withStoredParticipant(attendee));
            put(Info::attendees, QVariant::fromValue(attendees));
        }
        return info;
    });
}

// Writes the event to the store first, then brings the manifest, the linked notes and the
// listeners in line with what the store returned. The item to change is looked up by the previous
// event when there is one, since the new values may no longer lead to it. Without a previous event
// the note step is skipped. The caller gets the event as saved, not the one it passed in.
Event CalendarManager::update(const std::optional<Event> &previous, const Event &event,
                              const std::function<void(StoredEvent &)> &applying) {
    return m_eventStoreQueue->sync([&] {
        // The lambda has the same name as the member function it wraps, which is why the call
        // inside needs this->.
        auto cachedCalendar = [&]() -> std::optional<Calendar> {
            const std::optional<QString> identifier = event.calendarIdentifier();
            if (!identifier)
                return std::nullopt;
            // The calendar queue is entered while the event-store queue is held. Work on the
            // calendar queue must therefore not wait for the event-store queue, or the two would
            // block each other.
            return m_calendarQueue->sync([&] { return this->cachedCalendar(*identifier); });
        };
        const std::optional<Calendar> calendar = cachedCalendar();
        // A missing value is carried down to one check: an event without a calendar identifier
        // gives no cached calendar, that gives no store calendar, and the test below throws.
        const std::optional<platform::StoredCalendar> storeCalendar =
            calendar ? eventKitCalendar(*calendar, true) : std::nullopt;
        const auto store = eventStore();
        if (!storeCalendar || !store) {
            ORVEX_LOG_WARNING(QStringLiteral("No calendar found for ") + event.description());
            // The cache is read again here, so the error carries the calendar as cached at this
            // moment, or none.
            throw CalendarManagerError::eventKitCalendarNotFound(cachedCalendar());
        }
        // Only an item known by its identifiers is changed: one that merely
        // shares title and start belongs to someone else.
        StoredEvent item = eventKitEvent(previous.value_or(event), true, false).value_or(StoredEvent());
        // If the lookup found nothing, item is a blank StoredEvent and these assignments fill it.
        // If it found one, fields not set here, such as its notes, keep what the store had.
        applyEventValues(event, item);
        // Set separately because applyEventValues leaves the calendar alone. An event whose
        // calendar was changed is moved by this line.
        item.calendarIdentifier = storeCalendar->calendarIdentifier;
        // Runs after the assignments above and before the save, so the callback sees the new
        // values and may override them.
        if (applying)
            applying(item);
        // The span limits the change to this occurrence of a repeating event. What follows is
        // built from the returned item and not from the local one.
        const StoredEvent stored = store->saveEvent(item, platform::CalendarSpan::thisEvent);
        const Event saved = eventWithStoredEvent(stored);
        // A saved item that yields no calendar identifier stops here, before the manifest, the
        // notes or the listeners are given it.
        if (!saved.calendarIdentifier())
            throw CalendarManagerError::eventKitCalendarNotFound(calendar);

        recordCalendarItemEntry(*m_eventManifestQueue, *m_eventManifest, saved);

        if (previous) {
            if (const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager)) {
                // Notes are searched by the previous event because they still hold its data. The
                // loop variable is a copy, so a change reaches the project only through
                // storeSectionInDocument.
                for (Section section : notes->sectionsLinkedTo(*previous)) {
                    // Only the dates decide whether a note is rewritten. Renaming a 10:00 to 11:00
                    // event leaves its notes as they are, while moving it to 14:00 stamps them
                    // anew. A note without a start date never passes this test and is stamped too.
                    if (section.startDate() == std::optional<platform::Date>(saved.startDate()) &&
                        section.endDate() == saved.endDate())
                        continue;
                    section.setEvent(stampedForSection(saved));
                    if (!storeSectionInDocument(section))
                        throw CalendarManagerError::documentNotFound(section);
                }
            }
        }

        // Fired last, so that listeners who look at the manifest or the notes find them already
        // changed.
        fireEventsChange(savedItemChange(previous, saved, defaultContext()));
        return saved;
    });
}

// Removes the item from the store, then its manifest entry, then the link in the notes. Title
// matching is turned off, because an item that only resembles the event must not be deleted.
Event CalendarManager::deleteEvent(const Event &event) {
    return m_eventStoreQueue->sync([&] {
        const std::optional<StoredEvent> item = eventKitEvent(event, true, false);
        const auto store = eventStore();
        if (!item || !store) {
            ORVEX_LOG_WARNING(QStringLiteral("No EKEvent found for ") + event.description());
            throw CalendarManagerError::eventKitEventNotFound(event);
        }
        // Converted before the removal, so that the manifest, the listeners and the caller get the
        // event as the store last held it.
        const Event removed = eventWithStoredEvent(*item);
        store->removeEvent(*item, platform::CalendarSpan::thisEvent);

        forgetCalendarItemEntry(*m_eventManifestQueue, *m_eventManifest, removed, removed);

        if (const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager)) {
            for (Section section : notes->sectionsLinkedTo(event)) {
                // Only the link is dropped; the note stays in its project.
                section.setEvent(std::nullopt);
                if (!storeSectionInDocument(section))
                    throw CalendarManagerError::documentNotFound(section);
            }
        }

        fireEventsChange(removedItemChange(removed, defaultContext()));
        return removed;
    });
}

// Fills the caller's section in place from the live store item and passes on the string list that
// the filling returns.
QStringList CalendarManager::populate(Section &section, const Event &event) {
    return m_eventStoreQueue->sync([&] {
        const std::optional<StoredEvent> item = eventKitEvent(event, true);
        if (!item) {
            ORVEX_LOG_WARNING(QStringLiteral("No EKEvent found in event store for ") + event.description());
            throw CalendarManagerError::eventKitEventNotFound(event);
        }
        const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager);
        // The qualified name is needed because this member function hides the free function of the
        // same name. The note store may be null here and is handed over as it is.
        return ondrix::populate(section, *item, notes.get());
    });
}

} // namespace ondrix
