/*
 * Shows list items with a marker inserted in front of their words and takes that marker out again
 * on the way back. The marker is tagged with list marker metadata, and transformFromView finds it
 * by that tag, not by its characters. The item's style travels as a list or checklist attribute.
 * Body paragraphs that open with typed markup become list items, and the typed marker is deleted
 * because the next transformToView builds one from the style.
 */
#include "TextTransformation/ParagraphStyles/ListTransformer.h"

#include "Models/Paragraph.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// Whether the paragraph may open with list markup: after any white space, a
// bullet, a dash, a checkbox's bracket or a number (every white space the
// markup expression skips is white space here too). A paragraph that cannot
// is not matched, nor the expression compiled.
bool listMarkupMayOpen(const QString &string) {
    for (const QChar character : string) {
        if (character.isSpace())
            continue;
        switch (character.unicode()) {
        case u'-':
        case u'[':
        case u'*':
        case u'+':
        case u'\u2022':
            return true;
        default:
            // A digit beyond the first plane comes as a surrogate pair.
            return character.isNumber() || character.isHighSurrogate();
        }
    }
    // Empty or all white space: the expression needs a visible character after the marker, so it
    // could not match.
    return false;
}

const QString &listKey() {
    static const QString key = rawValue(ParagraphStyle::AttributeKey::list);
    return key;
}

const QString &checklistKey() {
    static const QString key = rawValue(ParagraphStyle::AttributeKey::checklist);
    return key;
}

// Tabs count a level each; so do four spaces in a row, which a tab interrupts.
quint64 indentationLevelOf(const QString &whiteSpace) {
    // Six spaces, a tab and two spaces give level 2: one for the first four spaces and one for the
    // tab, while the leftover spaces count for nothing. Other white space neither counts nor
    // breaks a row of spaces.
    quint64 level = 0;
    int spaces = 0;
    for (const QChar character : whiteSpace) {
        if (character == QLatin1Char('\t')) {
            ++level;
            spaces = 0;
        } else if (character == QLatin1Char(' ')) {
            if (++spaces == 4) {
                ++level;
                spaces = 0;
            }
        }
    }
    return std::min(level, ParagraphStyle::maximumIndentationLevel);
}

// Returns nothing only when neither attribute is present. A value that cannot be read gives
// unindented body instead, which then replaces the caller's style.
std::optional<ParagraphStyle> styleOfFirstListRun(const platform::AttributedString &text) {
    const std::optional<orvex::AttributeMatch> list = orvex::firstMatch(text, listKey());
    const std::optional<orvex::AttributeMatch> checklist = orvex::firstMatch(text, checklistKey());
    if (!list && !checklist)
        return std::nullopt;
    // The run that starts first decides; when both start at the same place, the list attribute
    // wins.
    const bool listDecides = list && (!checklist || list->range.location <= checklist->range.location);
    const orvex::AttributeMatch &run = listDecides ? *list : *checklist;
    return ParagraphStyle::withStringAttributeValue(
               orvex::StringAttribute(listDecides ? listKey() : checklistKey(), run.value))
        .value_or(ParagraphStyle::body(0));
}

} // namespace

const QString &ListTransformer::markdownPattern() {
    // Group 1 is all that gets deleted: indentation, marker and the white space after it. Group 2
    // is the indentation, 3 the checkbox, 4 its x and 5 the number with its dot. The lookahead
    // refuses an opening bracket after the marker, so "- [x" is not taken for a bullet before the
    // checkbox is complete.
    static const QString pattern = QStringLiteral(
        R"(^(([\t\s]*)(?:(\-?\s?\[(?:([xX]?)|\s?)\])|[•*+-]|(\p{N}+\.))[\s\t]+(?=[^\s\t\[]))\X+?$)");
    return pattern;
}

// Walks backwards and counts numbered items of the same level, passing over deeper items of any
// list kind. A shallower item, a bullet or checkbox at the same level, or a paragraph outside
// lists ends the count. After numbered items at levels 0, 1 and 0, the next at level 0 is number
// 3, and one at level 1 starts again at 1.
quint64 ListTransformer::itemNumber(quint64 level, std::span<const Paragraph> precedingParagraphs) {
    quint64 number = 1;
    for (auto it = precedingParagraphs.rbegin(); it != precedingParagraphs.rend(); ++it) {
        const ParagraphStyle style = it->paragraphStyle();
        if (const std::optional<ParagraphStyle::ListProperties> list = style.listProperties()) {
            if (list->listStyle == ListStyle::numbered) {
                if (list->level == level) {
                    ++number;
                    continue;
                }
                if (list->level > level)
                    continue;
                break;
            }
            if (list->level > level)
                continue;
            break;
        }
        if (const std::optional<ParagraphStyle::ChecklistProperties> checklist = style.checklistProperties()) {
            if (checklist->indentationLevel > level)
                continue;
            break;
        }
        break;
    }
    return number;
}

void ListTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                                      std::span<const Paragraph> precedingParagraphs) {
    if (!paragraphStyle.isList())
        return;
    const orvex::StringAttribute attribute = paragraphStyle.stringAttributeValue();
    text.addAttribute(attribute.key(), attribute.value(), text.wholeRange());
    const std::optional<ParagraphStyle::ChecklistProperties> checklist = paragraphStyle.checklistProperties();
    // Done before the marker goes in, so the style sheet is handed the item's words alone.
    if (checklist && checklist->isChecked)
        sectionStyleSheet()->applyCheckedListItemAttributes(text);

    Range marker;
    if (checklist) {
        marker = sectionStyleSheet()->insertCheckbox(text, checklist->isChecked);
    } else {
        const std::optional<ParagraphStyle::ListProperties> list = paragraphStyle.listProperties();
        const QString markerText =
            list->listStyle == ListStyle::numbered
                ? QString::number(itemNumber(list->level, precedingParagraphs)) + QStringLiteral(".\t")
                : sectionStyleSheet()->listMarkerSymbol() + QLatin1Char('\t');
        text.replaceCharacters(Range(0, 0), markerText);
        // The range takes in the tab, so the tab is deleted with the marker on the way back; "3."
        // and its tab make Range(0, 3).
        marker = Range(0, markerText.size());
    }

    // The marker must not carry the inline styles or metadata of the words beside it. Clearing has
    // to come before tagging, since the second loop goes through the metadata keys and would take
    // the new tag off again.
    if (marker.length > 0) {
        for (const QString &name : InlineStyles::allAttributeNames())
            text.removeAttribute(name, marker);
        for (const Key key : InlineMetadata::allKeys())
            text.removeAttribute(detail::metadataKey(key), marker);
        // The same tag value serves bullets, numbers and checkboxes, because transformFromView
        // looks only at where the tag is.
        addInlineMetadata(text, InlineMetadata::listMarker(InlineMetadata::ListMarker::dash), marker);
        // The earlier addAttribute ran before the marker existed, so the marker needs the style
        // attribute set on it separately.
        text.addAttribute(attribute.key(), attribute.value(), marker);
    }
    sectionStyleSheet()->applyListMarkerAttributes(text, marker, paragraphStyle);
    sectionStyleSheet()->updateIndentation(text, paragraphStyle);
}

void ListTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) {
    if (!text.isEmpty()) {
        if (const std::optional<ParagraphStyle> style = styleOfFirstListRun(text))
            paragraphStyle = *style;
    }

    // Markers are not content: they are rebuilt from the style.
    QList<Range> markers;
    // Ranges are collected first so that the text does not change while it is being enumerated.
    enumerateInlineMetadata(text, Key::listMarker, std::nullopt,
                            [&](Range range, const InlineMetadata &) { markers.append(range); });
    // Back to front, so that each deletion leaves the ranges still to come valid.
    for (auto it = markers.crbegin(); it != markers.crend(); ++it)
        text.deleteCharacters(*it);
    const bool markerWasDeleted = !markers.isEmpty();

    const TransformContext::BehaviorFlags flags = transformContext()->behaviorFlags();
    // A missing marker is not enough by itself. Unless text was deleted, the item keeps its list
    // style and gets its marker at the next transformToView.
    if (paragraphStyle.isList() && !markerWasDeleted && flags.textWasDeleted) {
        // The user deleted the marker: the item becomes body text.
        text.removeAttribute(listKey(), text.wholeRange());
        text.removeAttribute(checklistKey(), text.wholeRange());
        paragraphStyle = ParagraphStyle::body(0);
    }

    // Body text at any indentation qualifies, unlike for headings. An item that lost its marker
    // just above is body by now, so its remaining words are checked for markup as well.
    if (paragraphStyle.styleCase() == ParagraphStyle::Case::body && listMarkupMayOpen(text.string()) &&
        markdownMayBeConvertedIn(text, text.wholeRange())) {
        const QString string = text.string();
        if (const std::optional<platform::TextCheckingResult> match =
                detail::markupExpression(markdownPattern()).firstMatch(string)) {
            const quint64 level = indentationLevelOf(detail::groupText(*match, 2, string).value_or(QString()));
            const Range checkbox = match->range(3);
            if (!checkbox.isNotFound() && checkbox.length > 0) {
                // Group 4 is absent for "[ ]" and empty for "[]"; both mean unchecked, hence the
                // two tests.
                const Range mark = match->range(4);
                paragraphStyle = ParagraphStyle::checklist(level, !mark.isNotFound() && mark.length > 0);
            } else {
                // Only the kind of marker is kept, not the typed number: "7. Milk" opening a list
                // is shown as item 1.
                const Range number = match->range(5);
                const bool numbered = !number.isNotFound() && number.length > 0;
                paragraphStyle = ParagraphStyle::list(numbered ? ListStyle::numbered : ListStyle::bulleted, level);
            }
            text.removeAttribute(rawValue(ParagraphStyle::AttributeKey::body), text.wholeRange());
            // Comes after every group has been read, as the ranges refer to the text before
            // deletion. A tab followed by "- [x] Milk" gives a checked item at level 1, and
            // deleting the seven characters of group 1 leaves "Milk".
            text.deleteCharacters(match->range(1));
        }
    }

    text.removeAttribute(listKey(), text.wholeRange());
    text.removeAttribute(checklistKey(), text.wholeRange());
    const std::optional<ParagraphStyle::ChecklistProperties> checklist = paragraphStyle.checklistProperties();
    // On items that are not checked, strikethrough and colour are left in place as the text's own.
    // On a checked item they are removed over the whole range, whoever set them.
    if (checklist && checklist->isChecked) {
        text.removeAttribute(platform::TextAttributeName::strikethroughStyle, text.wholeRange());
        text.removeAttribute(platform::TextAttributeName::foregroundColor, text.wholeRange());
    }
}

QList<QString> ListTransformer::markdownBlockingAttributeKeys() const {
    QList<QString> keys;
    for (const Key key : InlineMetadata::widgetKeys())
        keys.append(detail::metadataKey(key));
    return keys;
}

} // namespace ondrix
