// The note index: which notes lie on which days, which are linked to a
// fetched event, and which reminder tags stand for a fetched reminder.
#include "DataSources/Calendar/CalendarDataSource.h"
#include "DataSources/Calendar/CalendarDataSourceCaches.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

namespace {

/// Marks every day of the range as matched, keeping what a day holds.
void markMatchedDays(QHash<orvex::Day, QSet<QString>> &sectionIdentifiersByDay, const orvex::DayRange &range) {
    // Both ends count: a range of a single day runs the loop once.
    for (qint64 number = range.start().dayNumber(), last = range.end().dayNumber(); number <= last; ++number)
    {
        const orvex::Day day = orvex::Day::withDayNumber(number);
        // QHash replaces the value on insert, so without this check a day that already holds notes
        // would be emptied.
        if (!sectionIdentifiersByDay.contains(day))
            sectionIdentifiersByDay.insert(day, {});
    }
}

} // namespace

// Each note ends in at most one kind of place: linked to a fetched event or, failing that, on its
// days. The result is true once a note was linked or put on a day; marking days as matched does
// not count, so a pass that finds no notes returns false even though it added entries.
bool CalendarDataSource::matchSections(const QList<Section> &sections, const std::optional<orvex::DayRange> &from) {
    bool matched = false;
    m_cacheQueue->sync([&] {
        Caches &caches = *m_caches;
        // An empty list skips only the note work; the marking of the range further down still has
        // to run.
        if (!sections.isEmpty()) {
            // One look-up per note instead of a scan of every fetched event.
            QHash<platform::Date, QList<CalendarManagerEvent>> eventsByStart;
            // Events that start at the same moment share a list. A note is compared with the
            // events of exactly its recorded start and with no others.
            for (const CalendarManagerEvent &event : std::as_const(caches.fetchedEvents))
                eventsByStart[event.startDate()].append(event);
            // Gathered once before the loop, so it holds the links of earlier passes, not those
            // made below.
            QSet<QString> linked;
            for (const QSet<QString> &identifiers : std::as_const(caches.sectionIdentifiersByEventIdentifier))
                linked.unite(identifiers);

            for (const Section &section : sections) {
                const QString identifier = section.identifier();
                caches.fetchedSectionIdentifiers.insert(identifier);
                // The note was recorded as seen just above, so a later save can find it stale.
                // Templates go no further, and a note linked earlier keeps its event and is not
                // put on a day as well.
                if (section.storeIdentifier() == templatesDocumentIdentifier || linked.contains(identifier))
                    continue;
                // A note without event properties, or whose recorded event matches none of the
                // fetched ones, falls through to placement by its dates.
                if (const std::optional<QVariantMap> properties = section.eventProperties()) {
                    const CalendarManagerEvent recorded = CalendarManagerEvent::withPropertyDictionary(*properties);
                    const auto candidates = eventsByStart.constFind(recorded.startDate());
                    if (candidates != eventsByStart.cend()) {
                        if (const std::optional<CalendarManagerEvent> event = m_calendarManager->match(recorded, *candidates)) {
                            // The key is the fetched event's identifier, not the recorded one's,
                            // because look-ups come with a fetched item.
                            caches.sectionIdentifiersByEventIdentifier[event->identifier()].insert(identifier);
                            matched = true;
                            continue;
                        }
                    }
                }
                const std::optional<orvex::DayRange> days = section.dayRangeInCurrentTimeZone();
                if (!days)
                    continue;
                // A day outside the pass's range that was never matched gets
                // no entry: an entry says the day's notes are all known, and
                // the day query would then miss the others. It matches the
                // day's month when asked, and finds this note there.
                for (qint64 number = days->start().dayNumber(), last = days->end().dayNumber(); number <= last; ++number) {
                    const orvex::Day onDay = orvex::Day::withDayNumber(number);
                    const auto entry = caches.sectionIdentifiersByDay.find(onDay);
                    // An existing entry takes the note whatever the pass's range. After a save
                    // there is no range: a note from the 3rd to the 5th, with only the 4th matched
                    // so far, is added to the 4th alone.
                    if (entry != caches.sectionIdentifiersByDay.end())
                        entry->insert(identifier);
                    else if (from && from->contains(onDay))
                        caches.sectionIdentifiersByDay[onDay].insert(identifier);
                    else
                        continue;
                    matched = true;
                }
            }
        }
        // Runs after the notes are placed, so the days still without an entry are those that got
        // no note, and they receive an empty set. Later day queries then answer from the index
        // instead of reading the database again.
        if (from)
            markMatchedDays(caches.sectionIdentifiersByDay, *from);
    });
    return matched;
}

