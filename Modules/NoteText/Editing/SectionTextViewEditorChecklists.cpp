/*
 * Tells whether the checklist items of a range are checked, toggles them together, and sorts
 * checked items below the others. The toggle takes its direction from the same test that answers
 * the question, so the two agree. The sort copies the paragraphs around the selection into a list,
 * orders that list level by level, and writes the joined text back in one replacement. The
 * replaced block must therefore cover exactly the paragraphs in the list, and it grows with them
 * as neighbours are taken in.
 */
#include <algorithm>
#include "Editing/SectionTextViewEditorController.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"

namespace ondrix {

namespace {

/// One paragraph as the sort sees it.
struct ParagraphInfo {
    bool isChecklistItem = false;
    bool isChecked = false;
    // The one field compared between siblings. A checked item can have it false, and then it stays
    // ahead of the movable ones.
    bool isMovable = false;
    quint64 indent = 0;
    platform::AttributedString text;
};

/// Orders the siblings of each level, movable ones last, keeping every
/// element's nested elements (the following ones of greater indent) with it
/// and equal siblings in their order.
void nestSort(QList<ParagraphInfo>::iterator begin, QList<ParagraphInfo>::iterator end) {
    struct Group {
        QList<ParagraphInfo> elements;
    };
    QList<Group> groups;
    // A group is an element and the deeper ones right after it: indents 0, 1, 2, 0 give a group of
    // three and a group of one. An equal or smaller indent closes the group.
    for (auto it = begin; it != end;) {
        Group group;
        group.elements.append(*it);
        auto next = it + 1;
        while (next != end && next->indent > it->indent)
            group.elements.append(*next++);
        // Nested elements are ordered among themselves, leaving out the group's head. A group of
        // two has a single nested element and nothing to order.
        if (group.elements.size() > 2)
            nestSort(group.elements.begin() + 1, group.elements.end());
        groups.append(group);
        it = next;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        return !a.elements.first().isMovable && b.elements.first().isMovable;
    });
    // The groups hold copies, so the original range can be overwritten while they are read.
    auto out = begin;
    for (const Group &group : groups)
        for (const ParagraphInfo &element : group.elements)
            *out++ = element;
}

} // namespace

bool SectionTextViewEditor::allChecklistItemsInSelectionAreChecked() const {
    return allChecklistItemsAreChecked(requireSectionTextView().selectedRange());
}

bool SectionTextViewEditor::allChecklistItemsInSectionAreChecked() const {
    return allChecklistItemsAreChecked(requireSectionTextView().getTextStorage()->wholeRange());
}

// False for a range without checklist items: having nothing to check does not count as all
// checked. Other paragraphs are passed over, and the first unchecked item settles the answer.
bool SectionTextViewEditor::allChecklistItemsAreChecked(platform::Range in) const {
    bool any = false;
    for (const ParagraphStyle &style : paragraphStyles(in)) {
        const auto checklist = style.checklistProperties();
        if (!checklist)
            continue;
        if (!checklist->isChecked)
            return false;
        any = true;
    }
    return any;
}

bool SectionTextViewEditor::selectionContainsCheckedItems() const {
    const QList<ParagraphStyle> styles = paragraphStyles(requireSectionTextView().selectedRange());
    return std::any_of(styles.cbegin(), styles.cend(), [](const ParagraphStyle &style) {
        const auto checklist = style.checklistProperties();
        return checklist && checklist->isChecked;
    });
}

void SectionTextViewEditor::toggleCheckedItems(platform::Range in) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    if (in.isNotFound() || in.location > textStorage->length())
        return;
    // Decided once, before any item changes: a mix of checked and unchecked items becomes all
    // checked, and a further toggle unchecks them all.
    const ParagraphStyle target = ParagraphStyle::checklist(0, !allChecklistItemsAreChecked(in));
    // The ranges are gathered first so that no style changes while the text is still being
    // enumerated.
    QList<platform::Range> items;
    orvex::enumerateParagraphRanges(textStorage->string(), in.intersection(textStorage->wholeRange()),
                                    [&](platform::Range paragraph, bool &) {
                                        const QList<ParagraphStyle> styles = paragraphStyles(paragraph);
                                        if (!styles.isEmpty() && styles.first().checklistProperties())
                                            items.append(paragraph);
                                    });
    for (const platform::Range item : items)
        changeParagraphStyle(item, target, true);
}

void SectionTextViewEditor::toggleCheckedItemsInSelection() {
    toggleCheckedItems(requireSectionTextView().selectedRange());
}

void SectionTextViewEditor::toggleCheckedItemsInSection() {
    toggleCheckedItems(requireSectionTextView().getTextStorage()->wholeRange());
}

