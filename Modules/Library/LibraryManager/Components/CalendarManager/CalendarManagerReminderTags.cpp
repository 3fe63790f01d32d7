// The reminder tags of notes kept in step with the reminder mirror, and the
// pairing of a recorded reminder with its current form.
#include <QHash>
#include "LibraryManager/Components/CalendarManager/CalendarItemMatching.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "LibraryManager/LibraryManager.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/Paragraph.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::Date;
using Reminder = CalendarManager::Reminder;

namespace {

// The cast is made on a pointer, so an error of another type gives null and falls back to what()
// instead of throwing std::bad_cast.
QString reminderTagErrorText(const std::exception &error) {
    const auto *described = dynamic_cast<const platform::Error *>(&error);
    return described ? described->description() : QString::fromUtf8(error.what());
}

} // namespace

std::optional<Reminder> CalendarManager::match(const Reminder &reminder, const QList<Reminder> &candidates) const {
    return matchCalendarItem(reminder, candidates, [this](const QString &identifier) { return calendar(identifier); });
}

// Works in two stages: the new tags and paragraphs are first worked out in memory, then written
// and saved together on the main thread. Each pair in `updated` holds the reminder before and
// after the change. Without a note store, or without tags in the range, nothing is done.
void CalendarManager::updateReminderTags(Date start, Date end, const QList<std::pair<Reminder, Reminder>> &updated,
                                         const QList<Reminder> &deleted, const QHash<QString, Reminder> &linkedTags) {
    const std::unique_ptr<CalendarNoteStore> notes = CalendarNoteStore::make(m_libraryManager);
    if (!notes)
        return;
    const QList<Tag> tags = notes->reminderTagsBetween(start, end);
    if (tags.isEmpty())
        return;
    // Grouped by the due date before the change, because a tag still records the old one. A
    // reminder moved from 3 May to 5 May is filed under 3 May, where a tag recorded for 3 May will
    // look. Reminders without a due date cannot be found this way and are left out.
    QHash<Date, QList<std::pair<Reminder, Reminder>>> updatedByDue;
    for (const auto &pair : updated) {
        if (const std::optional<Date> due = pair.first.dueDate())
            updatedByDue[*due].append(pair);
    }
    QHash<Date, QList<Reminder>> deletedByDue;
    for (const Reminder &reminder : deleted) {
        if (const std::optional<Date> due = reminder.dueDate())
            deletedByDue[*due].append(reminder);
    }

    // Finds the reminder a tag should now show, strongest evidence first: an explicit link to the
    // tag, then an updated reminder with the recorded due date, then a deleted one. Nullopt leaves
    // the tag as it is.
    auto yielded = [&](const Tag &tag, const Reminder &recorded) -> std::optional<Reminder> {
        if (const auto linked = linkedTags.constFind(tag.identifier()); linked != linkedTags.cend())
            return linked.value();
        const std::optional<Date> due = recorded.dueDate();
        if (!due)
            return std::nullopt;
        if (const auto group = updatedByDue.constFind(*due); group != updatedByDue.cend()) {
            QList<Reminder> before;
            for (const auto &pair : group.value())
                before.append(pair.first);
            // Matching runs on the old forms, which the tag resembles. The identifier of the match
            // then leads back to its pair, whose second half is the current form.
            if (const std::optional<Reminder> found = match(recorded, before)) {
                for (const auto &pair : group.value()) {
                    if (pair.first.identifier() == found->identifier())
                        return pair.second;
                }
            }
        }
        if (const auto group = deletedByDue.constFind(*due); group != deletedByDue.cend()) {
            if (std::optional<Reminder> found = match(recorded, group.value())) {
                // A tag whose reminder is gone is not removed: it gets the last known form, marked
                // hidden.
                found->setPriority(ReminderPriority::hidden);
                return found;
            }
        }
        return std::nullopt;
    };

    QList<std::pair<Tag, Reminder>> tagUpdates;
    for (const Tag &tag : tags) {
        const std::optional<TagValue> value = tag.value();
        const std::optional<Reminder> recorded = value ? value->reminderValue() : std::nullopt;
        if (!recorded)
            continue;
        const std::optional<Reminder> reminder = yielded(tag, *recorded);
        if (!reminder)
            continue;
        Tag changed = tag;
        // The tag holds the stamped form, while the pair keeps the plain reminder for
        // updateParagraph below.
        changed.setValue(TagValue::reminder(stampedForTag(*reminder)));
        tagUpdates.append({changed, *reminder});
    }
    if (tagUpdates.isEmpty())
        return;

    QStringList paragraphIdentifiers;
    for (const auto &update : std::as_const(tagUpdates)) {
        if (const std::optional<QString> parent = update.first.parentIdentifier())
            paragraphIdentifiers.append(*parent);
    }
    const QHash<QString, Paragraph> paragraphs = notes->paragraphs(paragraphIdentifiers);
    // A paragraph with two changed tags is written once, with both tokens.
    QHash<QString, Paragraph> changedParagraphs;
    QStringList paragraphOrder;
    for (const auto &[tag, reminder] : std::as_const(tagUpdates)) {
        const std::optional<QString> parent = tag.parentIdentifier();
        if (!parent)
            continue;
        const auto written = changedParagraphs.constFind(*parent);
        const auto stored = paragraphs.constFind(*parent);
        // A tag whose paragraph was not found is still written itself; only the paragraph step is
        // skipped.
        if (written == changedParagraphs.cend() && stored == paragraphs.cend())
            continue;
        // Continues from the already changed copy if there is one. Starting from the stored
        // paragraph for a second tag would drop the first tag's change.
        const Paragraph current = written != changedParagraphs.cend() ? written.value() : stored.value();
        if (const std::optional<Paragraph> changed = updateParagraph(current, reminder, tag.identifier())) {
            // Recorded at the first change only, so each paragraph is written once and in tag
            // order, which the hash would not keep.
            if (!changedParagraphs.contains(*parent))
                paragraphOrder.append(*parent);
            changedParagraphs.insert(*parent, *changed);
        }
    }

    ORVEX_LOG_TRACE(QStringLiteral("Updating Tags and Paragraphs during check for new and updated reminders"));
    try {
        // The call blocks until the work is done, which is what lets the lambdas capture these
        // locals by reference.
        orvex::executeSynchronouslyOnMainThread([&] {
            m_libraryManager.performSuppressingUndoRegistration([&] {
                // discardChanges forgets everything unsaved, including what others wrote earlier.
                // It is therefore used only if the store had no pending changes before this step.
                const bool hadChangesBefore = notes->hasChanges();
                try {
                    for (const auto &update : std::as_const(tagUpdates))
                        notes->writeTag(update.first);
                    for (const QString &identifier : std::as_const(paragraphOrder))
                        notes->writeParagraph(changedParagraphs.value(identifier));
                    notes->save(std::static_pointer_cast<const void>(weak_from_this().lock()));
                } catch (...) {
                    // Nothing of a failed step is left for someone else's save.
                    if (!hadChangesBefore && notes->hasChanges())
                        notes->discardChanges();
                    throw;
                }
            });
        });
    } catch (const std::exception &error) {
        // The failure ends here: the caller is not told, and compareRemindersWithEventStore goes
        // on to announce its change.
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update tags and paragraphs during check for new and updated "
                                       "reminders in the calendar manager due to error: ") +
                        reminderTagErrorText(error));
    }
}

} // namespace ondrix
