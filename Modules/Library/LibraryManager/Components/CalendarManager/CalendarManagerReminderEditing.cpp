// Reminders written into and removed from the calendar store, with the
// mirror, the reminder tags and their tokens in note text kept in step.
#include <QVariant>
#include <memory>
#include "Core/ChangeContext.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemEntries.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerAlarm.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerError.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerParticipant.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

using platform::StoredReminder;
using Reminder = CalendarManager::Reminder;
using Info = CalendarManager::AdditionalInfo;

namespace {

/// The run of the tag's reminder token in the text: the first, front to back.
std::optional<platform::Range> reminderTokenRange(const platform::AttributedString &text, const QString &tagIdentifier) {
    const QString key = rawValue(InlineMetadata::AttributeKey::reminder);
    // The loop has no step of its own: each pass looks at one attribute run and then jumps past
    // it.
    for (qsizetype at = 0; at < text.length();) {
        platform::Range run;
        const QVariant value = text.attribute(key, at, &run, text.wholeRange());
        // Moved on before the checks below, so that `continue` cannot repeat a run. A run found
        // from 4 to 9 makes the next pass start at 9; `at + 1` guarantees progress even if the run
        // that comes back is empty.
        at = std::max(run.end(), at + 1);
        if (!value.isValid())
            continue;
        // The value may fail to parse, or parse as metadata that is no reminder. Both leave the
        // payload empty, and the scan goes on to the next run.
        const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value));
        const auto payload = metadata ? metadata->reminderPayload() : std::nullopt;
        if (payload && payload->identifier == tagIdentifier)
            return run;
    }
    return std::nullopt;
}

/// Undoes what a failed write of ours left unsaved, so that the next save,
/// someone else's, does not commit half of it; only when nothing was
/// pending before we began.
void discardFailedTagWrite(CalendarNoteStore &notes, bool hadChangesBefore) {
    if (!hadChangesBefore && notes.hasChanges())
        notes.discardChanges();
}

/// Applies `change` to a fresh note store, writes the paragraph beside it
/// and saves both at once; a failed write leaves nothing of ours unsaved.
template <typename Change>
void writeTagChange(LibraryManager &libraryManager, const std::shared_ptr<const void> &savedBy,
                    const std::optional<Paragraph> &paragraph, Change change) {
    // Without a note store the change is dropped silently: nothing is thrown, and the caller
    // carries on as if there were no tag to write.
    const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(libraryManager);
    if (!notes)
        return;
    // Has to be read before `change` runs; afterwards our own edits could not be told from
    // somebody else's pending ones.
    const bool hadChangesBefore = notes->hasChanges();
    try {
        change(*notes);
        if (paragraph)
            notes->writeParagraph(*paragraph);
        notes->save(savedBy);
    } catch (...) {
        discardFailedTagWrite(*notes, hadChangesBefore);
        // Passed on after the clean-up, so a failed tag write also ends the update or deletion
        // that asked for it. The calendar store has been changed by then and is not rolled back
        // here.
        throw;
    }
}

const PreferenceKey checklistIgnoresReminderState(QStringLiteral("checklistIgnoresReminderState"), false);

} // namespace

// Gives back a changed copy of the paragraph, or nothing when the tag's token is not in its text.
// In the latter case `update` still stores the tag, just without a paragraph beside it.
std::optional<Paragraph> CalendarManager::updateParagraph(const Paragraph &paragraph, const Reminder &reminder,
                                                          const QString &tagIdentifier) {
    platform::MutableAttributedString text(paragraph.contentText());
    const std::optional<platform::Range> token = reminderTokenRange(text, tagIdentifier);
    if (!token)
        return std::nullopt;
    const orvex::StringAttribute attribute = InlineMetadata::reminder(reminder, tagIdentifier).stringAttributeValue();
    // Laid over the range found above, which holds only as long as the text has not changed its
    // length since.
    text.addAttribute(attribute.key(), attribute.value(), *token);
    Paragraph changed = paragraph;
    // A paragraph that is a checklist item also follows the reminder's state, unless the
    // preference turns that off. An unset preference counts as off, so following is the default.
    const std::optional<ParagraphStyle::ChecklistProperties> checklist = paragraph.paragraphStyle().checklistProperties();
    if (checklist && !Preferences::boolValue(checklistIgnoresReminderState).value_or(false)) {
        std::optional<bool> checked;
        switch (reminder.state()) {
        case Reminder::State::completed: checked = true; break;
        case Reminder::State::scheduled:
        case Reminder::State::overdue: checked = false; break;
        // These two states say nothing about being done, so `checked` stays empty and the box
        // keeps whatever the user set.
        case Reminder::State::unscheduled:
        case Reminder::State::deleted: break;
        }
        // The style is rebuilt only on a real difference. A completed reminder on an unchecked
        // item gives true against false, and the item is checked at its old indentation; an
        // overdue one on the same item gives false against false, and the style is left alone.
        if (checked && *checked != checklist->isChecked)
            changed.setParagraphStyle(ParagraphStyle::checklist(checklist->indentationLevel, *checked));
    }
    changed.setContentText(text);
    return changed;
}

