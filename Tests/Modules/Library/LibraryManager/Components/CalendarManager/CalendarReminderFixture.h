/*
 * Sets up one reminder in the forms the tests compare: an item in the calendar store, the
 * manager's mirrored reminder, a tag in the UI database and a token in a paragraph's text. Times
 * are offsets in seconds from one fixed noon, so results do not depend on the day of the run. A
 * test typically adds a store item or writes a tagged note, calls compare(), and then reads the
 * signals in changes or looks the forms up again. The class relies on its base for the store, the
 * access, the database and the manager.
 */
#pragma once
// A library with a UI database and a calendar manager over an in-memory
// calendar store with one followed reminder list, for the tests of
// reminders and the reminder tags that stand for them.
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include "CalendarLibraryFixture.h"
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/Document.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dates/DateComponents.h"
#include "Platform/Dates/TimeZone.h"

namespace calendarmanagertests {

inline const platform::Date reminderNoon = platform::Date::withTimeIntervalSinceReferenceDate(757425600);   // 2025-01-01 12:00 UTC
constexpr double reminderHour = 3600;
constexpr double reminderDay = 86400;

// Moment at an offset in seconds from the fixed noon; negative offsets lie before it. around(-7 *
// reminderDay) is noon on 25 December 2024.
inline platform::Date around(double offset) { return platform::Date::withTimeInterval(offset, reminderNoon); }

/// Paragraph text with one reminder token of the tag after `before`.
inline platform::AttributedString textWithReminderToken(const QString &before, const ondrix::CalendarManagerReminder &reminder,
                                                        const QString &tagIdentifier, const QString &after = {}) {
    platform::MutableAttributedString text(before);
    // The attribute carries the reminder together with the tag's identifier. tokenReminder() finds
    // the token by that attribute, so the visible text "@remind" plays no part in reading it back.
    const orvex::StringAttribute attribute = ondrix::InlineMetadata::reminder(reminder, tagIdentifier).stringAttributeValue();
    text.append(platform::MutableAttributedString(QStringLiteral("@remind"), {{attribute.key(), attribute.value()}}));
    text.append(platform::MutableAttributedString(after));
    return text;
}

/// The reminder a paragraph's token of the tag shows; none without one.
inline std::optional<ondrix::CalendarManagerReminder> tokenReminder(const ondrix::Paragraph &paragraph,
                                                                    const QString &tagIdentifier) {
    const platform::AttributedString text = paragraph.contentText();
    const QString key = rawValue(ondrix::InlineMetadata::AttributeKey::reminder);
    // Walks the text one position at a time and returns the first token that belongs to the tag.
    // In "Call @remind soon" positions 0 to 4 have no attribute, and the token is met at 5. Values
    // that cannot be decoded and tokens of other tags are skipped.
    for (qsizetype at = 0; at < text.length(); ++at) {
        const QVariant value = text.attribute(key, at);
        if (!value.isValid())
            continue;
        const auto metadata = ondrix::InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value));
        const auto payload = metadata ? metadata->reminderPayload() : std::nullopt;
        if (payload && payload->identifier == tagIdentifier)
            return payload->info;
    }
    return std::nullopt;
}

/// Calendar fields of a moment in UTC; whole-day fields without the time.
inline platform::DateComponents utcComponents(platform::Date date, bool wholeDay = false) {
    // The cast drops fractions of a second. The fixed noon gives 1735732800, which becomes year
    // 2025, month 1, day 1 and hour 12.
    const qint64 seconds = qint64(date.timeIntervalSince1970());
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    platform::DateComponents components;
    components.year = time.date().year();
    components.month = time.date().month();
    components.day = time.date().day();
    // For a whole day the time fields and the time zone stay unset together, so the components
    // name a calendar day and not a moment.
    if (!wholeDay) {
        components.hour = time.time().hour();
        components.minute = time.time().minute();
        components.second = time.time().second();
        components.timeZone = platform::TimeZone::gmt();
    }
    return components;
}

/// A reminder of the list "TODO" recorded in Berlin, due at noon plus `due`.
inline ondrix::CalendarManagerReminder listed(const QString &title, std::optional<double> due, ondrix::CalendarManagerReminderPriority priority = ondrix::CalendarManagerReminderPriority::none) {
    ondrix::CalendarManagerReminder reminder;
    reminder.setTitle(title);
    reminder.setCalendarIdentifier(QStringLiteral("TODO"));
    reminder.setTimeZoneIdentifier(QStringLiteral("Europe/Berlin"));
    // The due date is an absolute moment, and the Berlin zone above is only recorded beside it.
    // Without a value for due the reminder stays undated; 0 means due exactly at noon.
    if (due)
        reminder.setDueDate(around(*due));
    reminder.setPriority(priority);
    return reminder;
}

inline QStringList reminderTitles(const QList<ondrix::CalendarManagerReminder> &reminders) {
    QStringList result;
    for (const ondrix::CalendarManagerReminder &reminder : reminders)
        result.append(reminder.title());
    // Sorted by title so that a test can compare the list without depending on the order in which
    // reminders are returned.
    result.sort();
    return result;
}

