/*
 * Reads Markdown text back into notes. sections() goes through readSections(), which cuts the text
 * at rule lines; each part then passes through read(), directly or by way of convert():
 * preprocess() drops blank and fence lines and marks code, the section transformer builds the
 * paragraphs, and postProcess() takes a leading level-1 heading as title and dates. Fences are
 * tracked twice, in the cutting and in preprocess(), and both use startsWithFence() so that they
 * agree on what is code.
 */
#include <vector>
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Models/SectionType.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Dates/Time.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Core/Locale.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/StringUtilities.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

namespace {

// The date forms of a "# title -- date" header, tried in this order. Each is
// made once, on first use, and only read afterwards.
struct HeaderDateExpressions {
    // "Standup -- 5 Jan 2024, 9:00 - 9:30" gives group 1 "5 Jan 2024", group 3 "9:00" and group 5
    // "9:30". This form needs the comma before the times.
    platform::RegularExpression singleDayWithTimes;
    // "Trip -- 5 - 7 Jan 2024" gives group 1 "5" and group 3 "7 Jan 2024". It must come before the
    // next form, which matches this header too and would have to read "5" as a whole date.
    platform::RegularExpression multiDaySameMonth;
    // "Trip -- 30 Jan 2024 - 2 Feb 2024" gives group 1 "30 Jan 2024" and group 3 "2 Feb 2024".
    platform::RegularExpression multiDayAllDayRegex;
    // Matches any double dash with blanks around it, even in "Plan -- draft", where "draft" is
    // then tried as a date. It also matches headers of the forms above, so it has to stay last.
    platform::RegularExpression singleDayAllDayRegex;
};

const HeaderDateExpressions &headerDateExpressions() {
    using Option = platform::RegularExpression::Option;
    const platform::RegularExpression::Options options = Option::caseInsensitive | Option::allowCommentsAndWhitespace;
    static const HeaderDateExpressions expressions{
        platform::RegularExpression(QStringLiteral(R"(\s--\s(.*),\s((.*).?(\s-\s)(.*)))"), options),
        platform::RegularExpression(QStringLiteral(R"(\s--\s([\d^,]*)(\s-\s)([^,]*))"), options),
        platform::RegularExpression(QStringLiteral(R"(\s--\s([^,]*)(\s-\s)([^,]*))"), options),
        platform::RegularExpression(QStringLiteral(R"(\s--\s([^,]*))"), options),
    };
    return expressions;
}

/// Reads a time whatever blank stands between its parts: the locale's short
/// time form may use a narrow or thin no-break space ("3:00\u202FPM") where a
/// header typed or written elsewhere has a plain one, and the other way round.
QString withPlainSpaces(QString text) {
    for (QChar &character : text)
        if (character == QChar(0x202F) || character == QChar(0x2009) || character == QChar(0x00A0))
            character = QLatin1Char(' ');
    return text;
}

bool isBlankCharacter(QChar character) { return character.isSpace() || character == QLatin1Char('='); }

// An empty line counts as blank, and so does one made of "=" and spaces, which removes the
// underline of an underlined heading.
bool isBlankLine(const QString &text, qsizetype start, qsizetype end) {
    for (qsizetype index = start; index < end; ++index)
        if (!isBlankCharacter(text.at(index)))
            return false;
    return true;
}

// The fence must open the line: a language name may follow the three backticks, but an indented
// fence does not count.
bool startsWithFence(const QString &text, qsizetype start, qsizetype end) {
    return end - start >= 3 && QStringView(text).sliced(start, 3) == QLatin1String("```");
}

QString groupText(const QString &text, const platform::TextCheckingResult &match, qsizetype group) {
    const platform::Range range = match.range(group);
    if (range.location < 0 || range.location > text.size())
        return {};
    return text.mid(range.location, range.length);
}

/// Reads a header's date part into the note; false when the matching form's
/// dates cannot be read.
bool readHeaderDates(Section &section, const QString &header) {
    // The forms are tried in order and the first that matches decides alone: when its dates do not
    // parse, the later forms are not tried. Each branch checks its values before it sets any, so a
    // false result leaves the note unchanged.
    const HeaderDateExpressions &expressions = headerDateExpressions();
    const platform::TimeZone zone = platform::TimeZone::current();
    platform::DateFormatter dayFormatter =
        orvex::Day::dateFormatter(std::nullopt, zone, orvex::Day::currentCalendarIdentifier(), platform::Locale::current());
    platform::DateFormatter timeFormatter = dayFormatter;
    dayFormatter.setDateStyle(platform::DateFormatter::Style::mediumStyle);
    dayFormatter.setTimeStyle(platform::DateFormatter::Style::noStyle);
    timeFormatter.setDateStyle(platform::DateFormatter::Style::noStyle);
    timeFormatter.setTimeStyle(platform::DateFormatter::Style::shortStyle);
    // Must follow the style calls, since the styles determine the pattern read back here. Pattern
    // and input both get plain spaces, so they match whichever blank either had.
    dayFormatter.setDateFormat(withPlainSpaces(dayFormatter.dateFormat()));
    timeFormatter.setDateFormat(withPlainSpaces(timeFormatter.dateFormat()));
    const auto day = [&](const QString &text) -> std::optional<orvex::Day> {
        if (const std::optional<platform::Date> date = dayFormatter.date(withPlainSpaces(text)))
            return orvex::Day::forDate(*date, zone);
        return std::nullopt;
    };
    const auto time = [&](const QString &text) -> std::optional<orvex::Time> {
        if (const std::optional<platform::Date> date = timeFormatter.date(withPlainSpaces(text)))
            return orvex::Time::forDate(*date, zone);
        return std::nullopt;
    };

    if (const auto match = expressions.singleDayWithTimes.firstMatch(header)) {
        const std::optional<orvex::Day> onDay = day(groupText(header, *match, 1));
        const std::optional<orvex::Time> start = time(groupText(header, *match, 3));
        const std::optional<orvex::Time> end = time(groupText(header, *match, 5));
        // The end must lie after the start on the same day: "9:00 - 9:00" and a span past midnight
        // such as "23:00 - 1:00" are refused.
        if (!onDay || !start || !end || !(*start < *end))
            return false;
        section.setStartDate(start->date(*onDay, zone));
        section.setEndDate(end->date(*onDay, zone));
        return true;
    }
    if (const auto match = expressions.multiDaySameMonth.firstMatch(header)) {
        bool isNumber = false;
        const int firstDayOfMonth = groupText(header, *match, 1).toInt(&isNumber);
        const std::optional<orvex::Day> last = day(groupText(header, *match, 3));
        if (!isNumber || !last)
            return false;
        // Only the last day carries month and year, so the first is counted back from it: for "5 -
        // 7 Jan 2024" that is -(7 - 5), two days before 7 January.
        const orvex::Day first = last->adding(-(last->dayInMonth(zone) - firstDayOfMonth), zone);
        if (first < *last)
            section.setDayRange(orvex::DayRange(first, *last));
        return true;
    }
    if (const auto match = expressions.multiDayAllDayRegex.firstMatch(header)) {
        const std::optional<orvex::Day> first = day(groupText(header, *match, 1));
        const std::optional<orvex::Day> last = day(groupText(header, *match, 3));
        if (!first || !last || !(*first < *last))
            return false;
        section.setDayRange(orvex::DayRange(*first, *last));
        return true;
    }
    if (const auto match = expressions.singleDayAllDayRegex.firstMatch(header)) {
        const std::optional<orvex::Day> only = day(groupText(header, *match, 1));
        if (!only)
            return false;
        section.setDayRange(orvex::DayRange::withDay(*only));
        return true;
    }
    // A header without a date part is no failure; the note just gets no dates.
    return true;
}

// Called once readHeaderDates() has failed, so one of the four forms does match and the last needs
// no test. The order must stay that of readHeaderDates(), or the warning names the wrong form.
QString failedExpressionName(const QString &header) {
    const HeaderDateExpressions &expressions = headerDateExpressions();
    if (expressions.singleDayWithTimes.firstMatch(header))
        return QStringLiteral("singleDayWithTimes");
    if (expressions.multiDaySameMonth.firstMatch(header))
        return QStringLiteral("multiDaySameMonth");
    if (expressions.multiDayAllDayRegex.firstMatch(header))
        return QStringLiteral("multiDayAllDayRegex");
    return QStringLiteral("singleDayAllDayRegex");
}

// Blanks around the hyphens are ignored: "  -----" is a rule, "--" and "- - -" are not.
bool isRuleText(const QString &text) {
    static const platform::RegularExpression rule(QStringLiteral(R"(^\-{3,}$)"));
    return rule.firstMatch(text.trimmed()).has_value();
}


} // namespace