// The counterpart of `updateParagraph` for a deletion: the token's characters are cut out, while a
// checklist item keeps its checked state. The token is found by the tag identifier alone, so the
// reminder is not needed.
std::optional<Paragraph> CalendarManager::updateParagraphDeleting(const Paragraph &paragraph, const Reminder &,
                                                                  const QString &tagIdentifier) {
    platform::MutableAttributedString text(paragraph.contentText());
    const std::optional<platform::Range> token = reminderTokenRange(text, tagIdentifier);
    if (!token)
        return std::nullopt;
    text.replaceCharacters(*token, QString());
    Paragraph changed = paragraph;
    changed.setContentText(text);
    return changed;
}

// The form of a reminder that goes into a tag's value: a copy marked with this device and with the
// properties of its list. The caller's reminder stays as it is.
Reminder CalendarManager::stampedForTag(const Reminder &reminder) const {
    Reminder copy = reminder;
    copy.setDeviceIdentifier(m_libraryManager.currentDeviceIdentifier());
    std::optional<QVariantMap> calendarProperties;
    if (const std::optional<Calendar> list = calendar(reminder.calendarIdentifier()))
        calendarProperties = list->propertyDictionary();
    // Set even when the list is unknown, so that the copy does not keep properties the reminder
    // brought along from elsewhere.
    copy.setCalendarProperties(calendarProperties);
    return copy;
}

void CalendarManager::storeReminderTag(const Tag &tag, const std::optional<Paragraph> &paragraph) {
    // The manager hands itself over as the origin of the save. The pointer is null when no shared
    // pointer owns the manager, because `weak_from_this` then has nothing to lock.
    writeTagChange(m_libraryManager, std::static_pointer_cast<const void>(weak_from_this().lock()), paragraph,
                   [&](CalendarNoteStore &notes) { notes.writeTag(tag); });
}

void CalendarManager::deleteReminderTag(const Tag &tag, const std::optional<Paragraph> &paragraph) {
    writeTagChange(m_libraryManager, std::static_pointer_cast<const void>(weak_from_this().lock()), paragraph,
                   [&](CalendarNoteStore &notes) { notes.deleteTag(tag); });
}

