/*
 * Moves the selected paragraphs past their neighbour and changes their indentation. A move copies
 * the block with its attributes, inserts the copy on the other side and deletes the original,
 * shifting a line feed where the last paragraph has none. Indentation works on the paragraph style
 * where its level can change and otherwise on a leading tab. The ranges touched are recorded as
 * edits, and since positions shift with each replacement, the order of the steps matters.
 */
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"

namespace ondrix {

namespace {

/// The style of the paragraph starting at the location, from its first character.
std::optional<ParagraphStyle> styleAt(const platform::AttributedString &text, qsizetype location) {
    // An empty last paragraph starts at the text's length, where there is no character to read a
    // style from.
    if (location < 0 || location >= text.length())
        return std::nullopt;
    return ParagraphStyle::extractParagraphStyle(text.attributes(location));
}

} // namespace

// With "a\nb" and the caret in "b", the copy becomes "b\n", the removal leaves "a\n", the
// insertion gives "b\na\n" and cutting the final line feed gives "b\na".
void SectionTextViewEditor::moveSelectedParagraphsUp() {
    if (!m_sectionTextView)
        return;
    SectionTextViewProtocol &textView = *m_sectionTextView;
    const auto textStorage = textView.getTextStorage();
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), textView.selectedRange());
    addParagraphEdits(paragraph);
    // The first paragraph has nowhere to go, though it has been recorded as edited by now.
    if (paragraph.location == 0)
        return;
    const platform::Range previous =
        platform::paragraphRange(textStorage->string(), platform::Range(paragraph.location - 1, 0));
    addParagraphEdits(previous);
    platform::MutableAttributedString moved(textStorage->attributedSubstring(paragraph));
    // True when the block ends the text without a line feed. It needs one to stand above another
    // paragraph, and the surplus one at the end is removed afterwards.
    const bool addedNewline = paragraph.end() == textStorage->length() && !moved.string().endsWith(u'\n');
    if (addedNewline)
        moved.append(platform::AttributedString(QStringLiteral("\n")));
    // The selection serves as a bookmark for the insertion point: it is kept through the removal
    // and read back below.
    textView.setSelectedRange(platform::Range(previous.location, 0));
    maintainSelection([&] { textStorage->replaceCharacters(paragraph, QString()); });
    const platform::Range at = textView.selectedRange();
    textStorage->replaceCharacters(at, moved);
    const platform::Range placed(at.location, moved.length());
    textView.setSelectedRange(placed);
    addParagraphEdits(placed);
    // The former neighbour is now last and still has its line feed, so dropping the final
    // character restores a text that ends without one.
    if (addedNewline)
        textStorage->replaceCharacters(platform::Range(textStorage->length() - 1, 1), QString());
    refreshWithDefaultContext();
}

// With "a\nb" and the caret in "a", "a\n" is turned into "\na" and inserted at the end, giving
// "a\nb\na". Deleting the first paragraph then leaves "b\na".
void SectionTextViewEditor::moveSelectedParagraphsDown() {
    if (!m_sectionTextView)
        return;
    SectionTextViewProtocol &textView = *m_sectionTextView;
    const auto textStorage = textView.getTextStorage();
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), textView.selectedRange());
    addParagraphEdits(paragraph);
    // Nothing follows the block, so there is no paragraph to trade places with.
    if (paragraph.end() >= textStorage->length())
        return;
    const platform::Range next = platform::paragraphRange(textStorage->string(), platform::Range(paragraph.end(), 0));
    const bool nextEndsWithNewline = textStorage->string().at(next.end() - 1) == u'\n';
    addParagraphEdits(next);
    platform::MutableAttributedString moved(textStorage->attributedSubstring(paragraph));
    // The block is sure to end in a line feed here, since text follows it. That line feed moves to
    // the front, where it closes the paragraph that used to be last.
    if (!nextEndsWithNewline) {
        platform::MutableAttributedString shifted(QStringLiteral("\n"));
        shifted.append(moved.attributedSubstring(platform::Range(0, moved.length() - 1)));
        moved = shifted;
    }
    // Inserting below before deleting above keeps the block's original range valid for the
    // deletion at the end.
    textStorage->replaceCharacters(platform::Range(next.end(), 0), moved);
    // In the second case the selection starts one character later and is one shorter, which leaves
    // the leading line feed out.
    const platform::Range selected = nextEndsWithNewline ? platform::Range(next.end(), moved.length())
                                                         : platform::Range(next.end() + 1, moved.length() - 1);
    textView.setSelectedRange(selected);
    addParagraphEdits(selected);
    // Removing text above the selection would leave it pointing too far down, so the deletion runs
    // while the selection is maintained.
    maintainSelection([&] { deleteParagraphs(paragraph); });
}