void MarkdownSectionConverter::preprocess(platform::MutableAttributedString &string) {
    const QString text = string.string();
    const orvex::StringAttribute preformatted =
        ParagraphStyle::preformatted(PreformattedContentType::text, 0).stringAttributeValue();

    // The kept lines are found first and then copied into a new text made
    // at its final size in one pass: a long text with many dropped lines
    // costs no more than one copy, and that copy holds no room left over
    // from growing line by line (for a text of many megabytes, most of
    // another copy held while the note is read).
    std::vector<platform::Range> kept;
    std::vector<platform::Range> codeRanges;
    qsizetype keptLength = 0;
    const auto keep = [&](platform::Range range, bool code) {
        if (code) {
            // Adjoining code lines become one range in the new text: lines of 4 and 6 characters
            // give (0, 4), then (0, 10). The test needs keptLength as it was before this line, so
            // the addition has to come last.
            if (!codeRanges.empty() && codeRanges.back().location + codeRanges.back().length == keptLength)
                codeRanges.back().length += range.length;
            else
                codeRanges.push_back(platform::Range(keptLength, range.length));
        }
        kept.push_back(range);
        keptLength += range.length;
    };

    bool afterBlankLine = false;
    bool inFence = false;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !platform::isLineSeparator(text.at(lineEnd).unicode()))
            ++lineEnd;
        // The line end goes with its line, and "\r\n" counts as one end; otherwise the "\n" would
        // pass as a blank line of its own and turn a following tab line into code.
        qsizetype enclosingEnd = lineEnd;
        if (enclosingEnd < text.size()) {
            const bool crlf = text.at(enclosingEnd) == QLatin1Char('\r') && enclosingEnd + 1 < text.size() &&
                              text.at(enclosingEnd + 1) == QLatin1Char('\n');
            enclosingEnd += crlf ? 2 : 1;
        }
        const platform::Range enclosing(lineStart, enclosingEnd - lineStart);
        lineStart = enclosingEnd;

        const bool isTabLine = lineEnd > enclosing.location && text.at(enclosing.location) == QLatin1Char('\t');
        const bool isBlank = isBlankLine(text, enclosing.location, lineEnd);
        const bool isFence = startsWithFence(text, enclosing.location, lineEnd);
        // Tab lines leave the flag alone, so one blank line covers a whole run of them. In "a",
        // "", tab "x", tab "y", "b", tab "z", the lines x and y are code, while z after b is not.
        if (!isTabLine)
            afterBlankLine = isBlank;
        // Flipped before the fence line itself is dropped below. A fence that is not closed makes
        // the rest of the kept text code.
        if (isFence)
            inFence = !inFence;
        if (isBlank || isFence)
            continue;
        // Starting one character later removes the tab. Without a blank line before it the tab is
        // kept as indentation, as in a nested list item.
        if (isTabLine && afterBlankLine)
            keep(platform::Range(enclosing.location + 1, enclosing.length - 1), true);
        else
            keep(enclosing, inFence);
    }

    QString keptText;
    keptText.reserve(keptLength);
    std::vector<std::pair<qsizetype, platform::Attributes>> runs;
    for (const platform::Range &range : kept) {
        keptText.append(QStringView(text).sliced(range.location, range.length));
        // A text read from a file is one run: its attributes once per line
        // would be a dictionary per line only to be joined again.
        if (string.runCount() <= 1) {
            if (runs.empty())
                runs.emplace_back(0, string.runCount() == 1 ? string.attributes(0) : platform::Attributes());
            runs.back().first += range.length;
            continue;
        }
        for (const platform::AttributeRun &run : string.runs(range))
            runs.emplace_back(run.range.length, run.attributes);
    }
    kept = std::vector<platform::Range>();
    platform::MutableAttributedString result(platform::AttributedString::withRuns(keptText, runs));
    keptText = QString();
    for (const platform::Range &range : codeRanges)
        orvex::add(result, preformatted, range);
    string = result;
}

