/*
 * Feeds Markdown text to the section converter and compares the resulting notes with short
 * expected descriptions. The tests go from single lines to leading headings, then to dates in
 * headings, splitting at rules and finally a full write and read. Most are tables of named rows,
 * with the row name added to the failure trace. No files are involved; only the header date test
 * depends on surroundings, and it pins clock, zone and locale for each row.
 */
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "Models/Section.h"
#include "Models/SectionType.h"
#include "Modules/Exchange/ImportExport/Markdown/MarkdownTestSupport.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Dates/Time.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using markdowntests::described;

namespace {

class MarkdownReadingTests : public ::testing::Test {
protected:
    librarytests::ScratchDefaults defaults;
};

// Uses a new converter with default settings and looks at paragraphs only; a heading taken as the
// title wouldn't appear in the result.
QStringList read(const QString &markdown) { return described(MarkdownSectionConverter().convert(markdown)); }

} // namespace

TEST_F(MarkdownReadingTests, LinePassBlankLinesFencesAndIndentedCode) {
    struct Row {
        const char *name;
        QString markdown;
        QStringList expected;
    };
    // A tab line counts as code after a blank line or after another such line: in the second row y
    // follows x directly and is still code. Inside a fence blank lines are dropped, but leading
    // spaces stay, so "  y" keeps both.
    const std::vector<Row> rows = {
        {"blank lines, blank-only lines and = underlines make no paragraphs", "a\n\n   \n===\nb", {"body:a", "body:b"}},
        {"a tab line after a blank line is code without its tab", "a\n\n\tx\n\ty\nb", {"body:a", "code:x", "code:y", "body:b"}},
        {"a tab line right after text is not code and keeps its tab", "a\n\tx", {"body:a", "body:\tx"}},
        {"fenced lines are code; fences and their language go", "a\n```swift\nlet x\n\n  y\n```\nb",
         {"body:a", "code:let x", "code:  y", "body:b"}},
        {"an unclosed fence runs to the end", "```\nx\ny", {"code:x", "code:y"}},
        {"CRLF line ends", "a\r\n\r\n\tx\r\nb", {"body:a", "code:x", "body:b"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read(row.markdown), row.expected);
    }
}

TEST_F(MarkdownReadingTests, TitleFromALeadingLevelOneHeading) {
    struct Row {
        const char *name;
        bool allowed;
        QString markdown;
        QString title;
        QStringList paragraphs;
    };
    // The heading must be level 1, come first and be allowed as the title; each of the last three
    // rows breaks one of these. Then it stays a paragraph and the note has the default title.
    const std::vector<Row> rows = {
        {"a level-1 heading without dates is the whole title", true, "# My note\nbody", "My note", {"body:body"}},
        {"a level-2 heading stays", true, "## Sub\nbody", Section::defaultTitle(), {"h2:Sub", "body:body"}},
        {"a heading after other text stays", true, "x\n# H", Section::defaultTitle(), {"body:x", "h1:H"}},
        {"not allowed: the heading stays", false, "# H\nbody", Section::defaultTitle(), {"h1:H", "body:body"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MarkdownSectionConverter converter;
        converter.allowedToUseFirstHeadingAsTitle = row.allowed;
        // A heading used as the title must vanish from the paragraphs, or it would appear twice;
        // the first row shows this.
        const Section note = converter.convert(row.markdown);
        EXPECT_EQ(note.title(), row.title);
        EXPECT_EQ(described(note), row.paragraphs);
        EXPECT_EQ(note.type(), SectionType::regular);
        // No header here carries dates, so taking the title alone must not give the note a day.
        EXPECT_FALSE(note.startDate().has_value());
    }
}

TEST_F(MarkdownReadingTests, HeaderDatesInThePinnedLocale) {
    using orvex::Day;
    struct Row {
        const char *name;
        const char *locale;
        QString header;
        QString title;
        std::optional<orvex::DayRange> days;
        std::optional<std::pair<orvex::Time, orvex::Time>> times;
        QString logged;   // the expression named in the warning, if any
    };
    const Day fifth(2026, 12, 5);
    // When the dates are understood, the title ends before the dashes and keeps the space there:
    // "Work ". When they aren't, the whole heading becomes the title and a warning names the
    // expression that failed. A first day may leave out month and year: "3 - 05.12.2026" runs from
    // 3 to 5 December 2026.
    const std::vector<Row> rows = {
        {"one day with times", "en_US", "# Work -- Dec 5, 2026, 3:00 PM - 4:30 PM", "Work ", orvex::DayRange(fifth),
         std::pair{orvex::Time(15, 0), orvex::Time(16, 30)}, ""},
        {"times with the narrow and thin no-break spaces of the locale's own form", "en_US",
         QStringLiteral("# Work -- Dec\u00A05, 2026, 3:00\u202FPM - 4:30\u2009PM"), "Work ", orvex::DayRange(fifth),
         std::pair{orvex::Time(15, 0), orvex::Time(16, 30)}, ""},
        {"an end time before the start", "en_US", "# Work -- Dec 5, 2026, 4:00 PM - 3:00 PM",
         "Work -- Dec 5, 2026, 4:00 PM - 3:00 PM", std::nullopt, std::nullopt, "singleDayWithTimes"},
        {"a comma date cuts the all-day form short", "en_US", "# Day -- Dec 5, 2026", "Day -- Dec 5, 2026", std::nullopt,
         std::nullopt, "singleDayAllDayRegex"},
        {"one day", "de_DE", "# Tag -- 05.12.2026", "Tag ", orvex::DayRange(fifth), std::nullopt, ""},
        {"several days", "de_DE", "# Reise -- 01.12.2026 - 05.12.2026", "Reise ", orvex::DayRange(Day(2026, 12, 1), fifth),
         std::nullopt, ""},
        {"several days of one month", "de_DE", "# Reise -- 3 - 05.12.2026", "Reise ", orvex::DayRange(Day(2026, 12, 3), fifth),
         std::nullopt, ""},
        {"with times", "de_DE", "# Termin -- 05.12.2026, 09:15 - 10:00", "Termin ", orvex::DayRange(fifth),
         std::pair{orvex::Time(9, 15), orvex::Time(10, 0)}, ""},
        {"a first day after the last", "de_DE", "# Reise -- 06.12.2026 - 05.12.2026", "Reise -- 06.12.2026 - 05.12.2026",
         std::nullopt, std::nullopt, "multiDayAllDayRegex"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Made before the conversion and kept to the end of the row, because the locale decides
        // which date forms are understood and the times are read back in the current zone.
        const datestest::PinnedWorld world(datestest::utc(2026, 12, 1, 9), "Europe/Berlin", row.locale);
        // A new capture for each row keeps a warning from an earlier row out of this row's check.
        librarytests::LogCapture log;
        const Section note = MarkdownSectionConverter().convert(row.header + QStringLiteral("\nbody"));
        EXPECT_EQ(note.title(), row.title);
        // The heading line leaves the body even when its dates are rejected; nothing of it may
        // remain as a paragraph.
        EXPECT_EQ(described(note), QStringList{"body:body"});
        EXPECT_EQ(note.dayRange(), row.days);
        if (row.times) {
            const platform::TimeZone zone = platform::TimeZone::current();
            // Fatal, because both optionals are dereferenced below. It ends the whole test, so
            // later rows don't run.
            ASSERT_TRUE(note.startDate() && note.endDate());
            EXPECT_EQ(orvex::Time::forDate(*note.startDate(), zone), row.times->first);
            EXPECT_EQ(orvex::Time::forDate(*note.endDate(), zone), row.times->second);
        }
        // The message is matched word for word, so rewording the log text means changing it here
        // as well. mid(2) drops the "# " in front, as the warning quotes the heading without its
        // mark.
        if (row.logged.isEmpty())
            EXPECT_FALSE(log.text().contains(QStringLiteral("Failed to parse"))) << log.text().toStdString();
        else
            EXPECT_TRUE(log.text().contains(QStringLiteral("Failed to parse the ") + row.logged +
                                            QStringLiteral(" dates form markdown header ") + row.header.mid(2)))
                << log.text().toStdString();
    }
}

TEST_F(MarkdownReadingTests, NotesSplitAtRuleLines) {
    struct Row {
        const char *name;
        QString markdown;
        QList<QStringList> notes;
        QStringList titles;
    };
    const QString untitled = Section::defaultTitle();
    // Three or more dashes split, even directly under text, where common Markdown would see an
    // underlined heading. Two rules in a row leave an empty note between them, yet a rule at the
    // end adds none, and neither does a heading with nothing after it.
    const std::vector<Row> rows = {
        {"two notes", "A\n\n---\n\nB", {{"body:A"}, {"body:B"}}, {untitled, untitled}},
        {"two rules give a note without paragraphs", "A\n---\n-----\nB", {{"body:A"}, {}, {"body:B"}},
         {untitled, untitled, untitled}},
        {"a trailing rule adds no note", "A\n---\n", {{"body:A"}}, {untitled}},
        {"only a heading gives no note", "# Alone", {}, {}},
        // The rule stays in the note, as the rule widget reading makes of it.
        {"a rule inside a fenced block splits nothing", "A\n```\n---\n```\nB", {{"body:A", "code: ", "body:B"}}, {untitled}},
        {"each part takes its own leading heading", "# One\na\n---\n# Two\nb\n---\nc", {{"body:a"}, {"body:b"}, {"body:c"}},
         {"One", "Two", untitled}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<Section> notes = MarkdownSectionConverter().sections(row.markdown);
        QList<QStringList> paragraphs;
        QStringList titles;
        for (const Section &note : notes) {
            paragraphs.append(described(note));
            titles.append(note.title());
        }
        // Compares the lists whole, so a missing or extra note fails as well as a wrong paragraph.
        // The empty inner list stands for a note without paragraphs.
        EXPECT_EQ(paragraphs, row.notes);
        EXPECT_EQ(titles, row.titles);
    }
}

TEST_F(MarkdownReadingTests, WrittenNotesReadBack) {
    Section note;
    note.setTitle(QStringLiteral("Plan"));
    const auto styled = [](const char *text, const ParagraphStyle &style) {
        return Paragraph::withText(platform::AttributedString(QString::fromUtf8(text)), style);
    };
    // Puts unlike styles next to each other on purpose: a nested bullet follows a numbered item, a
    // checklist follows the bullet, and plain text follows code. Each must end where the next
    // begins.
    note.setParagraphs({styled("Intro", ParagraphStyle()),
                        styled("Steps", ParagraphStyle::heading(HeadingLevel::heading2)),
                        styled("one", ParagraphStyle::list(ListStyle::numbered, 0)),
                        styled("two", ParagraphStyle::list(ListStyle::numbered, 0)),
                        styled("inner", ParagraphStyle::list(ListStyle::bulleted, 1)),
                        styled("open", ParagraphStyle::checklist(0, false)),
                        styled("done", ParagraphStyle::checklist(0, true)),
                        styled("let x = 1", ParagraphStyle::preformatted(PreformattedContentType::text, 0)),
                        styled("End", ParagraphStyle())});
    MarkdownSectionConverter converter;
    // Writing the same note twice also tests the rule between notes: it must split the text again
    // at the right place. The title returns only because a leading heading may serve as the title
    // by default.
    const QList<Section> back = converter.sections(converter.convert(QList<Section>{note, note}));
    ASSERT_EQ(back.size(), 2);
    for (const Section &each : back) {
        EXPECT_EQ(each.title(), "Plan");
        // List numbers, check marks and fences must turn back into styles; none of them may stay
        // behind in the text.
        EXPECT_EQ(described(each), (QStringList{"body:Intro", "h2:Steps", "number0:one", "number0:two", "bullet1:inner",
                                                "todo0:open", "done0:done", "code:let x = 1", "body:End"}));
    }
}