// One paragraph that can move left is enough. The typing attributes are consulted when no
// paragraph in reach yielded a style, as in an empty text.
bool SectionTextViewEditor::canDecreaseIndentationOfSelection() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const auto within = orvex::selectionIntersection(textView.selectedRange(), textStorage->wholeRange());
    if (!within)
        return false;
    const QString string = textStorage->string();
    bool styled = false;
    for (const platform::ParagraphRange &paragraph : platform::paragraphRanges(string, platform::paragraphRange(string, *within))) {
        const auto style = styleAt(*textStorage, paragraph.range.location);
        if (!style)
            continue;
        styled = true;
        // Indexing the string is in bounds because a style was found, which means a character
        // exists at this location.
        if (style->indentationLevel().value_or(0) > 0 || string.at(paragraph.range.location) == u'\t')
            return true;
    }
    if (!styled) {
        const auto typed = paragraphStyleInTypingAttributes(std::nullopt);
        return typed && typed->indentationLevel().value_or(0) > 0;
    }
    return false;
}

void SectionTextViewEditor::changeIndentationOfSelection(bool increase) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    if (textView.selectedRange().isNotFound())
        return;
    addParagraphEdits(textView.selectedRange());
    if (const auto delegate = m_delegate.lock())
        delegate->sectionTextViewEditorWillRefreshText(*this);
    // The typing attributes are captured around both refreshes and the edits between them.
    captureTypingAttributes([&] {
        refreshWithDefaultContext();
        const auto textStorage = textView.getTextStorage();
        QList<qsizetype> unstyled;
        // The selection is read again because the refresh above may have changed the text and with
        // it the positions.
        const platform::Range range = textView.selectedRange().intersection(textStorage->wholeRange());
        orvex::enumerateParagraphRanges(textStorage->string(), range, [&](platform::Range paragraph, bool &) {
            const auto style = styleAt(*textStorage, paragraph.location);
            // No value comes back either when the paragraph has no style or when its style offers
            // no changed level; both cases fall through to the tab handling.
            const auto changed = style ? style->paragraphStyleAfterChangingIndentationLevel(increase ? 1 : -1)
                                       : std::nullopt;
            if (changed) {
                // Clearing every style key first leaves the paragraph with the new style's
                // attribute alone, with no remnant of the old one.
                for (const ParagraphStyle::AttributeKey key : ParagraphStyle::allAttributeKeys())
                    textStorage->removeAttribute(rawValue(key), paragraph);
                const orvex::StringAttribute attribute = changed->stringAttributeValue();
                textStorage->addAttribute(attribute.key(), attribute.value(), paragraph);
            } else {
                // Tabs change the text's length, so they wait until the enumeration over the
                // ranges is finished.
                unstyled.append(paragraph.location);
            }
        });
        maintainSelection([&] {
            // Goes from back to front so that earlier positions stay valid. With starts 0 and 5, a
            // tab inserted at 0 first would push the second paragraph to 6.
            for (auto it = unstyled.crbegin(); it != unstyled.crend(); ++it) {
                const qsizetype start = *it;
                // An empty last paragraph has no character to take attributes from.
                if (start >= textStorage->length())
                    continue;
                if (increase) {
                    // The tab takes the attributes of the character it precedes, so it blends in
                    // with the paragraph, and is then marked as ignored for the selection.
                    textStorage->replaceCharacters(platform::Range(start, 0),
                                                   platform::AttributedString(QStringLiteral("\t"), textStorage->attributes(start)));
                    addInlineMetadata(*textStorage, InlineMetadata::selection(InlineMetadata::SelectionStatus::ignored),
                                      platform::Range(start, 1));
                } else if (textStorage->string().at(start) == u'\t') {
                    // One tab goes per call, and a paragraph without a leading tab is left alone.
                    textStorage->replaceCharacters(platform::Range(start, 1), QString());
                }
            }
        });
        refreshWithDefaultContext();
    });
}

} // namespace ondrix