// Saves to the calendar store first, then brings the mirror, the tags and their paragraphs into
// line, and announces the change last. With `previous` it changes that item; without it, tags are
// left alone, as `scheduledReminder` relies on. It throws when the list or the store cannot be
// had, before anything is written.
Reminder CalendarManager::update(const std::optional<Reminder> &previous, const Reminder &reminder,
                                 const std::function<void(StoredReminder &)> &applying) {
    return m_eventStoreQueue->sync([&] {
        auto cachedList = [&]() -> std::optional<Calendar> {
            const std::optional<QString> identifier = reminder.calendarIdentifier();
            if (!identifier)
                return std::nullopt;
            // Waits on the calendar queue while holding the event-store queue. Code on the
            // calendar queue must therefore not wait for the event-store queue, or the two would
            // block each other.
            return m_calendarQueue->sync([&] { return this->cachedCalendar(*identifier); });
        };
        const std::optional<Calendar> list = cachedList();
        const std::optional<platform::StoredCalendar> storeList = list ? eventKitCalendar(*list, true) : std::nullopt;
        const auto store = eventStore();
        if (!storeList || !store) {
            ORVEX_LOG_WARNING(QStringLiteral("No calendar found for ") + reminder.description());
            throw CalendarManagerError::eventKitCalendarNotFound(cachedList());
        }
        // Only an item known by its identifiers is changed: one that merely
        // shares title and due date belongs to someone else.
        StoredReminder item = eventKitReminder(previous.value_or(reminder), true, false).value_or(StoredReminder());
        // The item is either the one found in the store or a blank one, so the same save serves
        // for changing and for creating. A `previous` that the store no longer has is thus created
        // anew.
        applyReminderValues(reminder, item);
        item.calendarIdentifier = storeList->calendarIdentifier;
        // Runs after the values and the list are in place, so whatever the caller sets here has
        // the last word.
        if (applying)
            applying(item);
        // From here on the reminder as the store returned it is used, not the one passed in, since
        // identifiers and adjusted values come from the store.
        const Reminder saved = reminderWithStoredReminder(store->saveReminder(item));
        if (!saved.calendarIdentifier())
            throw CalendarManagerError::eventKitCalendarNotFound(list);

        recordCalendarItemEntry(*m_reminderManifestQueue, *m_reminderManifest, saved);

        if (previous) {
            if (const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager)) {
                const Reminder stamped = stampedForTag(saved);
                // The tags are looked up with the previous reminder, but what gets written into
                // them comes from the saved one.
                for (Tag tag : notes->reminderTagsFor(*previous)) {
                    // Kept as fetched, because `tag` is given its new value next while the
                    // paragraph and the token are still sought by the tag as the notes know it.
                    const Tag fetched = tag;
                    tag.setValue(TagValue::reminder(stamped));
                    const std::optional<Paragraph> paragraph = notes->paragraphOf(fetched);
                    if (!paragraph) {
                        ORVEX_LOG_WARNING(QStringLiteral("Failed to find paragraph for tag ") + fetched.description() +
                                          QStringLiteral(" while updating reminder"));
                        continue;
                    }
                    // The token in the text gets the plain saved reminder; the stamped copy, with
                    // device and list properties, goes into the tag only.
                    const std::optional<Paragraph> changed = updateParagraph(*paragraph, saved, fetched.identifier());
                    orvex::executeSynchronouslyOnMainThread([&] {
                        // Kept out of undo: undoing this write would bring back the old tag while
                        // the calendar store kept the new reminder.
                        m_libraryManager.performSuppressingUndoRegistration([&] { storeReminderTag(tag, changed); });
                    });
                }
            }
        }

        // Comes last, so that listeners find the store, the mirror and the tags already updated.
        // An exception from a tag write above skips it.
        fireRemindersChange(savedItemChange(previous, saved, defaultContext()));
        return saved;
    });
}

// Removes the stored item first and cleans up the mirror and the note text after it. Unlike
// `update`, which creates what it cannot find, this throws when there is no such item.
Reminder CalendarManager::deleteReminder(const Reminder &reminder) {
    return m_eventStoreQueue->sync([&] {
        // Only an item known by its identifiers is removed: one that merely
        // shares title and due date belongs to someone else.
        const std::optional<StoredReminder> item = eventKitReminder(reminder, true, false);
        const auto store = eventStore();
        if (!item || !store) {
            ORVEX_LOG_WARNING(QStringLiteral("No EKReminder found for ") + reminder.description());
            throw CalendarManagerError::eventKitReminderNotFound(reminder);
        }
        // Read off the item before it is removed; this copy serves the mirror, the announced
        // change and the result.
        const Reminder removed = reminderWithStoredReminder(*item);
        store->removeReminder(*item);
        // Both reminders are handed over because the item may have been found by its external
        // identifier, in which case its own identifier can differ from the one the caller knew.
        forgetCalendarItemEntry(*m_reminderManifestQueue, *m_reminderManifest, removed, reminder);
        if (const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager)) {
            for (const Tag &tag : notes->reminderTagsFor(reminder)) {
                const std::optional<Paragraph> paragraph = notes->paragraphOf(tag);
                // A tag without a paragraph is skipped and stays undeleted; the remaining tags are
                // still handled.
                if (!paragraph) {
                    ORVEX_LOG_WARNING(QStringLiteral("Failed to find paragraph for tag ") + tag.description() +
                                      QStringLiteral(" while updating reminder"));
                    continue;
                }
                const std::optional<Paragraph> changed = updateParagraphDeleting(*paragraph, reminder, tag.identifier());
                orvex::executeSynchronouslyOnMainThread([&] {
                    m_libraryManager.performSuppressingUndoRegistration([&] { deleteReminderTag(tag, changed); });
                });
            }
        }
        fireRemindersChange(removedItemChange(removed, defaultContext()));
        return removed;
    });
}

QVariantMap CalendarManager::additionalInfo(const Reminder &reminder) {
    return m_eventStoreQueue->sync([&]() -> QVariantMap {
        // More than a read: a match by identifier passes through `updateReminderInManifest`, which
        // may refresh the mirror and announce a change.
        const std::optional<StoredReminder> item = eventKitReminder(reminder, true);
        if (!item) {
            ORVEX_LOG_WARNING(QStringLiteral("Could not locate ") + reminder.description() +
                              QStringLiteral(" in the event store, returning no additional info"));
            return {};
        }
        return sharedAdditionalInfo(*item);
    });
}

} // namespace ondrix
