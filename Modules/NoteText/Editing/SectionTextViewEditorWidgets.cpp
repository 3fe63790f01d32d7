/*
 * Turns a selection into a table or a horizontal rule, and hands keyboard focus to a widget when
 * the caret is moved across its character. Both conversions build the widget as attributed text,
 * add line breaks that depend on the neighbouring characters, and insert it in place of the
 * selection. Selected text survives a table conversion as the content of the first cell.
 */
#include "Platform/Values/AttributedString.h"
#include "Tables/TableWidgetModel.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "Editing/WidgetLayout/TextViewWidgetLayoutManager.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

void SectionTextViewEditor::surroundWidgetTextWithLineBreaks(platform::MutableAttributedString &widgetText,
                                                             const platform::AttributedString &in, qsizetype at) {
    const QString &string = in.string();
    const qsizetype length = string.size();
    // At the start of the text no leading break is needed. The test against the length also covers
    // a location beyond the text, where there is no character before it to read.
    if (at > 0 && at - 1 < length && string.at(at - 1) != u'\n')
        widgetText.replaceCharacters(platform::Range(0, 0), QStringLiteral("\n"));
    if (at + 1 >= length || string.at(at + 1) != u'\n')
        widgetText.replaceCharacters(platform::Range(widgetText.length(), 0), QStringLiteral("\n"));
}

void SectionTextViewEditor::changeSelectionIntoTable() {
    changeIntoTable(requireSectionTextView().selectedRange());
}

void SectionTextViewEditor::changeIntoTable(platform::Range range) {
    TableWidgetModel model;
    // An empty or not-found range skips the copy and gives a table with the model's initial cells.
    if (range.length > 0 && !range.isNotFound()) {
        const auto textStorage = requireSectionTextView().getTextStorage();
        const platform::Range within = range.intersection(textStorage->wholeRange());
        if (!within.isNotFound() && within.length > 0) {
            // Copied with its attributes before the insertion replaces it, so its formatting goes
            // into cell (0, 0).
            const platform::AttributedString text = textStorage->attributedSubstring(within);
            model.updateCell(TableCellLocation{0, 0}, [&](const TableCellModel &cell) {
                TableCellModel changed = cell;
                changed.setText(text);
                return changed;
            });
        }
    }
    replace(range, model);
}

void SectionTextViewEditor::replace(platform::Range range, const TableWidgetModel &withTableForModel) {
    platform::MutableAttributedString widget = widgetAttributedString(TextViewWidgetType::table, withTableForModel);
    // The location is used just to look at the neighbouring characters; insertReplacingSelection
    // is not given the range. The breaks must be added before the insertion, while the storage
    // still shows the old text.
    surroundWidgetTextWithLineBreaks(widget, *requireSectionTextView().getTextStorage(), range.location);
    insertReplacingSelection(widget);
}

void SectionTextViewEditor::changeSelectionIntoHorizontalRule() {
    changeIntoHorizontalRule(requireSectionTextView().selectedRange());
}

void SectionTextViewEditor::changeIntoHorizontalRule(platform::Range range) {
    const HorizontalRuleWidgetModel model; // new identifier, 20 points high, black
    platform::MutableAttributedString widget = widgetAttributedString(TextViewWidgetType::horizontalRule, model);
    surroundWidgetTextWithLineBreaks(widget, *requireSectionTextView().getTextStorage(), range.location);
    insertReplacingSelection(widget);
}

// Returns true when a widget took the focus. The move must be a step over exactly one character to
// a caret; longer jumps and moves that leave a selection return false.
bool SectionTextViewEditor::moveSelectionToTextWidgetIfNeeded(platform::Range forKeyboardDrivenSelectionChangeFrom,
                                                               platform::Range to) {
    const platform::Range from = forKeyboardDrivenSelectionChangeFrom;
    if (to.length != 0 || to.isNotFound() || from.isNotFound())
        return false;
    qsizetype widgetLocation = 0;
    TextViewWidget::SelectionTraversalDirection direction{};
    // From caret 4 to caret 5 the crossed character is 4, and the direction is forward. From caret
    // 5 to caret 4 it is 4 again, but backward, so the widget learns from which side it is
    // entered.
    if (from.end() == to.location - 1) {
        widgetLocation = from.end();
        direction = TextViewWidget::SelectionTraversalDirection::forward;
    } else if (from.location == to.end() + 1) {
        widgetLocation = to.end();
        direction = TextViewWidget::SelectionTraversalDirection::backward;
    } else {
        return false;
    }
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    // The location comes from the caller's ranges, which may lie outside the current text.
    if (widgetLocation < 0 || widgetLocation >= textStorage->length())
        return false;
    // A fresh widget for the character tells whose live view to look up.
    const std::shared_ptr<TextViewWidget> widget = TextViewWidgetLayoutManager::widgetAt(*textStorage, widgetLocation);
    if (!widget)
        return false;
    const std::shared_ptr<TextViewWidget> view = textView.widgetView(widget->widgetIdentifier());
    // Without a live view, or when the view declines the focus, the result is false.
    return view && view->stealFocusIfNeeded(direction);
}

} // namespace ondrix
