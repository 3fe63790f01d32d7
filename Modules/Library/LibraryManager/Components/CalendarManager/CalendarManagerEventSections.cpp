// Notes linked to events: following moved events, and putting a changed
// note back into its project.
#include <QSet>
#include "Core/ChangeContext.h"
#include <algorithm>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarCache.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemMatching.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "LibraryManager/LibraryManager.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::Date;
using Event = CalendarManager::Event;

namespace {

// The pointer form of the cast gives null for foreign exceptions, whose plain text is then used.
QString errorText(const std::exception &error) {
    const auto *described = dynamic_cast<const platform::Error *>(&error);
    return described ? described->description() : QString::fromUtf8(error.what());
}

// A section without a start date never matches, because the event's start is always present.
bool hasEventDates(const Section &section, const Event &event) {
    return section.startDate() == std::optional<Date>(event.startDate()) && section.endDate() == event.endDate();
}

/// Undoes what a failed write of ours left unsaved, so that the next save,
/// someone else's, does not commit half of it. Only when nothing was
/// pending before we began: other writers' pending changes are theirs.
void discardFailedWrite(CalendarNoteStore &notes, bool hadChangesBefore) {
    if (!hadChangesBefore && notes.hasChanges())
        notes.discardChanges();
}

} // namespace

// Prepares the copy of an event that a note keeps, marked with this device and with the properties
// of the event's calendar. The event passed in stays unchanged.
Event CalendarManager::stampedForSection(const Event &event) const {
    Event copy = event;
    copy.setDeviceIdentifier(m_libraryManager.currentDeviceIdentifier());
    std::optional<QVariantMap> calendarProperties;
    if (const std::optional<QString> identifier = event.calendarIdentifier()) {
        m_calendarQueue->sync([&] {
            if (const std::optional<Calendar> cached = m_calendarCache->calendar(*identifier))
                calendarProperties = cached->propertyDictionary();
        });
    }
    // Set even when empty: if the event names no calendar or the calendar is not cached,
    // properties left over from an earlier stamp are cleared.
    copy.setCalendarProperties(calendarProperties);
    return copy;
}

std::optional<Event> CalendarManager::match(const Event &event, const QList<Event> &candidates) const {
    // The lookup function lets the matching resolve calendar identifiers through this manager.
    return matchCalendarItem(event, candidates, [this](const QString &identifier) { return calendar(identifier); });
}

// Makes notes follow events that changed in the calendar. A note listed in linkedSections, by
// section identifier, takes the event given there; for others, the event recorded in the note is
// matched against the old halves of the updated pairs. Only notes whose dates differ are written.
void CalendarManager::updateSectionsForUpdatedEvents(Date start, Date end, const QList<std::pair<Event, Event>> &updated,
                                                     const QHash<QString, Event> &linkedSections) {
    const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager);
    if (!notes)
        return;
    const QList<Section> sections = notes->sectionsLinkedToEvents(start, end);
    if (sections.isEmpty())
        return;
    // Grouped by the old start, because a note still records that one. An event moved from 10:00
    // to 14:00 is filed under 10:00, where the note's recorded start finds it.
    QHash<Date, QList<std::pair<Event, Event>>> updatedByStart;
    for (const auto &pair : updated)
        updatedByStart[pair.first.startDate()].append(pair);

    QList<Section> changed;
    // The section comes in by value, so stamping it leaves the list being iterated unchanged.
    auto apply = [&](Section section, const Event &event) {
        if (hasEventDates(section, event))
            return;
        section.setEvent(stampedForSection(event));
        changed.append(section);
    };
    for (const Section &section : sections) {
        const std::optional<QVariantMap> properties = section.eventProperties();
        if (!properties)
            continue;
        const Event recorded = Event::withPropertyDictionary(*properties);
        const auto linked = linkedSections.constFind(section.identifier());
        // A known link settles the matter, and the matching below is skipped for this note.
        if (linked != linkedSections.cend()) {
            apply(section, linked.value());
            continue;
        }
        const auto group = updatedByStart.constFind(recorded.startDate());
        if (group == updatedByStart.cend())
            continue;
        QList<Event> candidates;
        for (const auto &pair : group.value())
            candidates.append(pair.first);
        const std::optional<Event> found = match(recorded, candidates);
        if (!found)
            continue;
        // The match returns the old event, so its pair has to be found again to get at the new
        // one.
        for (const auto &pair : group.value()) {
            if (pair.first.identifier() == found->identifier()) {
                apply(section, pair.second);
                break;
            }
        }
    }
    // Returning here spares a wait for the main thread when no note has to move.
    if (changed.isEmpty())
        return;
    ORVEX_LOG_TRACE(QStringLiteral("Updating Sections during check for new and updated events"));
    // A failure ends in the log and is not passed on to the caller.
    try {
        orvex::executeSynchronouslyOnMainThread([&] {
            m_libraryManager.performSuppressingUndoRegistration([&] { repositionSectionsForUpdatedEvents(changed); });
        });
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update sections during check for new and updated events in the "
                                       "calendar manager due to error: ") +
                        errorText(error));
    }
}

// Does for many sections what storeSectionInDocument does for one, but loads the projects together
// and saves once. A section that cannot be located is logged and skipped, and the others still go
// through.
void CalendarManager::repositionSectionsForUpdatedEvents(const QList<Section> &sections) {
    const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager);
    if (!notes)
        return;
    QStringList documentIdentifiers;
    for (const Section &section : sections)
        documentIdentifiers.append(section.storeIdentifier().value_or(QString()));
    QHash<QString, Document> documents = notes->documents(documentIdentifiers);
    // Has to be read before the first write below, otherwise our own changes would look like
    // someone else's and a failed write would not be discarded.
    const bool hadChangesBefore = notes->hasChanges();
    QSet<QString> touched;
    try {
        for (const Section &section : sections) {
            const auto found = documents.find(section.storeIdentifier().value_or(QString()));
            QList<Section> siblings = found != documents.end() ? found.value().sections() : QList<Section>();
            const auto place = std::find_if(siblings.begin(), siblings.end(), [&](const Section &sibling) {
                return sibling.identifier() == section.identifier();
            });
            if (found == documents.end() || place == siblings.end()) {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to locate updated section ") + section.description() +
                                QStringLiteral(" during event verification in document"));
                continue;
            }
            // A reference into the hash, not a copy. When two notes of one project moved, the
            // second pass starts from a section list that already contains the first change.
            Document &document = found.value();
            *place = section;
            document.setSections(siblings);
            document.reposition(section);
            // A set, so three moved notes in one project lead to a single write of it.
            touched.insert(found.key());
        }
        // Each project written once, however many of its notes moved.
        for (const QString &identifier : std::as_const(touched))
            notes->writeDocument(documents.value(identifier));
        notes->save(std::static_pointer_cast<const void>(weak_from_this().lock()));
    } catch (...) {
        // Cleans up and then throws on, so that updateSectionsForUpdatedEvents can log the error.
        discardFailedWrite(*notes, hadChangesBefore);
        throw;
    }
}

} // namespace ondrix
