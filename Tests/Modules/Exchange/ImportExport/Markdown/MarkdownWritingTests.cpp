/*
 * Builds notes from short paragraph lists, runs them through MarkdownSectionConverter and compares
 * the output character by character, tabs and empty lines included. Most cases go through
 * styled(), noteOf() and markdown(), whose note has an empty title, so no title line appears in
 * the expected text. Every test uses the fixture, because the bullet marker depends on a stored
 * preference. Item numbers are checked twice, by fixed strings and against a slow backward walk
 * over random lists. Title lines and joined notes have a test of their own, run with a pinned
 * time, zone and locale.
 */
#include <random>
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Platform/Values/AttributedString.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Models/SectionDateTexts.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// With the style left out the paragraph is plain body text, so only the paragraphs a row is about
// need to name a style.
Paragraph styled(const QString &text, const ParagraphStyle &style = ParagraphStyle()) {
    return Paragraph::withText(platform::AttributedString(text), style);
}

Section noteOf(const QList<Paragraph> &paragraphs, const QString &title = QString()) {
    Section section;
    section.setTitle(title);
    section.setParagraphs(paragraphs);
    return section;
}

// A new converter is built for each call, so no numbering or list state can leak from one row into
// the next.
QString markdown(const QList<Paragraph> &paragraphs) { return MarkdownSectionConverter().convert(noteOf(paragraphs)); }

const ParagraphStyle body = ParagraphStyle();
const ParagraphStyle code = ParagraphStyle::preformatted(PreformattedContentType::text, 0);
// The level counts from 0 and comes out as that many tabs before the marker: bullet(2) gives
// "\t\t- ".
ParagraphStyle bullet(quint64 level = 0) { return ParagraphStyle::list(ListStyle::bulleted, level); }
ParagraphStyle number(quint64 level = 0) { return ParagraphStyle::list(ListStyle::numbered, level); }
ParagraphStyle todo(quint64 level = 0, bool checked = false) { return ParagraphStyle::checklist(level, checked); }

class MarkdownWritingTests : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so a preference saved in one test
    // goes with its own ScratchDefaults. A plain TEST would run without it.
    librarytests::ScratchDefaults defaults;   // the list-style preference starts unset: "-"
};

} // namespace

TEST_F(MarkdownWritingTests, LinePrefixesSuffixesAndNumbering) {
    struct Row {
        const char *name;
        QList<Paragraph> paragraphs;
        QString expected;
    };
    // The expected strings add up from small pieces. Body text writes itself and two newlines; a
    // heading has one newline before it and two after, so two headings in a row are three newlines
    // apart. An item ends in a single newline, and the extra one that closes a run appears only
    // when something other than an item follows. The same holds for code: no empty line comes
    // after it at the end of a note.
    const std::vector<Row> rows = {
        {"empty note", {}, ""},
        {"body lines are followed by an empty line", {styled("a"), styled("b")}, "a\n\nb\n\n"},
        {"a quote is marked once whatever its level", {styled("q", ParagraphStyle::body(3))}, "> q\n\n"},
        {"headings stand between empty lines",
         {styled("H", ParagraphStyle::heading(HeadingLevel::heading1)), styled("h", ParagraphStyle::heading(HeadingLevel::heading6))},
         "\n# H\n\n\n###### h\n\n"},
        {"a run of items of any kind ends in an empty line before body text",
         {styled("a", bullet()), styled("b", todo(1)), styled("c", todo(0, true)), styled("d")},
         "- a\n\t- [ ] b\n- [x] c\n\nd\n\n"},
        {"an item at the end gets no empty line", {styled("a", bullet(2))}, "\t\t- a\n"},
        {"three numbered items around a deeper bulleted one",
         {styled("a", number()), styled("b", number()), styled("x", bullet(1)), styled("c", number())},
         "1. a\n2. b\n\t- x\n3. c\n"},
        {"a bulleted item at the same level restarts the count",
         {styled("a", number()), styled("x", bullet()), styled("b", number())}, "1. a\n- x\n1. b\n"},
        {"a shallower numbered item restarts the deeper count",
         {styled("a", number(1)), styled("b", number()), styled("c", number(1))}, "\t1. a\n1. b\n\t1. c\n"},
        {"a deeper numbered item does not interrupt",
         {styled("a", number()), styled("i", number(1)), styled("j", number(1)), styled("b", number())},
         "1. a\n\t1. i\n\t2. j\n2. b\n"},
        {"body text restarts the count", {styled("a", number()), styled("t"), styled("b", number())}, "1. a\n\nt\n\n1. b\n"},
        // The item ends its run with an empty line and the code adds one of
        // its own, so two empty lines stand between them.
        {"code after an item is set apart twice; code blocks are one block",
         {styled("a", bullet()), styled("x", code), styled("y", code), styled("b")}, "- a\n\n\n\tx\n\ty\n\nb\n\n"},
        {"code after body text is not set apart", {styled("a"), styled("x", code)}, "a\n\n\tx\n"},
        {"one trailing blank goes, and only one", {styled("a  "), styled("b\n")}, "a \n\nb\n\n"},
        {"markdown characters pass through unescaped", {styled("*a* _b_ [c](d) # e")}, "*a* _b_ [c](d) # e\n\n"},
    };
    for (const Row &row : rows) {
        // Adds the row's name to a failure message. The check is an EXPECT, so the remaining rows
        // still run.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(markdown(row.paragraphs), row.expected);
    }
}

