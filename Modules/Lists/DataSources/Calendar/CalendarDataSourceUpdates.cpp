// Keeping the fetched items and the note index current: the reset, the
// per-week sync with the event store, and the updates after UI-database saves.
#include "DataSources/Calendar/CalendarDataSource.h"
#include "DataSources/Calendar/CalendarDataSourceCaches.h"
#include "DataSources/Calendar/CalendarDateIndex.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

namespace {

/// A week syncs with the event store at most once in this many seconds.
constexpr double calendarWeekSyncInterval = 300.0;

/// Takes the identifiers out of every set; keys stay, sets may become empty.
/// Whether any set held one of them.
template <typename Key>
bool removeFromEverySet(QHash<Key, QSet<QString>> &setsByKey, const QSet<QString> &identifiers) {
    bool removed = false;
    for (QSet<QString> &set : setsByKey)
        if (set.intersects(identifiers)) {
            set.subtract(identifiers);
            removed = true;
        }
    return removed;
}

} // namespace

void CalendarDataSource::resetFetchedItems(const ContextPointer &with) {
    m_fetchQueue->async([weakSelf = weak_from_this(), with] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_cacheQueue->sync([&] {
            Caches &caches = *self->m_caches;
            caches.fetchedEvents.clear();
            caches.fetchedReminders.clear();
            caches.fetchedItemsByDay.clear();
            caches.fetchedDateIndices.clear();
            caches.syncedDateIndices.clear();
            caches.sectionIdentifiersByDay.clear();
            caches.sectionIdentifiersByEventIdentifier.clear();
            caches.sectionIdentifiersByReminderIdentifier.clear();
            caches.sectionIdentifiersByTagIdentifier.clear();
            caches.fetchedSectionIdentifiers.clear();
            caches.fetchedTagIdentifiers.clear();
        });
        platform::DispatchQueue::main()->async([weakSelf, with] {
            if (const auto alive = weakSelf.lock())
                alive->itemsChange.fire(with);
        });
    });
}

void CalendarDataSource::syncWithEventStore(qint64 forDateIndex, bool synchronously, const ContextPointer &with,
                                            bool forced) {
    if (!forced) {
        const bool syncedRecently = m_cacheQueue->sync([&] {
            const auto stamp = m_caches->syncedDateIndices.constFind(forDateIndex);
            return stamp != m_caches->syncedDateIndices.cend() &&
                   stamp->timeIntervalSinceNow() > -calendarWeekSyncInterval;
        });
        if (syncedRecently)
            return;
    }
    // Stamped before the sync, whatever the sync then does.
    m_cacheQueue->sync([&] { m_caches->syncedDateIndices.insert(forDateIndex, platform::Date::now()); });
    syncWithEventStore(dayRange(forDateIndex, platform::TimeZone::current()), synchronously, with);
}

void CalendarDataSource::syncWithEventStore(const orvex::DayRange &in, bool synchronously, const ContextPointer &with) {
    const platform::TimeZone zone = platform::TimeZone::current();
    const platform::Date start = in.startDate(zone);
    const platform::Date end = in.endDate(zone);
    m_calendarManager->syncEventsWithEventStore(start, end, synchronously, with);
    syncRemindersWithEventStore(start, end, synchronously, with);
}

void CalendarDataSource::databaseDidSave(const platform::Notification &notification) {
    std::shared_ptr<const SaveInfo> info = saveInfo(notification.userInfo());
    if (!info)
        return;
    m_fetchQueue->async([weakSelf = weak_from_this(), info = std::move(info)] {
        if (const auto self = weakSelf.lock())
            self->updateAfterSave(info);
    });
}

void CalendarDataSource::updateAfterSave(const std::shared_ptr<const SaveInfo> &info) {
    bool changed = false;
    m_cacheQueue->sync([&] {
        Caches &caches = *m_caches;
        const QSet<QString> staleSections =
            (info->section.updated + info->section.deleted).intersect(caches.fetchedSectionIdentifiers);
        if (!staleSections.isEmpty()) {
            removeFromEverySet(caches.sectionIdentifiersByDay, staleSections);
            removeFromEverySet(caches.sectionIdentifiersByEventIdentifier, staleSections);
            changed = true;
        }
        // Reminder tags stand in notes with or without dates: a note that
        // holds one need never have been handed to a note pass, so deleted
        // notes and the notes of stale tags leave the reminders' sets whether
        // a pass saw them or not.
        if (!info->section.deleted.isEmpty() &&
            removeFromEverySet(caches.sectionIdentifiersByReminderIdentifier, info->section.deleted))
            changed = true;
        const QSet<QString> staleTags = (info->tag.updated + info->tag.deleted).intersect(caches.fetchedTagIdentifiers);
        QSet<QString> sectionsOfStaleTags;
        for (const QString &tag : staleTags) {
            const auto section = caches.sectionIdentifiersByTagIdentifier.constFind(tag);
            if (section != caches.sectionIdentifiersByTagIdentifier.cend())
                sectionsOfStaleTags.insert(*section);
        }
        if (!sectionsOfStaleTags.isEmpty()) {
            removeFromEverySet(caches.sectionIdentifiersByReminderIdentifier, sectionsOfStaleTags);
            changed = true;
        }
    });

    QList<Section> notes;
    QList<Tag> reminderTags;
    if (const std::shared_ptr<UIDatabase> database = uiDatabase()) {
        const QSet<QString> savedSections = info->section.inserted + info->section.updated;
        if (!savedSections.isEmpty())
            for (const Section &section : sections(*database, savedSections.values(), DocumentParts::sections))
                if (section.startDate())
                    notes.append(section);
        const QSet<QString> savedTags = info->tag.inserted + info->tag.updated;
        if (!savedTags.isEmpty())
            for (const Tag &tag : tags(*database, savedTags.values()))
                if (tag.type() == Tag::TagType::reminder)
                    reminderTags.append(tag);
    }
    if (!notes.isEmpty())
        changed = matchSections(notes, std::nullopt) || changed;
    if (!reminderTags.isEmpty())
        changed = matchTags(reminderTags) || changed;

    if (changed) {
        // The save's own context, kept alive by the save information it lives in.
        const ContextPointer context(info, &info->saveContext);
        platform::DispatchQueue::main()->async([weakSelf = weak_from_this(), context] {
            if (const auto self = weakSelf.lock())
                self->matchedSectionsChange.fire(context);
        });
    }
}

} // namespace ondrix