void SectionTextViewEditor::sortCheckedItemsBelowInSelection() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound() || selection.end() > textStorage->length())
        return;
    const QString string = textStorage->string();
    platform::Range block = platform::paragraphRange(string, selection);
    if (block.length == 0)
        return;
    // Reads one paragraph from its first style. A paragraph without styles keeps the defaults:
    // indent 0, no checklist item, not movable.
    auto info = [&](platform::Range paragraph, bool movableWhenChecked) {
        ParagraphInfo made;
        made.text = textStorage->attributedSubstring(paragraph);
        const QList<ParagraphStyle> styles = paragraphStyles(paragraph);
        if (styles.isEmpty())
            return made;
        const ParagraphStyle &style = styles.first();
        made.indent = style.indentationLevel().value_or(0);
        if (const auto checklist = style.checklistProperties()) {
            made.isChecklistItem = true;
            made.isChecked = checklist->isChecked;
            made.isMovable = checklist->isChecked && movableWhenChecked;
        }
        return made;
    };
    QList<ParagraphInfo> inside;
    for (const platform::ParagraphRange &paragraph : platform::paragraphRanges(string, block))
        inside.append(info(paragraph.range, true));
    // With a bare insertion point, checked neighbours sink too. With a real selection only the
    // selected checked items do, and the neighbours taken in below serve as places to sink past.
    const bool insertionPoint = selection.length == 0;

    QList<ParagraphInfo> above;
    QList<ParagraphInfo> below;
    std::optional<quint64> depth;
    // The shallowest selected checklist item sets the level of the list. Without one, the block is
    // not widened and nothing is movable, so the order stays.
    for (const ParagraphInfo &each : inside)
        if (each.isChecklistItem)
            depth = std::min(depth.value_or(each.indent), each.indent);
    if (depth) {
        // A plain paragraph at the list's own level ends the list, while a deeper one counts as
        // nested content. At depth 1, a plain paragraph needs indent 2 or more to belong.
        auto belongs = [&](const ParagraphInfo &each) {
            return each.isChecklistItem ? each.indent >= *depth : each.indent > *depth;
        };
        // Starts on the character before the block, which lies in the preceding paragraph, and
        // climbs until one does not belong. The nearest paragraph is appended first.
        for (qsizetype x = block.location - 1; x >= 0;) {
            const platform::Range paragraph = platform::paragraphRange(string, platform::Range(x, 0));
            const ParagraphInfo each = info(paragraph, insertionPoint);
            if (!belongs(each))
                break;
            above.append(each);
            block = platform::Range(paragraph.location, block.end() - paragraph.location);
            x = paragraph.location - 1;
        }
        for (qsizetype x = block.end(); x < string.size();) {
            const platform::Range paragraph = platform::paragraphRange(string, platform::Range(x, 0));
            const ParagraphInfo each = info(paragraph, insertionPoint);
            if (!belongs(each))
                break;
            below.append(each);
            block = platform::Range(block.location, paragraph.end() - block.location);
            x = paragraph.end();
        }
    }
    addParagraphEdits(block);
    // The paragraphs above were collected from the bottom up, so they are reversed into text
    // order.
    QList<ParagraphInfo> list(above.crbegin(), above.crend());
    list.append(inside);
    list.append(below);
    if (list.isEmpty())
        return;
    // Every element must end with a line feed while the order changes, so
    // that the last paragraph of the note cannot join another one.
    const bool addedLineFeed = !list.last().text.string().contains(u'\n');
    // The borrowed line feed takes the attributes of the paragraph's last character, so it is
    // styled like the text it ends.
    if (addedLineFeed) {
        platform::MutableAttributedString ended(list.last().text);
        ended.append(platform::AttributedString(QStringLiteral("\n"), list.last().text.length() > 0
                                                                            ? list.last().text.attributes(list.last().text.length() - 1)
                                                                            : QVariantMap()));
        list.last().text = ended;
    }
    nestSort(list.begin(), list.end());
    // Whichever paragraph is last now gives up its line feed, restoring the block's length. With
    // "a" checked, "a\nb" is sorted as "b\n", "a\n" and written as "b\na", three characters as
    // before.
    if (addedLineFeed) {
        platform::MutableAttributedString trimmed(list.last().text);
        trimmed.replaceCharacters(platform::Range(trimmed.length() - 1, 1), QString());
        list.last().text = trimmed;
    }
    platform::MutableAttributedString joined;
    for (const ParagraphInfo &each : list)
        joined.append(each.text);
    textStorage->replaceCharacters(block, joined);
    refreshWithDefaultContext();
    textView.setSelectedRange(block);
}

} // namespace ondrix