TEST_F(MarkdownWritingTests, BulletMarkerFollowsThePreferenceButChecklistsAlwaysUseADash) {
    // markdown() builds its converter after the save, so each call starts with the preference
    // already in place. The checklist item keeps its dash even while plain bullets use a star.
    save(ListStylePreference::bullet);
    EXPECT_EQ(markdown({styled("a", bullet()), styled("b", todo())}), "* a\n- [ ] b\n");
    save(ListStylePreference::dash);
    EXPECT_EQ(markdown({styled("a", bullet())}), "- a\n");
}

TEST_F(MarkdownWritingTests, InlineMarkersInTheirOrder) {
    platform::MutableAttributedString text(QStringLiteral("bold it under code strike up down tag al link"));
    // Ranges are a start and a length counted in UTF-16 units of the text above. Changing a word
    // there shifts the start of every later mark.
    const auto mark = [&](const QString &key, const QVariant &value, qsizetype location, qsizetype length) {
        text.addAttribute(key, value, platform::Range(location, length));
    };
    mark(rawValue(InlineStyle::bold), true, 0, 4);
    // Italic covers 0 to 6 and bold only 0 to 3. The expected "_**bold** it_" shows the longer
    // style opening first and staying open past the end of the shorter one, instead of closing and
    // opening again.
    mark(rawValue(InlineStyle::italic), true, 0, 7);   // overlaps the bold run
    mark(rawValue(InlineStyle::underline), true, 8, 5);
    mark(rawValue(InlineStyle::fixedWidth), true, 14, 4);
    mark(rawValue(InlineStyle::strikethrough), true, 19, 6);
    mark(rawValue(InlineStyle::superscript), true, 26, 2);
    mark(rawValue(InlineStyle::subscriptStyle), true, 29, 4);
    // The identifiers T1 and P1 leave no trace in the output; only the names appear, with # or @
    // in front.
    const orvex::StringAttribute tag = InlineMetadata::tag(QStringLiteral("tag"), std::nullopt, QStringLiteral("T1")).stringAttributeValue();
    mark(tag.key(), tag.value(), 34, 3);
    const orvex::StringAttribute person = InlineMetadata::person(QStringLiteral("al"), QStringLiteral("P1"), std::nullopt).stringAttributeValue();
    mark(person.key(), person.value(), 38, 2);
    const orvex::StringAttribute link = InlineMetadata::link(QStringLiteral("https://x.test/a?b=1")).stringAttributeValue();
    mark(link.key(), link.value(), 41, 4);

    EXPECT_EQ(markdown({Paragraph::withText(text, body)}),
              "_**bold** it_ __under__ `code` ~~strike~~ <sup>up</sup> <sub>down</sub> #tag @al "
              "[link](https://x.test/a?b=1)\n\n");
}

