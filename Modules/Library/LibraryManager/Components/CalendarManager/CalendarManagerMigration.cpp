// The one-time move of notes from the legacy calendar-event records of the
// library to links with the calendar store's events.
#include <QFile>
#include <QHash>
#include <chrono>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "LibraryManager/LibraryManager.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/Section.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Core/Error.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

namespace {

// Limits how much one save holds: 2500 notes are written as 1000, 1000 and 500, each batch saved
// by itself.
constexpr qsizetype migrationBatchSize = 1000;
// Follows each batch, also a failed one. The batches run on the main thread, so the pause gives
// other work there a turn when the migration itself runs elsewhere.
constexpr auto pauseBetweenBatches = std::chrono::milliseconds(100);

// The cast gives null for errors of other types, which then report their what() text.
QString migrationErrorText(const std::exception &error) {
    const auto *described = dynamic_cast<const platform::Error *>(&error);
    return described ? described->description() : QString::fromUtf8(error.what());
}

/// Reads the entry when present; false for an entry of another kind.
template <typename T>
bool readOptional(const QVariantMap &dictionary, const char *key, std::optional<T> &value) {
    // A missing or null entry counts as success and leaves the value as none, so a caller that
    // requires the field must test the value as well.
    const QVariant entry = dictionary.value(QString::fromLatin1(key));
    if (!entry.isValid() || entry.isNull())
        return true;
    // Read into a local first, so that an entry of the wrong kind leaves the caller's value
    // untouched.
    T read{};
    if (!orvex::readPropertyValue(entry, read))
        return false;
    value = read;
    return true;
}

/// A legacy calendar or event as stored, its fields checked: records synced
/// from other devices are outside input.
struct LegacyCalendar {
    QString identifier;
    std::optional<QString> localIdentifier, title, color, source, sourceIdentifier;
    std::optional<qint64> type;
    std::optional<bool> isEnabled, isEditable;

    // Only a non-empty identifier is required. Any other field may be missing, but one of the
    // wrong kind rejects the whole record, and the chain stops at the first such field.
    static std::optional<LegacyCalendar> read(const QVariantMap &dictionary) {
        LegacyCalendar calendar;
        std::optional<QString> identifier;
        if (!readOptional(dictionary, "identifier", identifier) || !identifier || identifier->isEmpty() ||
            !readOptional(dictionary, "localIdentifier", calendar.localIdentifier) ||
            !readOptional(dictionary, "title", calendar.title) || !readOptional(dictionary, "color", calendar.color) ||
            !readOptional(dictionary, "type", calendar.type) || !readOptional(dictionary, "source", calendar.source) ||
            !readOptional(dictionary, "sourceIdentifier", calendar.sourceIdentifier) ||
            !readOptional(dictionary, "isEnabled", calendar.isEnabled) ||
            !readOptional(dictionary, "isEditable", calendar.isEditable))
            return std::nullopt;
        calendar.identifier = *identifier;
        return calendar;
    }

    // Writes the record under the keys of the new calendar properties, with defaults for some
    // missing fields; color, source title and source identifier are left out instead.
    [[nodiscard]] QVariantMap propertyDictionary() const {
        using P = CalendarManagerCalendarProperty;
        QVariantMap result;
        // The local identifier is preferred, and the legacy one stands in when there is none.
        result.insert(rawValue(P::identifier), localIdentifier.value_or(identifier));
        result.insert(rawValue(P::title), title.value_or(QString()));
        result.insert(rawValue(P::type), type.value_or(0));
        if (color)
            result.insert(rawValue(P::color), *color);
        if (source)
            result.insert(rawValue(P::sourceTitle), *source);
        if (sourceIdentifier)
            result.insert(rawValue(P::sourceIdentifier), *sourceIdentifier);
        // A calendar without the flags counts as enabled but not editable. Reminder changes are
        // refused whatever the record says.
        result.insert(rawValue(P::isEnabled), isEnabled.value_or(true));
        result.insert(rawValue(P::allowsEventModification), isEditable.value_or(false));
        result.insert(rawValue(P::allowsReminderModification), false);
        return result;
    }
};

// A legacy event as read from the library. Title and start date are optional in type, but read()
// returns no event without them, and propertyDictionary() relies on that.
struct LegacyEvent {
    QString identifier;
    std::optional<QString> calendarIdentifier, deviceIdentifier, localIdentifier, externalIdentifier, title,
        timeZoneIdentifier;
    std::optional<platform::Date> startDate, endDate;
    std::optional<bool> isAllDay, isRecurrent;

