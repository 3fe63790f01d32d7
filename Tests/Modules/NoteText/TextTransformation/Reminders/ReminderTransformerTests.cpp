/*
 * Checks how a typed action such as \reminder(tomorrow) is read out of note text and how a stored
 * reminder survives being shown and read again. Each test creates a ScratchEnvironment with the
 * same Monday noon, and the expected due dates are worked out from that instant. Except in the
 * last test, lines mainly go through readReminder, which runs the transformer and returns both the
 * rewritten text and the reminders left in the context's results. The last test starts from stored
 * metadata instead, and compares it after the step to the view and after the step back.
 */
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Support/TestSupport.h"
#include "TextTransformation/Reminders/ReminderTransformer.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"

using namespace ondrix;
using namespace transformertest;
using platform::Date;
using platform::MutableAttributedString;

namespace {

// 2026-12-14 12:00 UTC, a Monday.
const Date now = Date::withTimeIntervalSince1970(1797249600.0);

struct ReadBack {
    QString text;
    QList<CalendarManagerReminder> reminders;
};

// The default context is created anew for each call, so calls without a pass do not see each
// other's reminders. A test hands in its own pass when it must set preferences or a section
// beforehand, or look at further results afterwards.
ReadBack readReminder(const QString &typed, const std::shared_ptr<TransformContext> &pass = context()) {
    ReminderTransformer transformer(genericSheet());
    MutableAttributedString text(typed);
    readBack(transformer, text, pass);
    return {text.string(), pass->results().parsedMarkdownReminders};
}

// The fields are taken as UTC, so the expected instants do not shift with the time zone of the
// machine that runs the tests.
Date at(int year, int month, int day, int hour, int minute = 0) {
    return Date::withTimeIntervalSince1970(
        QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

} // namespace

TEST(ReminderTransformerTests, ATypedActionBecomesTheWordReminderWithATitledReminder) {
    ScratchEnvironment environment(now);
    // Both spellings must end as the full word: "\remind" is not just stripped of its backslash
    // but completed to "reminder".
    for (const QString &word : {QString("reminder"), QString("remind")}) {
        const auto pass = context();
        const ReadBack result = readReminder("call the bank \\" + word, pass);
        EXPECT_EQ(result.text, "call the bank reminder");
        ASSERT_EQ(result.reminders.size(), 1);
        EXPECT_EQ(result.reminders.first().title(), "Call the bank");
        EXPECT_FALSE(result.reminders.first().dueDate());
        EXPECT_TRUE(pass->results().paragraphChildrenWereAlteredByMarkdown);
    }
}

TEST(ReminderTransformerTests, TheAllDaySwitchIsReadFromTheContextsPreferences) {
    ScratchEnvironment environment(now);
    // The global switch is off while the context's own switch varies. In the round with true, an
    // all-day reminder can only come from the context's value.
    Preferences::set(false, PreferenceKey(ReminderTransformer::createAllDayReminders(), true));
    for (const bool allDay : {true, false}) {
        auto own = std::make_shared<MemoryTransformPreferences>();
        own->values.insert(ReminderTransformer::createAllDayReminders(), allDay);
        const auto pass = context();
        pass->setPreferences(own);
        const ReadBack result = readReminder("water the plants \\reminder(tomorrow)", pass);
        ASSERT_EQ(result.reminders.size(), 1);
        EXPECT_EQ(result.reminders.first().isAllDay(), allDay);
    }
}

TEST(ReminderTransformerTests, DueDatesFollowTheAllDayAndPastRules) {
    ScratchEnvironment environment(now);
    // Counted from Monday 14 December, 12:00: a bare "tomorrow" is a whole day when the switch is
    // on and keeps the clock time, 12:00 on the 15th, when it is off. A stated time or "all-day:
    // no" overrules the switch, as does "all-day: friday" the other way. 8:00 today has passed, so
    // the reminder falls at 13:00, an hour from now, while "yesterday" leaves no due date at all.
    const struct {
        QString values;
        bool createAllDay;
        std::optional<Date> due;
        bool allDay;
    } cases[] = {
        {"tomorrow", true, orvex::Day(2026, 12, 15).start(platform::TimeZone::gmt()), true},
        {"tomorrow at 9:30", true, at(2026, 12, 15, 9, 30), false},
        {"tomorrow", false, at(2026, 12, 15, 12), false},
        {"today 8:00", false, at(2026, 12, 14, 13), false},
        {"yesterday", false, std::nullopt, false},
        {"duedate: tomorrow 17:00, all-day: no", true, at(2026, 12, 15, 17), false},
        {"all-day: friday", false, orvex::Day(2026, 12, 18).start(platform::TimeZone::gmt()), true},
        {"no date here", false, std::nullopt, false},
    };
    for (const auto &c : cases) {
        Preferences::set(c.createAllDay, PreferenceKey(ReminderTransformer::createAllDayReminders(), true));
        const ReadBack result = readReminder("water the plants \\reminder(" + c.values + ")");
        // A failed size check ends the test here, because first() must not be called on an empty
        // list.
        ASSERT_EQ(result.reminders.size(), 1) << c.values.toStdString();
        EXPECT_EQ(result.reminders.first().dueDate(), c.due) << c.values.toStdString();
        EXPECT_EQ(result.reminders.first().isAllDay(), c.allDay) << c.values.toStdString();
        EXPECT_EQ(result.text, "water the plants reminder") << c.values.toStdString();
    }
}

TEST(ReminderTransformerTests, TitlesComeFromTheTextBeforeTheAction) {
    ScratchEnvironment environment(now);
    // Only the text after the last tab counts, and its first letter is raised. An explicit title
    // is trimmed at its ends but keeps the double space inside.
    EXPECT_EQ(readReminder("col1\tsecond column \\reminder").reminders.first().title(), "Second column");
    EXPECT_EQ(readReminder("x \\reminder(title: Pay  rent )").reminders.first().title(), "Pay  rent");
    // 300 letters are cut to 250, the raised "A" and 249 more, and the ellipsis comes on top,
    // giving 251 characters.
    const QString longText(300, 'a');
    EXPECT_EQ(readReminder(longText + " \\reminder").reminders.first().title(),
              QString("A") + QString(249, 'a') + QString("\u2026"));

    // Two letters before the action are not taken as a title here, so the title of the section set
    // in the context is used instead.
    const auto pass = context();
    Section note;
    note.setTitle("Weekly note");
    pass->setExistingSection(note);
    EXPECT_EQ(readReminder("ab \\reminder", pass).reminders.first().title(), "Weekly note");
}

TEST(ReminderTransformerTests, ActionsAreNotReadInBlockingRunsPreformattedTextOrAfterDeletion) {
    ScratchEnvironment environment(now);
    EXPECT_TRUE(readReminder("task \\reminder", context(true, true)).reminders.isEmpty());
    ReminderTransformer transformer(genericSheet());
    // The action's own characters carry link metadata, which is enough to keep them from being
    // read.
    MutableAttributedString linked(withMetadata("\\reminder", InlineMetadata::link("https://example.com")));
    const auto pass = context();
    readBack(transformer, linked, pass);
    EXPECT_TRUE(pass->results().parsedMarkdownReminders.isEmpty());
    // In a preformatted paragraph the backslash and the word must both stay, so the text itself is
    // compared.
    MutableAttributedString preformatted("task \\reminder");
    readBack(transformer, preformatted, context(), ParagraphStyle::preformatted(PreformattedContentType::text, 0));
    EXPECT_EQ(preformatted.string(), "task \\reminder");
}

TEST(ReminderTransformerTests, AShownIconIsReadBackAsTheWordWithTheSameReminder) {
    ScratchEnvironment environment(now);
    CalendarManagerReminder reminder;
    reminder.setTitle("Stored");
    ReminderTransformer transformer(genericSheet());
    MutableAttributedString text("a ");
    text.append(withMetadata("reminder", InlineMetadata::reminder(reminder, "PLACE")));
    transformer.transformToView(text, ParagraphStyle::body(0), {});
    EXPECT_EQ(text.string(), "a reminder");  // the generic style sheet's icon is the plain word
    // Index 2 is the first character after "a ", where the reminder's metadata has to begin.
    EXPECT_EQ(inlineMetadata(text, InlineMetadata::AttributeKey::reminder, 2),
              InlineMetadata::reminder(reminder, "PLACE"));
    MutableAttributedString shown("a ");
    // U+FFFC is the object replacement character, standing here for a drawn icon. Reading back
    // swaps this one character for the eight-letter word, and the metadata must move onto the new
    // text.
    shown.append(withMetadata("\uFFFC", InlineMetadata::reminder(reminder, "PLACE")));
    readBack(transformer, shown);
    EXPECT_EQ(shown.string(), "a reminder");
    EXPECT_EQ(inlineMetadata(shown, InlineMetadata::AttributeKey::reminder, 2),
              InlineMetadata::reminder(reminder, "PLACE"));
}