TEST_F(MarkdownWritingTests, NumbersAgreeWithAWalkBackOverEveryEarlierItem) {
    // The walk each item's number is defined by, item by item.
    const auto walkedNumber = [](const QList<Paragraph> &paragraphs, qsizetype index) {
        // The list properties are read unchecked, so the index must belong to a list item. The
        // caller makes sure of it by passing only indexes taken from numbered lines.
        const quint64 level = paragraphs.at(index).paragraphStyle().listProperties()->level;
        quint64 result = 1;
        for (qsizetype before = index - 1; before >= 0; --before) {
            const ParagraphStyle style = paragraphs.at(before).paragraphStyle();
            if (const auto list = style.listProperties()) {
                // Numbered items at the same level count, deeper ones are stepped over, and
                // anything else at this level or above ends the walk. For levels 0, 1, 1, 0, all
                // numbered, the last item skips two and counts one, giving 2. The third counts the
                // second and stops at the first, also giving 2.
                if (list->listStyle == ListStyle::numbered && list->level == level)
                    ++result;
                else if (list->level <= level)
                    break;
            } else if (const auto checklist = style.checklistProperties()) {
                if (checklist->indentationLevel <= level)
                    break;
            } else {
                break;
            }
        }
        return result;
    };
    // The fixed seed repeats the same lists on every run. Plain remainders keep them equal across
    // standard libraries too, which the library's distributions would not promise.
    std::mt19937 random(43);
    for (int round = 0; round < 50; ++round) {
        QList<Paragraph> paragraphs;
        for (int index = 0; index < 60; ++index) {
            const quint64 level = random() % 4;
            const unsigned kind = random() % 10;
            // Of ten kinds, six give numbered items, two bulleted, one a checklist item and one
            // body text, so numbered runs are long yet often interrupted.
            const ParagraphStyle style = kind < 6 ? number(level) : kind < 8 ? bullet(level) : kind < 9 ? todo(level) : body;
            // The text holds the paragraph's own index, which lets an output line be traced back
            // to its source.
            paragraphs.append(styled(QStringLiteral("p%1").arg(index), style));
        }
        const QStringList lines = markdown(paragraphs).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString item = line.trimmed();   // without the tabs of its level
            // Only numbered lines contain ". p". In "12. p37" the dot is at 2, so the text before
            // it is the number 12 and the text from position 5 is the index 37. Bullets, checklist
            // items, body text and empty lines are skipped.
            const qsizetype dot = item.indexOf(QStringLiteral(". p"));
            if (dot < 0)
                continue;
            const qsizetype index = item.mid(dot + 3).toInt();
            EXPECT_EQ(item.left(dot).toULongLong(), walkedNumber(paragraphs, index))
                << "round " << round << ": " << line.toStdString();
        }
    }
}

TEST_F(MarkdownWritingTests, TitleLineAndSeveralNotes) {
    const datestest::PinnedWorld world(datestest::utc(2026, 12, 1, 9), "Europe/Berlin", "en_US");
    MarkdownSectionConverter converter;

    Section dated = noteOf({}, QStringLiteral("Trip"));
    dated.setDayRange(orvex::DayRange::withDay(orvex::Day(2026, 12, 15)));
    // The date part is taken from absoluteDateString itself, so this fixes the heading, the " -- "
    // between title and date and the line's ending, but not the date format.
    EXPECT_EQ(converter.convert(dated), QStringLiteral("# Trip -- ") + absoluteDateString(dated) + QStringLiteral("\n\n"));

    Section untitled = noteOf({styled("a")});
    untitled.setDayRange(orvex::DayRange::withDay(orvex::Day(2026, 12, 15)));
    // A date without a title produces no heading line at all.
    EXPECT_EQ(converter.convert(untitled), "a\n\n");

    const Section one = noteOf({styled("1")}, QStringLiteral("One"));
    const Section two = noteOf({styled("2")});
    // In the list form each note is followed by two more newlines, and notes are joined by
    // "\n\n---\n\n". The six newlines after "1" are thus two from the body text, two after the
    // note and two before the rule.
    EXPECT_EQ(converter.convert(QList<Section>{one, two}), "# One\n\n1\n\n\n\n\n\n---\n\n2\n\n\n\n");
    EXPECT_EQ(converter.convert(QList<Section>{}), "");
    // data() gives the list form as UTF-8, so even a single note has the two extra newlines that
    // converting one Section leaves out.
    EXPECT_EQ(QString::fromUtf8(converter.data(QList<Section>{one})), "# One\n\n1\n\n\n\n");
}