    /// None when a field is missing or of another kind.
    static std::optional<LegacyEvent> read(const QVariantMap &dictionary) {
        LegacyEvent event;
        std::optional<QString> identifier;
        // Identifier, title and start date must be present. The end date may be missing, and so
        // may the two flags, which later count as false.
        if (!readOptional(dictionary, "identifier", identifier) || !identifier || identifier->isEmpty() ||
            !readOptional(dictionary, "calendarIdentifier", event.calendarIdentifier) ||
            !readOptional(dictionary, "deviceIdentifier", event.deviceIdentifier) ||
            !readOptional(dictionary, "localIdentifier", event.localIdentifier) ||
            !readOptional(dictionary, "externalIdentifier", event.externalIdentifier) ||
            !readOptional(dictionary, "title", event.title) || !event.title ||
            !readOptional(dictionary, "timeZoneIdentifier", event.timeZoneIdentifier) ||
            !readOptional(dictionary, "startDate", event.startDate) || !event.startDate ||
            !readOptional(dictionary, "endDate", event.endDate) ||
            !readOptional(dictionary, "isAllDay", event.isAllDay) ||
            !readOptional(dictionary, "isRecurrent", event.isRecurrent))
            return std::nullopt;
        event.identifier = *identifier;
        return event;
    }

    // The identifier a note is linked by after the move: legacy identifier "L1" with local
    // identifier "E7" gives "E7", and without a local one it stays "L1". The properties and the
    // note's link both use it, so they agree.
    [[nodiscard]] QString newIdentifier() const { return localIdentifier.value_or(identifier); }

    // Passes the fields through a CalendarManagerEvent, so the result has the form that type
    // writes. Reads title and start date without a check, and so needs an event that came from
    // read().
    [[nodiscard]] QVariantMap propertyDictionary(const QHash<QString, LegacyCalendar> &calendars) const {
        CalendarManagerEvent event;
        event.setIdentifier(newIdentifier());
        event.setCalendarIdentifier(calendarIdentifier);
        event.setExternalIdentifier(externalIdentifier);
        event.setDeviceIdentifier(deviceIdentifier);
        event.setTitle(*title);
        event.setStartDate(*startDate);
        event.setEndDate(endDate);
        event.setTimeZoneIdentifier(timeZoneIdentifier);
        event.setIsAllDay(isAllDay.value_or(false));
        event.setIsRecurrent(isRecurrent.value_or(false));
        if (calendarIdentifier) {
            // The map is keyed by legacy identifiers, the kind the event record holds. An event
            // whose calendar is unknown or was skipped is still moved, without calendar
            // properties.
            if (const auto calendar = calendars.constFind(*calendarIdentifier); calendar != calendars.cend())
                event.setCalendarProperties(calendar.value().propertyDictionary());
        }
        return event.propertyDictionary();
    }
};

} // namespace

// Shared by the start and the end of the migration, so that the file removed is the one that was
// created.
QString CalendarManager::migrationMarkerPath() const { return m_cachedInfoFolder + QStringLiteral("/CalendarMigrationPending"); }