Section MarkdownSectionConverter::postProcess(const Section &input) {
    Section section = input;
    // Set before the early returns, so a note without a heading becomes regular too.
    section.setType(SectionType::regular);
    if (!allowedToUseFirstHeadingAsTitle || section.paragraphs().isEmpty())
        return section;
    const Paragraph first = section.paragraphs().constFirst();
    if (first.paragraphStyle().headingLevel() != HeadingLevel::heading1 ||
        first.paragraphStyle().styleCase() != ParagraphStyle::Case::heading)
        return section;

    QString header = first.contentText().string();
    // A line end left on the header would end up in the title and in the date text, as [^,]*
    // matches it too.
    while (!header.isEmpty() && platform::isLineSeparator(header.front().unicode()))
        header.remove(0, 1);
    while (!header.isEmpty() && platform::isLineSeparator(header.back().unicode()))
        header.chop(1);

    if (!readHeaderDates(section, header)) {
        const QString name = failedExpressionName(header);
        orvex::Log().warning([&] {
            return QStringLiteral("Failed to parse the ") + name + QStringLiteral(" dates form markdown header ") + header;
        });
    }
    // The title is cut at "--" only for a note with a start date; an undated "Plan -- draft" keeps
    // its whole text.
    if (section.startDate()) {
        const qsizetype dashes = header.indexOf(QStringLiteral("--"));
        section.setTitle(dashes >= 0 ? header.left(dashes) : header);
    } else {
        section.setTitle(header);
    }
    QList<Paragraph> paragraphs = section.paragraphs();
    paragraphs.removeFirst();
    section.setParagraphs(paragraphs);
    return section;
}