// Adds the reminder side to the library fixture: one authorised list, a recorder of reminder
// changes, and helpers that write and read a reminder in its different places.
class CalendarReminderFixture : public CalendarLibraryFixture {
protected:
    void prepareStore() override {
        access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
        store->addCalendar(storedCalendar("TODO", "Errands", platform::CalendarEntityMask::reminder));
    }
    void subscribe() override {
        // The fixture itself is the subscriber's key, and unsubscribe() must use the same one. The
        // handler writes into the fixture, so it must not outlive it.
        calendars->remindersChange.subscribe(
            this, [this](const CalendarManager::ItemsChange<ondrix::CalendarManagerReminder> &change) {
                changes.append(change);
            });
    }
    void unsubscribe() override { calendars->remindersChange.unsubscribe(this); }

    /// One comparison of the week before to the month after noon.
    void compare() {
        // The window runs from 7 days before noon to 30 days after it, the same span that
        // mirroredReminders() reads. Waiting afterwards lets a test look at changes and at the
        // database as soon as this returns.
        calendars->syncRemindersWithEventStore(around(-7 * reminderDay), around(30 * reminderDay), true);
        settle();
    }

    /// A reminder of the list due at noon plus `offset` (UTC fields).
    platform::StoredReminder addReminder(const QString &title, std::optional<double> dueOffset,
                                         const std::optional<QString> &notes = std::nullopt) {
        platform::StoredReminder reminder;
        reminder.calendarIdentifier = "TODO";
        reminder.title = title;
        reminder.notes = notes;
        if (dueOffset)
            reminder.dueDateComponents = utcComponents(around(*dueOffset));
        // The store's own version of the item is returned and not the local one, so a test goes on
        // with what was really saved.
        return store->saveReminder(reminder);
    }
    /// A note of project "D1" with one paragraph "P1" that shows the
    /// reminder through tag "T1" (and, when asked, a checklist item).
    ondrix::Tag writeTaggedNote(const ondrix::CalendarManagerReminder &reminder, const QString &tagIdentifier = "T1",
                                const QString &paragraphIdentifier = "P1") {
        ondrix::Section note = uidatabasetests::UIDatabaseQueryFixture::note("N1", "D1", "Note");
        ondrix::Paragraph paragraph = uidatabasetests::UIDatabaseQueryFixture::paragraph(paragraphIdentifier, note, 0);
        paragraph.setContentText(textWithReminderToken("Call ", reminder, tagIdentifier, " soon"));
        note.setParagraphs({paragraph});
        ondrix::Document document = project("D1", "Project", {note});
        write(document);
        // The tag is built from the paragraph and written after the document that holds it. The
        // reminder then exists twice, in the token and in the tag's value, under the same tag
        // identifier, and the tests read them with tokenReminder() and tagReminder().
        ondrix::Tag tag = uidatabasetests::UIDatabaseQueryFixture::tag(tagIdentifier, paragraph, "reminder");
        tag.setValue(ondrix::TagValue::reminder(reminder));
        ondrix::update(*database, tag);
        // Ends the writes of the document and the tag together.
        commit();
        return tag;
    }
    std::optional<ondrix::CalendarManagerReminder> tagReminder(const QString &tagIdentifier = "T1") {
        const std::optional<ondrix::Tag> found = ondrix::tag(*database, tagIdentifier);
        // A tag that does not exist and a tag without a value both give an empty result, so an
        // empty result alone does not prove that the tag is gone.
        const std::optional<ondrix::TagValue> value = found ? found->value() : std::nullopt;
        return value ? value->reminderValue() : std::nullopt;
    }
    std::optional<ondrix::Paragraph> storedParagraph(const QString &identifier = "P1") {
        return ondrix::paragraph(*database, identifier, ondrix::DocumentParts::paragraphs);
    }
    /// The store item of the mirrored reminder with that title.
    platform::StoredReminder storeReminder(const QString &title) {
        platform::ReminderQuery query;
        // One query covers one kind, so completed reminders need a second run. If an open and a
        // completed reminder share a title, the open one is returned.
        for (platform::ReminderQuery::Kind kind : {platform::ReminderQuery::Kind::incomplete, platform::ReminderQuery::Kind::completed}) {
            query.kind = kind;
            for (const platform::StoredReminder &item : store->reminders(query))
                if (item.title == title)
                    return item;
        }
        // Records a failure but does not stop the test, which goes on with an empty item.
        ADD_FAILURE() << "no store reminder " << title.toStdString();
        return {};
    }

    QList<ondrix::CalendarManagerReminder> mirroredReminders() {
        return calendars->remindersBetween(around(-7 * reminderDay), around(30 * reminderDay));
    }

    // Signals received while subscribed, in order. Nothing in this class empties the list, so the
    // entries of several comparisons add up within one test.
    QList<CalendarManager::ItemsChange<ondrix::CalendarManagerReminder>> changes;
};

} // namespace calendarmanagertests
