/*
 * Writes notes as Markdown text. The list form of convert() runs the single-note form for each
 * note and puts rule lines between them; the single-note form writes the title line, numbers the
 * list items in one pass beforehand, then gives each paragraph a prefix and suffix chosen by its
 * style and its neighbours. Inline styles, metadata and links are turned into markers on a copy of
 * the paragraph's text. The blank lines placed here matter to the reading side, which takes a
 * tab-indented line outside a fence as code only after a blank one.
 */
#include "ImportExport/Markdown/MarkdownSectionConverter.h"

#include <algorithm>
#include <vector>
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Models/SectionDateTexts.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"

namespace ondrix {

namespace {

using Kind = ParagraphStyle::AttributeKey;

bool isListKind(Kind kind) { return kind == Kind::list || kind == Kind::checklist; }

// The numbering and the written tabs share this cap, so an item is counted at the same level it is
// shown at, and an outsized level cannot blow up the counts or the indentation.
quint64 boundedLevel(quint64 level) { return std::min(level, ParagraphStyle::maximumIndentationLevel); }

// The number of every numbered item, in one pass. An item continues the
// count of the nearest earlier numbered item at its level when only deeper
// list and checklist items stand between them; anything else starts again at
// 1. `counts[level]` is the last number reachable at that level (0: none),
// so a long list costs one step per item instead of a walk back per item.
std::vector<quint64> itemNumbers(const QList<Paragraph> &paragraphs) {
    std::vector<quint64> numbers(size_t(paragraphs.size()), 0);
    std::vector<quint64> counts;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const ParagraphStyle style = paragraphs.at(index).paragraphStyle();
        if (const std::optional<ParagraphStyle::ListProperties> list = style.listProperties()) {
            const size_t level = size_t(boundedLevel(list->level));
            if (list->listStyle == ListStyle::numbered) {
                // Growing fills skipped levels with 0, shrinking forgets the counts of deeper
                // levels. Numbered items at levels 0, 0, 1, 0 get 1, 2, 1, 3: the last one cuts
                // the counts back to one entry, so a later item at level 1 starts at 1 again.
                counts.resize(level + 1);
                numbers[size_t(index)] = ++counts[level];
            } else {
                // An item without a number ends the counts at its own level and deeper but leaves
                // shallower ones: at level 1 it keeps counts[0], at level 0 nothing. The minimum
                // keeps resize() from adding levels.
                counts.resize(std::min(counts.size(), level));
            }
        } else if (const std::optional<ParagraphStyle::ChecklistProperties> checklist = style.checklistProperties()) {
            counts.resize(std::min(counts.size(), size_t(boundedLevel(checklist->indentationLevel))));
        } else {
            counts.clear();
        }
    }
    return numbers;
}

QString tabs(quint64 count) { return QString(qsizetype(boundedLevel(count)), QLatin1Char('\t')); }

void addInlineMarkers(platform::MutableAttributedString &text) {
    // An empty right text differs from a missing one: tags, reminders and persons get a sign in
    // front and nothing behind.
    struct Bookends {
        QString attribute;
        QString left;
        std::optional<QString> right;
    };
    const Bookends bookends[] = {
        {rawValue(InlineStyle::bold), QStringLiteral("**"), std::nullopt},
        {rawValue(InlineStyle::italic), QStringLiteral("_"), std::nullopt},
        {rawValue(InlineStyle::underline), QStringLiteral("__"), std::nullopt},
        {rawValue(InlineStyle::fixedWidth), QStringLiteral("`"), std::nullopt},
        {rawValue(InlineStyle::strikethrough), QStringLiteral("~~"), std::nullopt},
        {rawValue(InlineStyle::superscript), QStringLiteral("<sup>"), QStringLiteral("</sup>")},
        {rawValue(InlineStyle::subscriptStyle), QStringLiteral("<sub>"), QStringLiteral("</sub>")},
        {rawValue(InlineMetadata::AttributeKey::tag), QStringLiteral("#"), QString()},
        {rawValue(InlineMetadata::AttributeKey::reminder), QStringLiteral("#"), QString()},
        {rawValue(InlineMetadata::AttributeKey::person), QStringLiteral("@"), QString()},
    };
    for (const Bookends &bookend : bookends)
        orvex::encloseRanges(text, bookend.attribute, bookend.left, bookend.right);

    const QString linkKey = rawValue(InlineMetadata::AttributeKey::link);
    // Taken from the end of the text to its start, because each replacement makes the text longer
    // and would shift the ranges still to come. A link over "site" becomes "[site](target)".
    orvex::enumerate(text, linkKey, std::nullopt, platform::AttributedString::EnumerationOption::reverse,
                     [&](const QVariant &value, platform::Range range, bool &) {
                         const std::optional<InlineMetadata> link =
                             InlineMetadata::withStringAttributeValue(orvex::StringAttribute(linkKey, value));
                         // A value that does not parse as a link, or a link without payload, is
                         // written as its plain string.
                         const QString target = link && link->linkPayload() ? *link->linkPayload() : value.toString();
                         platform::MutableAttributedString replacement(text.attributedSubstring(range));
                         replacement.append(platform::AttributedString(QStringLiteral("](") + target + QLatin1Char(')')));
                         replacement.insert(platform::AttributedString(QStringLiteral("[")), 0);
                         text.replaceCharacters(range, replacement);
                     });
}

} // namespace