Section MarkdownSectionConverter::convert(const QString &string) {
    platform::MutableAttributedString text(string);
    return read(text);
}

Section MarkdownSectionConverter::read(platform::MutableAttributedString &text) {
    preprocess(text);
    auto styleSheet = std::make_shared<GenericSectionStyleSheet>();
    styleSheet->setEmptyLineHeight(40);
    SectionTransformer transformer(styleSheet);
    return postProcess(transformer.transformFromView(text, Section()));
}

QList<Section> MarkdownSectionConverter::sections(const QString &string) {
    QString shared = string;   // the same text, not a copy of it
    return readSections(shared, false);
}

QList<Section> MarkdownSectionConverter::sections(QString &&string) { return readSections(string, true); }

QList<Section> MarkdownSectionConverter::readSections(QString &string, bool taking) {
    // The rule lines are found in the text itself, before conversion: reading
    // turns such a line into a rule widget, which no longer reads "---". A
    // rule inside a fenced block is code and splits nothing.
    QList<QStringView> parts;
    // The parts are views into string, so it must not change while a part is still to be read. It
    // is emptied below only when there is a single part, whose view is not read afterwards.
    const QStringView text(string);
    bool inFence = false;
    qsizetype partStart = 0;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !platform::isLineSeparator(text.at(lineEnd).unicode()))
            ++lineEnd;
        qsizetype nextLine = lineEnd;
        if (nextLine < text.size()) {
            const bool crlf = text.at(nextLine) == QLatin1Char('\r') && nextLine + 1 < text.size() &&
                              text.at(nextLine + 1) == QLatin1Char('\n');
            nextLine += crlf ? 2 : 1;
        }
        if (startsWithFence(string, lineStart, lineEnd))
            inFence = !inFence;
        else if (!inFence && isRuleText(text.sliced(lineStart, lineEnd - lineStart).toString())) {
            // For "A\n---\nB" the first part is "A\n" and the next starts at 6, after the rule's
            // line end; the rule belongs to neither.
            parts.append(text.sliced(partStart, lineStart - partStart));
            partStart = nextLine;
        }
        lineStart = nextLine;
    }
    parts.append(text.sliced(partStart));

    QList<Section> notes;
    for (qsizetype index = 0; index < parts.size(); ++index) {
        // A file without rules is one part: read from the text itself rather
        // than from another whole copy of it.
        const bool whole = parts.size() == 1 && parts.at(index).size() == string.size();
        Section note;
        if (whole && taking) {
            platform::MutableAttributedString taken(string);
            string = QString();   // the attributed text now holds the only reference
            note = read(taken);
        } else {
            note = convert(whole ? string : parts.at(index).toString());
        }
        // The first part's header was read with the whole text; a further
        // leading level-1 heading becomes its title as well.
        if (index == 0)
            note = postProcess(note);
        // A part before a rule gives a note even when it has no paragraphs; the last part needs at
        // least one.
        if (index + 1 < parts.size() || !note.paragraphs().isEmpty())
            notes.append(note);
    }
    return notes;
}

} // namespace ondrix
