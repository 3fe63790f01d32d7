/*
 * Turns template sections into notes and checks what is copied, what is new and what becomes of
 * the actions typed in title and paragraphs. The providers set on the transformer answer these
 * actions and stay set from one transform() to the next. Formats remembered in the preferences are
 * shared state that a call must leave as it found it, and a style sheet passed to the constructor
 * takes the reminders to be scheduled.
 */
#include <gtest/gtest.h>
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/Section.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "TextTransformation/Actions/TemplateTransformer.h"
#include "TextTransformation/Actions/TextCommand.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;

namespace {

Paragraph paragraph(const QString &text, const ParagraphStyle &style = ParagraphStyle()) {
    return Paragraph::withText(AttributedString(text), style);
}

// Sets no identifier, so the tests compare against whatever the section reports as its own.
Section templateWith(const QString &title, const QList<Paragraph> &paragraphs) {
    Section section;
    section.setTitle(title);
    section.setType(SectionType::regular);
    section.setParagraphs(paragraphs);
    return section;
}

// Leaves out the paragraph styles, which have to be checked separately.
QStringList textsOf(const Section &section) {
    QStringList texts;
    for (const Paragraph &kept : section.paragraphs())
        texts.append(kept.contentText().string());
    return texts;
}

} // namespace

TEST(TemplateTransformerTests, APlainTemplateIsCopiedWithNewIdentities) {
    ScratchEnvironment environment;
    const Section plan = templateWith("Weekly plan", {paragraph("Goals", ParagraphStyle::heading(HeadingLevel::heading1)),
                                                      paragraph("first", ParagraphStyle::checklist(1, false))});
    TemplateTransformer transformer;
    // The first flag makes the note an onTheOndrix section, the second gives it today's day range
    // and the third schedules reminders.
    const Section note = transformer.transform(plan, true, false, false);
    EXPECT_EQ(note.title(), "Weekly plan");
    EXPECT_EQ(textsOf(note), QStringList({"Goals", "first"}));
    EXPECT_EQ(note.paragraphs().at(1).paragraphStyle(), ParagraphStyle::checklist(1, false));
    EXPECT_NE(note.identifier(), plan.identifier());
    EXPECT_NE(note.paragraphs().at(0).identifier(), plan.paragraphs().at(0).identifier());
    EXPECT_EQ(note.type(), SectionType::onTheOndrix);
    // The note has an identifier of its own and refers to the template through this separate
    // field.
    EXPECT_EQ(note.templateIdentifier(), plan.identifier());
    // Exact equality needs a clock that stands still between the transform and this call.
    EXPECT_EQ(note.editedDate(), platform::Date::now());
    // Without the second flag the template's day range is carried over.
    EXPECT_EQ(note.dayRange(), plan.dayRange());

    const Section dated = transformer.transform(plan, false, true, false);
    EXPECT_EQ(dated.type(), SectionType::regular);
    EXPECT_EQ(dated.dayRange(), orvex::DayRange::withDay(orvex::Day::today(platform::TimeZone::current())));
}

TEST(TemplateTransformerTests, ProvidersDecideWhatActionsBecome) {
    ScratchEnvironment environment;
    // The same action stands in the title, in running text and in a preformatted paragraph, where
    // it is plain content and has to stay as typed.
    const Section plan = templateWith("\\event-title", {paragraph("Meeting about \\event-title"),
                                                        paragraph("\\event-title", ParagraphStyle::preformatted(
                                                                                        PreformattedContentType::text, 0)),
                                                        paragraph("Pasted: \\clipboard")});
    TemplateTransformer transformer;
    // Untouched providers answer nothing: the actions go.
    Section note = transformer.transform(plan, false, false, false);
    // The title was nothing but an action, so nothing remains of it; in the paragraphs the text
    // around the action stays, including the space before it.
    EXPECT_EQ(note.title(), "");
    EXPECT_EQ(textsOf(note), QStringList({"Meeting about ", "\\event-title", "Pasted: "}));

    transformer.setEventProvider([](const TextAction &action) -> std::optional<QString> {
        return action.action == "event-title" ? std::optional<QString>("Standup") : std::nullopt;
    });
    transformer.setClipboardProvider({}); // absent: its actions stay as typed
    note = transformer.transform(plan, false, false, false);
    EXPECT_EQ(note.title(), "Standup");
    // A provider that answers nothing removes the action, while an absent provider leaves it in
    // the text. That is why "\clipboard" is back here.
    EXPECT_EQ(textsOf(note), QStringList({"Meeting about Standup", "\\event-title", "Pasted: \\clipboard"}));
}