MarkdownSectionConverter::~MarkdownSectionConverter() = default;

QString MarkdownSectionConverter::convert(const Section &section) {
    QString markdown;
    // A note without a title gets no header line at all, so its dates are not written either.
    if (!section.title().isEmpty()) {
        markdown += QStringLiteral("# ") + section.title();
        if (section.dayRangeInCurrentTimeZone())
            markdown += QStringLiteral(" -- ") + absoluteDateString(section);
        markdown += QStringLiteral("\n\n");
    }
    const QString bulletMarker = markdownSymbol(retrieve<ListStylePreference>());

    const QList<Paragraph> &paragraphs = section.paragraphs();
    const std::vector<quint64> numbers = itemNumbers(paragraphs);
    const QString newline = QStringLiteral("\n");
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const Paragraph &paragraph = paragraphs.at(index);
        platform::MutableAttributedString text(paragraph.contentText());
        // Takes off at most one trailing blank character, so a line end held in the paragraph is
        // not doubled by the newline added below.
        if (!text.isEmpty() && text.string().back().isSpace())
            text.deleteCharacters(platform::Range(text.length() - 1, 1));

        const ParagraphStyle style = paragraph.paragraphStyle();
        const std::optional<Kind> previous =
            index > 0 ? std::optional<Kind>(paragraphs.at(index - 1).paragraphStyle().attributeKey()) : std::nullopt;
        const std::optional<Kind> next = index + 1 < paragraphs.size()
                                             ? std::optional<Kind>(paragraphs.at(index + 1).paragraphStyle().attributeKey())
                                             : std::nullopt;
        // A blank line closes a run of list and checklist items only when another kind of
        // paragraph follows; items within the run stay on adjacent lines.
        const QString listSuffix = next && !isListKind(*next) ? newline : QString();

        QString prefix;
        QString suffix;
        switch (style.styleCase()) {
        case ParagraphStyle::Case::body:
            // One quote marker stands for any indentation; the depth is not written.
            if (style.indentationLevel().value_or(0) > 0)
                prefix = QStringLiteral("> ");
            suffix = newline;
            break;
        case ParagraphStyle::Case::heading:
            // The marker repeats "#" by the level's raw value; a missing level counts as heading1.
            prefix = newline + QString(qsizetype(rawValue(style.headingLevel().value_or(HeadingLevel::heading1))),
                                       QLatin1Char('#')) +
                     QLatin1Char(' ');
            suffix = newline;
            break;
        case ParagraphStyle::Case::list: {
            const ParagraphStyle::ListProperties list = *style.listProperties();
            prefix = tabs(list.level) +
                     (list.listStyle == ListStyle::numbered ? QString::number(numbers[size_t(index)]) + QLatin1Char('.')
                                                            : bulletMarker) +
                     QLatin1Char(' ');
            suffix = listSuffix;
            break;
        }
        case ParagraphStyle::Case::checklist: {
            const ParagraphStyle::ChecklistProperties checklist = *style.checklistProperties();
            prefix = tabs(checklist.indentationLevel) +
                     (checklist.isChecked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] "));
            suffix = listSuffix;
            break;
        }
        case ParagraphStyle::Case::preformatted:
            if (previous && isListKind(*previous))
                prefix = newline;
            prefix += QLatin1Char('\t');
            // Neighbouring code paragraphs stay on adjacent lines, and the blank line comes after
            // the last of them. Reading allows this, since one blank line before the first tab
            // line covers the whole run.
            if (next && *next != Kind::preformatted)
                suffix = newline;
            break;
        }

        addInlineMarkers(text);
        markdown += prefix + text.string() + suffix + newline;
    }
    return markdown;
}

QString MarkdownSectionConverter::convert(const QList<Section> &sections) {
    QString markdown;
    for (qsizetype index = 0; index < sections.size(); ++index) {
        // The first note's text becomes the whole text: a note of many
        // megabytes is not copied twice more to be joined.
        QString note = convert(sections.at(index));
        // True for the first note alone: from then on the text holds at least the two newlines
        // added below.
        if (markdown.isEmpty())
            markdown = std::move(note);
        else
            markdown += note;
        markdown += QStringLiteral("\n\n");
        if (index + 1 < sections.size())
            markdown += QStringLiteral("\n\n---\n\n");
    }
    return markdown;
}

} // namespace ondrix