// A null pointer brings back the shared clock. The lock is the one migrationClock() takes, so the
// clock can be replaced while a migration is under way.
void CalendarManager::setClock(std::shared_ptr<platform::Clock> clock) {
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

// Collects all work first, then writes it in batches, and clears the marker when no batch failed.
// A failed batch does not stop the following ones.
void CalendarManager::migrateDataInUIDatabase() {
    ORVEX_LOG_INFO(QStringLiteral("Migrating Calendar Events to manifest setup"));
    // The event mirror exists from now on, so only this marker brings an
    // unfinished migration back at the next start.
    if (QFile marker(migrationMarkerPath()); !marker.open(QIODevice::WriteOnly))
        ORVEX_LOG_WARNING(QStringLiteral("Failed to record the pending calendar migration at ") + marker.fileName());
    const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager);
    if (!notes) {
        // Nothing to move without the library's notes.
        finishMigration(true);
        return;
    }
    // Both kinds of record are read before the decision, since either alone is reason to go on.
    const QList<QVariantMap> calendarRecords = notes->legacyCalendarDictionaries();
    const QList<QVariantMap> eventRecords = notes->legacyEventDictionaries();
    if (calendarRecords.isEmpty() && eventRecords.isEmpty()) {
        ORVEX_LOG_INFO(QStringLiteral("No need for Migrating Calendar Events to manifest setup"));
        finishMigration(true);
        return;
    }
    // Sent when there is known to be work, and waited for, so listeners hear of the start before
    // the first write. The early returns above send neither start nor end.
    orvex::executeSynchronouslyOnMainThread([&] { migrationSignal.fire(true); });

    // Keyed by the legacy identifier, which events use to name their calendar. If two records
    // share an identifier, the later one replaces the earlier.
    QHash<QString, LegacyCalendar> calendars;
    for (const QVariantMap &record : calendarRecords) {
        if (const std::optional<LegacyCalendar> calendar = LegacyCalendar::read(record))
            calendars.insert(calendar->identifier, *calendar);
        else
            ORVEX_LOG_WARNING(QStringLiteral("Skipping a legacy calendar with missing or malformed fields during migration"));
    }
    // Grouping the notes once spares a search through all of them for each event; one event may
    // have several notes.
    QHash<QString, QList<Section>> sectionsByEvent;
    for (const Section &section : notes->sectionsLinkedToAnyEvent()) {
        if (const std::optional<QString> identifier = section.eventIdentifier())
            sectionsByEvent[*identifier].append(section);
    }

    // The loop below only fills these two lists; nothing is written to the library until the
    // batches run.
    QList<Section> sectionsToUpdate;
    QStringList eventsToDelete;
    for (const QVariantMap &record : eventRecords) {
        const std::optional<LegacyEvent> event = LegacyEvent::read(record);
        if (!event) {
            // Its notes keep their link as it is.
            ORVEX_LOG_WARNING(QStringLiteral("Skipping the notes of a legacy calendar event with missing or malformed "
                                             "fields during migration: ") +
                              record.value(QStringLiteral("identifier")).toString());
            continue;
        }
        const auto group = sectionsByEvent.constFind(event->identifier);
        // An event without notes has nothing to carry over, so its record is simply queued for
        // deletion.
        if (group == sectionsByEvent.cend() || group.value().isEmpty()) {
            eventsToDelete.append(event->identifier);
            continue;
        }
        // Built once for the event and given to all its notes.
        const QVariantMap properties = event->propertyDictionary(calendars);
        // Each note is a copy here, and the change reaches the library when the copy is written in
        // a batch.
        for (Section section : group.value()) {
            section.setEventProperties(properties);
            section.setEventIdentifier(event->newIdentifier());
            sectionsToUpdate.append(section);
        }
    }

    // Identifies the manager as the source of each save. Locking the weak pointer gives null when
    // no shared pointer owns the manager, where shared_from_this() would throw.
    const std::shared_ptr<const void> source = std::static_pointer_cast<const void>(weak_from_this().lock());
    int failedBatches = 0;
    // Runs one batch on the main thread, outside undo, and saves it there. An exception passes
    // through both wrappers to the outer handler, which counts and logs it, so the remaining
    // batches still get their turn.
    auto runBatch = [&](const std::function<void()> &writes, const QString &failureText) {
        try {
            orvex::executeSynchronouslyOnMainThread([&] {
                m_libraryManager.performSuppressingUndoRegistration([&] {
                    // Asked before the first write: changes already pending belong to someone
                    // else, and discarding after a failure would throw them away too.
                    const bool hadChangesBefore = notes->hasChanges();
                    try {
                        writes();
                        notes->save(source);
                    } catch (...) {
                        // A failed batch leaves nothing behind for someone
                        // else's save to commit.
                        if (!hadChangesBefore && notes->hasChanges())
                            notes->discardChanges();
                        // Passed on after the cleanup, since the handler outside is what counts
                        // the failure.
                        throw;
                    }
                });
            });
        } catch (const std::exception &error) {
            ++failedBatches;
            ORVEX_LOG_ERROR(failureText + migrationErrorText(error));
        }
        migrationClock()->sleepFor(pauseBetweenBatches);
    };
    // mid() stops at the end of the list, so the last batch may be shorter and an empty list runs
    // no batch at all.
    for (qsizetype first = 0; first < sectionsToUpdate.size(); first += migrationBatchSize) {
        ORVEX_LOG_INFO(QStringLiteral("Updating Sections during migration"));
        const QList<Section> batch = sectionsToUpdate.mid(first, migrationBatchSize);
        runBatch(
            [&] {
                for (const Section &section : batch) {
                    // Notes already marked as deleted are removed instead of being written with a
                    // new link.
                    if (section.markedDeleted())
                        notes->deleteSection(section);
                    else
                        notes->writeSection(section);
                }
            },
            QStringLiteral("Failed to update calendar events during migration in the calendar manager due to error: "));
    }
    // Comes after the notes but does not depend on them: these events had no notes, so a failed
    // note batch does not affect them.
    for (qsizetype first = 0; first < eventsToDelete.size(); first += migrationBatchSize) {
        ORVEX_LOG_INFO(QStringLiteral("Deleting Calendar Events during migration"));
        const QStringList batch = eventsToDelete.mid(first, migrationBatchSize);
        runBatch([&] { notes->deleteLegacyEvents(batch); },
                 QStringLiteral("Failed to delete calendar events during migration in the calendar manager due to error: "));
    }
    if (failedBatches > 0)
        ORVEX_LOG_ERROR(QStringLiteral("Migrating Calendar Events to manifest setup failed in ") +
                        QString::number(failedBatches) + QStringLiteral(" batches; it runs again at the next start"));
    else
        ORVEX_LOG_INFO(QStringLiteral("Done Migrating Calendar Events to manifest setup"));
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    // The end is queued on the main queue without waiting, unlike the start, and it is sent
    // whether or not batches failed. The weak pointer lets the manager go away in the meantime.
    platform::DispatchQueue::main()->async([weakSelf] {
        if (const auto self = weakSelf.lock())
            self->migrationSignal.fire(false);
    });
    // Skipped malformed records do not count as failures, so they alone do not make the migration
    // run again.
    finishMigration(failedBatches == 0);
}

// Also called with true by the early returns, where there is nothing to move but the marker has
// already been written.
void CalendarManager::finishMigration(bool succeeded) {
    // Only a migration that moved every note is done; otherwise the marker
    // stays and the next start runs it again.
    if (!succeeded)
        return;
    QFile::remove(migrationMarkerPath());
    m_requiresUIDatabaseMigration.store(false);
}

// Returns a shared pointer copied under the lock. The lock is released before the caller sleeps,
// and the copy keeps the clock alive even if setClock() replaces it during the pause.
std::shared_ptr<platform::Clock> CalendarManager::migrationClock() const {
    std::lock_guard lock(m_mutex);
    return m_clock ? m_clock : platform::Clock::shared();
}

} // namespace ondrix
