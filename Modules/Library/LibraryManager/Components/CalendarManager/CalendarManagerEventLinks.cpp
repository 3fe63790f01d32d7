// Links between notes and events, written on both sides.
#include <QStringList>
#include <algorithm>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerError.h"
#include "LibraryManager/Components/CalendarManager/CalendarNotesLink.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::StoredEvent;
using Event = CalendarManager::Event;

namespace {

/// A link of ours in the event's address field; the scheme is compared exactly.
bool hasLibraryURL(const StoredEvent &event) { return event.url && event.url->startsWith(QLatin1String("ondrix:")); }

/// Whether others would see what is written into the event: someone besides
/// the user is invited (on Exchange calendars the user's own entry counts).
bool hasInvitees(const StoredEvent &event, platform::StoredCalendarType calendarType) {
    if (event.attendees.isEmpty())
        return false;
    if (calendarType == platform::StoredCalendarType::exchange)
        return true;
    for (const platform::StoredParticipant &attendee : event.attendees) {
        if (!attendee.isCurrentUser)
            return true;
    }
    return false;
}

} // namespace

// Writes the note's side only; the event's side is written by insertLinkInCalendar. A note that
// already holds this event's identifier is left untouched, so calling this again does not refresh
// the copy of the event it carries.
void CalendarManager::link(const Section &section, const Event &event) {
    if (section.eventIdentifier() == event.identifier())
        return;
    // The change is made on a copy, and the error below reports the section as the caller passed
    // it.
    Section changed = section;
    changed.setEvent(stampedForSection(event));
    if (!storeSectionInDocument(changed))
        throw CalendarManagerError::documentNotFound(section);
}

// Puts one changed section back into its project and saves at once. The result is false when there
// is no note store, the section names no project, the project is not found, or the project holds
// no section with this identifier. Callers in the event code turn false into documentNotFound.
bool CalendarManager::storeSectionInDocument(const Section &section) {
    const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager);
    const std::optional<QString> storeIdentifier = section.storeIdentifier();
    if (!notes || !storeIdentifier)
        return false;
    QHash<QString, Document> documents = notes->documents({*storeIdentifier});
    const auto found = documents.find(*storeIdentifier);
    if (found == documents.end())
        return false;
    Document &document = found.value();
    // This list is separate from the document, so the replacement below takes effect only through
    // setSections.
    QList<Section> sections = document.sections();
    const auto place = std::find_if(sections.begin(), sections.end(),
                                    [&](const Section &sibling) { return sibling.identifier() == section.identifier(); });
    if (place == sections.end())
        return false;
    *place = section;
    document.setSections(sections);
    // Comes after setSections, so that the document already holds the new version of the section
    // when its place is worked out from it.
    document.reposition(section);
    // The call waits for the main thread to finish, which is what makes it valid to capture the
    // local document by reference. Undo registration is suppressed so that the write does not
    // become an undo step.
    orvex::executeSynchronouslyOnMainThread([&] {
        m_libraryManager.performSuppressingUndoRegistration([&] { saveDocumentInUIDatabase(document); });
    });
    return true;
}

void CalendarManager::saveDocumentInUIDatabase(const Document &document) {
    const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager);
    if (!notes)
        return;
    // A write is saved at once, so that no one else's save takes it along.
    notes->writeDocument(document);
    // The manager passes itself along as an opaque pointer, which is null when no shared pointer
    // owns it.
    notes->save(std::static_pointer_cast<const void>(weak_from_this().lock()));
}

// Adds the note's link to the text of the calendar item. Not finding the item throws, while a
// missing permission to write to events with invitees just ends the call.
void CalendarManager::insertLinkInCalendar(const Section &section, const Event &event) {
    m_eventStoreQueue->sync([&] {
        std::optional<StoredEvent> item = eventKitEvent(event, true);
        const auto store = eventStore();
        if (!item || !store) {
            ORVEX_LOG_WARNING(QStringLiteral("No EKEvent found in event store for ") + event.description());
            throw CalendarManagerError::eventKitEventNotFound(event);
        }
        const std::optional<platform::StoredCalendar> calendar = store->calendar(item->calendarIdentifier);
        // An item whose calendar is not found counts as local, so a user who is the only attendee
        // does not make it an event with invitees.
        const platform::StoredCalendarType type = calendar ? calendar->type : platform::StoredCalendarType::local;
        // A preference that was never set counts as false, so events with invitees stay unchanged
        // until the user allows it.
        if (hasInvitees(*item, type) &&
            !Preferences::boolValue(CalendarPreferenceKey::addLinkToEventsWithInvitees).value_or(false))
            return;
        const QString link = noteLink(section.identifier());
        // When no line was inserted nothing is saved, and the address field is not touched either.
        if (!insertLinkLine(item->notes, link))
            return;
        // An address with another scheme, such as a meeting page, is kept.
        if (hasLibraryURL(*item))
            item->url.reset();
        store->saveEvent(*item, platform::CalendarSpan::thisEvent);
    });
}

// Takes the note's link out of the calendar item again. Unlike the insertion, this does not ask
// whether others are invited.
void CalendarManager::removeLinkInCalendar(const Section &section, const Event &event) {
    m_eventStoreQueue->sync([&] {
        std::optional<StoredEvent> item = eventKitEvent(event, true);
        const auto store = eventStore();
        if (!item || !store) {
            ORVEX_LOG_WARNING(QStringLiteral("No EKEvent found in event store for ") + event.description());
            throw CalendarManagerError::eventKitEventNotFound(event);
        }
        if (!item->notes)
            return;
        const QString link = noteLink(section.identifier());
        // Both the text and the address field can set this flag, and the item is saved once for
        // the two. If neither held a link, the store is not written to.
        bool changed = removeLinkLines(item->notes, link);
        if (hasLibraryURL(*item)) {
            item->url.reset();
            changed = true;
        }
        if (changed)
            store->saveEvent(*item, platform::CalendarSpan::thisEvent);
    });
}

} // namespace ondrix
