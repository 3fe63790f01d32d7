/*
 * Maps selector strings such as "selectAll:" to calls on a SectionTextView. Three groups of
 * selectors are known: those in a static hash table of callables, the pasteboard commands and the
 * undo commands. The last two are passed to doCommand by name instead of through the table.
 * respondsToAction tells whether a selector falls in one of the groups, and performAction runs it,
 * so a selector added to the table is picked up by both, while a new group has to be added to
 * each.
 */
#include <QHash>
#include "Models/InlineStyle.h"
#include "OndrixMacEditor/TextEditor/ParagraphStyleCommand.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"

// The view's responder actions by selector, so that menu items, key
// equivalents and popovers reach the same methods by name.

namespace ondrix {

namespace {

using SectionTextViewAction = std::function<void(SectionTextView &, std::optional<int> senderTag)>;

// Wraps a member function that takes no arguments and returns nothing. The pointer is captured by
// value and the view arrives only at call time, so one table entry serves every view. The sender's
// tag is dropped.
SectionTextViewAction sectionTextViewActionsPlain(void (SectionTextView::*method)()) {
    return [method](SectionTextView &view, std::optional<int>) { (view.*method)(); };
}

// Binds the style when the table is built, so several selectors can share toggleInlineStyle and
// differ only in the captured value.
SectionTextViewAction sectionTextViewActionsInline(InlineStyle style) {
    return [style](SectionTextView &view, std::optional<int>) { view.toggleInlineStyle(style); };
}

// Same binding for paragraph styles: the command is fixed per selector, in contrast to
// "changeParagraphStyle:", which takes its style from the sender's tag at run time.
SectionTextViewAction sectionTextViewActionsParagraph(ParagraphStyleCommand command) {
    return [command](SectionTextView &view, std::optional<int>) { view.applyParagraphStyleCommand(command); };
}

// Keys keep the trailing colon and must match exactly, including case: "selectAll" without the
// colon is not found.
const QHash<QString, SectionTextViewAction> &sectionTextViewActionsTable() {
    using V = SectionTextView;
    // Built on the first call and then shared by all views for the rest of the program, so entries
    // must not capture a particular view. For example, "toggleBoldInSelection:" finds a callable
    // holding InlineStyle::bold, which ends in view.toggleInlineStyle(InlineStyle::bold).
    static const QHash<QString, SectionTextViewAction> table{
        {QStringLiteral("toggleBoldInSelection:"), sectionTextViewActionsInline(InlineStyle::bold)},
        {QStringLiteral("toggleItalicInSelection:"), sectionTextViewActionsInline(InlineStyle::italic)},
        {QStringLiteral("toggleFixedWidthInSelection:"), sectionTextViewActionsInline(InlineStyle::fixedWidth)},
        {QStringLiteral("toggleUnderlineInSelection:"), sectionTextViewActionsInline(InlineStyle::underline)},
        {QStringLiteral("toggleStrikethroughInSelection:"), sectionTextViewActionsInline(InlineStyle::strikethrough)},
        {QStringLiteral("toggleSuperscriptInSelection:"), sectionTextViewActionsInline(InlineStyle::superscript)},
        {QStringLiteral("toggleSubscriptInSelection:"), sectionTextViewActionsInline(InlineStyle::subscriptStyle)},
        {QStringLiteral("unscript:"), sectionTextViewActionsPlain(&V::unscript)},
        {QStringLiteral("changeParagraphStyle:"),
         [](SectionTextView &view, std::optional<int> tag) {
             // A sender without a tag names no style, so nothing is changed. A tag of 0 still
             // counts, since the test is whether a value is present. performAction returns true in
             // either case, because the selector was found.
             if (tag)
                 view.changeParagraphStyle(*tag);
         }},
        {QStringLiteral("changeToBodyStyleInSelection:"), sectionTextViewActionsParagraph(ParagraphStyleCommand::body)},
        {QStringLiteral("toggleHeading1StyleInSelection:"), sectionTextViewActionsParagraph(ParagraphStyleCommand::heading1)},
        {QStringLiteral("toggleHeading2StyleInSelection:"), sectionTextViewActionsParagraph(ParagraphStyleCommand::heading2)},
        {QStringLiteral("toggleHeading3StyleInSelection:"), sectionTextViewActionsParagraph(ParagraphStyleCommand::heading3)},
        {QStringLiteral("toggleHeading4StyleInSelection:"), sectionTextViewActionsParagraph(ParagraphStyleCommand::heading4)},
        {QStringLiteral("togglePreformattedStyleInSelection:"),
         sectionTextViewActionsParagraph(ParagraphStyleCommand::preformatted)},
        {QStringLiteral("toggleBulletListInSelection:"), sectionTextViewActionsPlain(&V::toggleBulletList)},
        {QStringLiteral("toggleNumberedListInSelection:"), sectionTextViewActionsPlain(&V::toggleNumberedList)},
        {QStringLiteral("toggleChecklistInSelection:"), sectionTextViewActionsPlain(&V::toggleChecklist)},
        {QStringLiteral("toggleCheckedItemsInSelection:"), sectionTextViewActionsPlain(&V::toggleCheckedItems)},
        {QStringLiteral("toggleCheckedItemsInSection:"), sectionTextViewActionsPlain(&V::toggleCheckedItemsInSection)},
        {QStringLiteral("moveSelectedParagraphsUp:"), sectionTextViewActionsPlain(&V::moveSelectedParagraphsUp)},
        {QStringLiteral("moveSelectedParagraphsDown:"), sectionTextViewActionsPlain(&V::moveSelectedParagraphsDown)},
        {QStringLiteral("sortCheckedItemsBelowInSelection:"), sectionTextViewActionsPlain(&V::sortCheckedItemsBelowInSelection)},
        {QStringLiteral("copyUncheckedItemsInSelection:"), sectionTextViewActionsPlain(&V::copyUncheckedItemsInSelection)},
        {QStringLiteral("cutUncheckedItemsInSelection:"), sectionTextViewActionsPlain(&V::cutUncheckedItemsInSelection)},
        {QStringLiteral("makeSelectionIntoTag:"), sectionTextViewActionsPlain(&V::makeSelectionIntoTag)},
        {QStringLiteral("makeSelectionIntoPerson:"), sectionTextViewActionsPlain(&V::makeSelectionIntoPerson)},
        {QStringLiteral("makeSelectionIntoReminder:"), sectionTextViewActionsPlain(&V::makeSelectionIntoReminder)},
        {QStringLiteral("makeSelectionIntoTable:"), sectionTextViewActionsPlain(&V::makeSelectionIntoTable)},
        {QStringLiteral("makeSelectionIntoHorizontalRule:"),
         sectionTextViewActionsPlain(&V::makeSelectionIntoHorizontalRule)},
        {QStringLiteral("markWithStar:"), sectionTextViewActionsPlain(&V::markWithStar)},
        {QStringLiteral("increaseIndentation:"), sectionTextViewActionsPlain(&V::increaseIndentation)},
        {QStringLiteral("decreaseIndentation:"), sectionTextViewActionsPlain(&V::decreaseIndentation)},
        {QStringLiteral("insertCurrentDate:"), sectionTextViewActionsPlain(&V::insertCurrentDate)},
        {QStringLiteral("insertCurrentTime:"), sectionTextViewActionsPlain(&V::insertCurrentTime)},
        {QStringLiteral("moveDown:"), sectionTextViewActionsPlain(&V::moveDown)},
        {QStringLiteral("moveUp:"), sectionTextViewActionsPlain(&V::moveUp)},
        {QStringLiteral("moveToBeginningOfLine:"), sectionTextViewActionsPlain(&V::moveToBeginningOfLine)},
        {QStringLiteral("moveToBeginningOfParagraph:"), sectionTextViewActionsPlain(&V::moveToBeginningOfParagraph)},
        {QStringLiteral("moveToBeginningOfDocument:"), sectionTextViewActionsPlain(&V::moveToBeginningOfDocument)},
        {QStringLiteral("scrollPageUp:"), sectionTextViewActionsPlain(&V::scrollPageUp)},
        {QStringLiteral("scrollPageDown:"), sectionTextViewActionsPlain(&V::scrollPageDown)},
        {QStringLiteral("pageUp:"), sectionTextViewActionsPlain(&V::pageUp)},
        {QStringLiteral("pageDown:"), sectionTextViewActionsPlain(&V::pageDown)},
        {QStringLiteral("selectAll:"), sectionTextViewActionsPlain(&V::selectAll)},
    };
    // Returning by reference is sound because the table is static, and it lets callers compare
    // iterators from separate calls.
    return table;
}

/// The text system's pasteboard commands, run by name.
bool sectionTextViewActionsIsPasteboardCommand(const QString &selector) {
    // These names have no table entry, so performAction has to test for them separately after the
    // lookup fails.
    return selector == QLatin1String("copy:") || selector == QLatin1String("cut:") ||
           selector == QLatin1String("paste:") || selector == QLatin1String("pasteAsPlainText:");
}

/// Undo and redo take back and put again; they are no edits themselves.
bool sectionTextViewActionsIsUndoCommand(const QString &selector) {
    // Kept apart from the pasteboard test because performAction must recognise these two before it
    // opens an edit.
    return selector == QLatin1String("undo:") || selector == QLatin1String("redo:");
}

} // namespace

// Answers by name alone; the selection and the state of the view play no part. It has to cover the
// same three groups as performAction, or a caller would be told of an action that then does not
// run, or miss one that does.
bool SectionTextView::respondsToAction(const QString &selector) const {
    return sectionTextViewActionsTable().contains(selector) || sectionTextViewActionsIsPasteboardCommand(selector) ||
           sectionTextViewActionsIsUndoCommand(selector);
}

// Returns true for any selector found in the table, whether or not the text changed. For
// pasteboard and undo commands the result is whatever doCommand returns.
bool SectionTextView::performAction(const QString &selector, std::optional<int> senderTag) {
    // Must come before the UndoableEdit below, so that undo and redo do not run inside a new edit.
    // chopped(1) drops the colon, turning "undo:" into "undo", the form handed to doCommand.
    if (sectionTextViewActionsIsUndoCommand(selector))
        return doCommand(selector.chopped(1));
    // A command from a menu is an undo step of its own.
    const UndoableEdit edit(*this, selector);
    // constFind gives a single lookup that serves both the test and the call, and does not insert
    // an entry for an unknown selector as a non-const operator[] would.
    const auto found = sectionTextViewActionsTable().constFind(selector);
    if (found != sectionTextViewActionsTable().cend()) {
        // The first pair of parentheses fetches the stored callable, the second runs it. The edit
        // object is still alive here and is destroyed only when the function returns, after the
        // action is done.
        found.value()(*this, senderTag);
        return true;
    }
    if (sectionTextViewActionsIsPasteboardCommand(selector))
        return doCommand(selector.chopped(1));
    // Reached only when a selector belongs to none of the three groups, the same selectors for
    // which respondsToAction returns false.
    return false;
}

} // namespace ondrix