// Records which note holds each tag, then links that note to the fetched reminder the tag stands
// for. The result speaks of reminder links only: a tag that is recorded but matches no fetched
// reminder leaves it false.
bool CalendarDataSource::matchTags(const QList<Tag> &tags) {
    if (tags.isEmpty())
        return false;
    bool matched = false;
    m_cacheQueue->sync([&] {
        Caches &caches = *m_caches;
        QHash<platform::Date, QList<CalendarManagerReminder>> remindersByDue;
        // Tags are compared by due date, so a fetched reminder without one can never be a
        // candidate.
        for (const CalendarManagerReminder &reminder : std::as_const(caches.fetchedReminders))
            if (const std::optional<platform::Date> due = reminder.dueDate())
                remindersByDue[*due].append(reminder);

        for (const Tag &tag : tags) {
            const std::optional<QString> sectionIdentifier = tag.sectionIdentifier();
            const std::optional<TagValue> value = tag.value();
            const std::optional<CalendarManagerReminder> reminder = value ? value->reminderValue() : std::nullopt;
            // Such a tag is skipped before it is recorded, so a later save does not count it among
            // the stale tags.
            if (!sectionIdentifier || !reminder || !reminder->dueDate())
                continue;
            // Recorded before candidates are sought, so a tag whose reminder is not fetched yet is
            // still recognised when a save changes it.
            caches.fetchedTagIdentifiers.insert(tag.identifier());
            // A tag has one note: recording it again replaces the note it pointed to.
            caches.sectionIdentifiersByTagIdentifier.insert(tag.identifier(), *sectionIdentifier);
            const auto candidates = remindersByDue.constFind(*reminder->dueDate());
            if (candidates == remindersByDue.cend())
                continue;
            if (const std::optional<CalendarManagerReminder> match = matchReminder(*reminder, *candidates)) {
                caches.sectionIdentifiersByReminderIdentifier[match->identifier()].insert(*sectionIdentifier);
                matched = true;
            }
        }
    });
    return matched;
}

// Visits the cache queue twice, with the database read in between on the calling thread, so other
// readers are not held up while the notes are read.
QSet<QString> CalendarDataSource::sectionIdentifiers(const orvex::Day &day) {
    const std::optional<QSet<QString>> known = m_cacheQueue->sync([&]() -> std::optional<QSet<QString>> {
        const auto entry = m_caches->sectionIdentifiersByDay.constFind(day);
        // No entry and an empty set must stay apart here: the first leads to a database read, the
        // second is already the answer.
        if (entry == m_caches->sectionIdentifiersByDay.cend())
            return std::nullopt;
        return *entry;
    });
    if (known)
        return *known;

    // The whole month at once: its other days are then answered from the index.
    const platform::TimeZone zone = platform::TimeZone::current();
    const orvex::Day first(day.year(), day.month(), 1);
    // The day before the first of the next month, so the month's length need not be known: for
    // April, 1 May less one day gives 30 April.
    const orvex::Day last = orvex::Day(day.year(), day.month() + 1, 1).addingDays(-1);
    QList<Section> notes;
    if (const std::shared_ptr<UIDatabase> database = uiDatabase())
        notes = sections(*database, predicateForSections(first.start(zone), last.end(zone), false),
                         defaultDateSortDescriptorsForSections(), 0, DocumentParts::sections);
    matchSections(notes, orvex::DayRange(first, last));

    // The pass gave every day of the month an entry. Should a reset clear the index in between,
    // `value` returns an empty set and adds nothing.
    return m_cacheQueue->sync([&] { return m_caches->sectionIdentifiersByDay.value(day); });
}

QSet<QString> CalendarDataSource::sectionIdentifiers(const CalendarItem &item) const {
    return m_cacheQueue->sync([&] {
        // An item that is not an event is taken to be a reminder, with no further check. An
        // unlinked item gives an empty set.
        if (const CalendarManagerEvent *event = item.event())
            return m_caches->sectionIdentifiersByEventIdentifier.value(event->identifier());
        return m_caches->sectionIdentifiersByReminderIdentifier.value(item.reminder()->identifier());
    });
}

QSet<QString> CalendarDataSource::eventIdentifiersForMatchedSections(const QSet<QString> &withIdentifiers) const {
    if (withIdentifiers.isEmpty())
        return {};
    return m_cacheQueue->sync([&] {
        QSet<QString> result;
        // The index runs from event to notes, so the reverse question needs a scan of all entries.
        // Sets emptied by a save keep their key but intersect with nothing.
        for (auto entry = m_caches->sectionIdentifiersByEventIdentifier.cbegin();
             entry != m_caches->sectionIdentifiersByEventIdentifier.cend(); ++entry)
            if (entry->intersects(withIdentifiers))
                result.insert(entry.key());
        return result;
    });
}

QHash<QString, QSet<QString>> CalendarDataSource::sectionIdentifiersByEventIdentifier() const {
    // The lambda returns by value, so the copy is made on the cache queue. Qt shares its data
    // until one side changes, which keeps it cheap.
    return m_cacheQueue->sync([&] { return m_caches->sectionIdentifiersByEventIdentifier; });
}

QHash<QString, QSet<QString>> CalendarDataSource::sectionIdentifiersByReminderIdentifier() const {
    return m_cacheQueue->sync([&] { return m_caches->sectionIdentifiersByReminderIdentifier; });
}

// Also holds tags whose reminder matched nothing fetched.
QHash<QString, QString> CalendarDataSource::sectionIdentifiersByTagIdentifier() const {
    return m_cacheQueue->sync([&] { return m_caches->sectionIdentifiersByTagIdentifier; });
}

} // namespace ondrix