TEST(TemplateTransformerTests, SharedContentKeepsItsAttributes) {
    ScratchEnvironment environment;
    TemplateTransformer transformer;
    transformer.setSharedContentProvider([](const TextAction &) -> std::optional<AttributedString> {
        return AttributedString("shared", {{rawValue(InlineStyle::bold), true}});
    });
    const Section note = transformer.transform(templateWith("T", {paragraph("Got \\shared-content")}), false, false, false);
    const AttributedString text = note.paragraphs().at(0).contentText();
    ASSERT_EQ(text.string(), "Got shared");
    // "Got " takes up indices 0 to 3, so bold starts at 4 with the provided text and must not
    // spread to the words before it.
    EXPECT_EQ(text.attribute(rawValue(InlineStyle::bold), 4), true);
    EXPECT_FALSE(text.attribute(rawValue(InlineStyle::bold), 0).isValid());
}

TEST(TemplateTransformerTests, RememberedFormatsSurviveTheCallEvenWhenItFails) {
    ScratchEnvironment environment;
    const PreferenceKey dateFormat(TextCommand::defaultDateFormat(), true);
    // One format starts out unset and the other set, because restoring means removing the first
    // again and writing back the second.
    Preferences::remove(dateFormat);
    Preferences::set(QStringLiteral("HH"), PreferenceKey(TextCommand::defaultTimeFormat(), true));
    // Commands with a format in brackets remember it as the new default when they run. Without
    // restoring, "MM" or "mm" would be left in the preferences after the call.
    const Section plan = templateWith("\\date(yyyy)", {paragraph("\\date(MM)"), paragraph("\\time(mm) then \\event-title")});

    TemplateTransformer transformer;
    const Section note = transformer.transform(plan, false, false, false);
    // The expected texts need a current date in December 2026: "yyyy" gives the year and "MM" the
    // month.
    EXPECT_EQ(note.title(), "2026");
    EXPECT_EQ(note.paragraphs().at(0).contentText().string(), "12");
    // The key must be absent again, not merely hold an empty format.
    EXPECT_FALSE(Preferences::value(dateFormat).isValid());
    EXPECT_EQ(Preferences::string(PreferenceKey(TextCommand::defaultTimeFormat(), true)), "HH");

    // A provider that fails after a command remembered its format.
    transformer.setEventProvider([](const TextAction &) -> std::optional<QString> {
        throw std::runtime_error("calendar gone");
    });
    // The event action stands behind the date and time commands, so their formats have been
    // remembered when the provider throws. The preferences must be restored while the exception
    // passes through, and the caller still gets it.
    EXPECT_THROW((void)transformer.transform(plan, false, false, false), std::runtime_error);
    EXPECT_FALSE(Preferences::value(dateFormat).isValid());
    EXPECT_EQ(Preferences::string(PreferenceKey(TextCommand::defaultTimeFormat(), true)), "HH");
}

namespace {

// Counts the reminders it is asked to schedule.
class SchedulingSheet final : public GenericSectionStyleSheet {
public:
    // Returns the reminder unchanged, as if scheduling had worked, and counts the call.
    std::optional<CalendarManagerReminder> scheduledReminder(const CalendarManagerReminder &reminder,
                                                             const QString &) override {
        ++scheduled;
        return reminder;
    }
    int scheduled = 0;
};

} // namespace

TEST(TemplateTransformerTests, TypedRemindersAreScheduledOnlyWhenAsked) {
    ScratchEnvironment environment;
    const Section plan = templateWith("T", {paragraph("call the bank \\reminder(tomorrow)")});
    for (const bool schedule : {false, true}) {
        // A new sheet for each run starts the count at 0, so the run with scheduling cannot affect
        // the other.
        const auto sheet = std::make_shared<SchedulingSheet>();
        TemplateTransformer transformer(sheet);
        const Section note = transformer.transform(plan, false, false, schedule);
        // The action becomes the same text in both runs; the flag decides about scheduling alone.
        EXPECT_EQ(note.paragraphs().at(0).contentText().string(), "call the bank reminder");
        // Compares whether there was any call with the flag, without fixing how many calls one
        // reminder takes.
        EXPECT_EQ(sheet->scheduled > 0, schedule);
    }
}

TEST(TemplateTransformerTests, ProvidedTextRunsNoActions) {
    ScratchEnvironment environment;
    TemplateTransformer transformer;
    // The answer itself looks like two actions, one of them the very action being answered.
    transformer.setClipboardProvider([](const TextAction &) -> std::optional<QString> { return "\\date and \\clipboard"; });
    const Section note = transformer.transform(templateWith("T", {paragraph("Pasted: \\clipboard")}), false, false, false);
    // Provided text is inserted as it is. A second pass over it would replace "\date" and ask for
    // the clipboard again, which would return the same text once more.
    EXPECT_EQ(note.paragraphs().at(0).contentText().string(), "Pasted: \\date and \\clipboard");
}
