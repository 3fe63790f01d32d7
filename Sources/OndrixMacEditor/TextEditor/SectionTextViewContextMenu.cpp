#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include "Controllers/SectionList/SectionController.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/ActionResponder.h"
#include "OndrixMacEditor/TextEditor/ParagraphStyleCommand.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/ParagraphStyles/StyleTags.h"

// The body editor's context menu and the validation of every menu item that
// targets its formatting commands.

namespace ondrix {

using platform::Range;

namespace {

/// The commands enabled only while the view is editable and has the focus.
const QSet<QString> &sectionTextViewContextMenuCommandList() {
    static const QSet<QString> commands{
        QStringLiteral("toggleBoldInSelection:"),        QStringLiteral("toggleItalicInSelection:"),
        QStringLiteral("toggleSubscriptInSelection:"),   QStringLiteral("toggleSuperscriptInSelection:"),
        QStringLiteral("toggleUnderlineInSelection:"),   QStringLiteral("toggleFixedWidthInSelection:"),
        QStringLiteral("toggleStrikethroughInSelection:"), QStringLiteral("increaseIndentation:"),
        QStringLiteral("decreaseIndentation:"),          QStringLiteral("makeSelectionIntoTag:"),
        QStringLiteral("makeSelectionIntoPerson:"),      QStringLiteral("makeSelectionIntoReminder:"),
        QStringLiteral("toggleChecklistInSelection:"),   QStringLiteral("toggleCheckedItemsInSelection:"),
        QStringLiteral("toggleCheckedItemsInSection:"),  QStringLiteral("toggleBulletListInSelection:"),
        QStringLiteral("toggleNumberedListInSelection:"), QStringLiteral("changeParagraphStyle:"),
        QStringLiteral("paste:"),                        QStringLiteral("pasteAsPlainText:"),
        QStringLiteral("markWithStar:"),                 QStringLiteral("copyUncheckedItemsInSelection:"),
        QStringLiteral("cutUncheckedItemsInSelection:"), QStringLiteral("sortCheckedItemsBelowInSelection:"),
    };
    return commands;
}

const QSet<QString> &sectionTextViewContextMenuInlineToggles() {
    static const QSet<QString> toggles{
        QStringLiteral("toggleBoldInSelection:"),      QStringLiteral("toggleItalicInSelection:"),
        QStringLiteral("toggleSubscriptInSelection:"), QStringLiteral("toggleSuperscriptInSelection:"),
        QStringLiteral("toggleUnderlineInSelection:"), QStringLiteral("toggleFixedWidthInSelection:"),
        QStringLiteral("toggleStrikethroughInSelection:"),
    };
    return toggles;
}

void sectionTextViewContextMenuSetState(QAction &item, bool on) {
    item.setCheckable(true);
    item.setChecked(on);
}

} // namespace

QMenu *SectionTextView::makeContextMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    const auto add = [&](const QString &key, const QString &english, const QString &selector) {
        QAction *item = menu->addAction(localizedText(key, english));
        MenuItemAction::set(*item, selector);
        return item;
    };
    // Undo and Redo head the menu, as in a text system's Edit menu.
    const auto addUndo = [&](const QString &key, const QString &english, const QString &selector, QKeySequence keys) {
        QAction *item = add(key, english, selector);
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setShortcutVisibleInContextMenu(true);
    };
    addUndo(QStringLiteral("textEditor.undoMenuTitle"), QStringLiteral("Undo"), QStringLiteral("undo:"),
            QKeySequence(Qt::CTRL | Qt::Key_Z));
    addUndo(QStringLiteral("textEditor.redoMenuTitle"), QStringLiteral("Redo"), QStringLiteral("redo:"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    menu->addSeparator();
    add(QStringLiteral("textEditor.cutMenuTitle"), QStringLiteral("Cut"), QStringLiteral("cut:"));
    add(QStringLiteral("textEditor.copyMenuTitle"), QStringLiteral("Copy"), QStringLiteral("copy:"));
    add(QStringLiteral("textEditor.pasteMenuTitle"), QStringLiteral("Paste"), QStringLiteral("paste:"));
    add(QStringLiteral("textEditor.pasteAsPlainTextMenuTitle"), QStringLiteral("Paste as Plain Text"),
        QStringLiteral("pasteAsPlainText:"));
    menu->addSeparator();
    add(QStringLiteral("textEditor.selectAllMenuTitle"), QStringLiteral("Select All"), QStringLiteral("selectAll:"));
    menu->addSeparator();
    // Splitting and duplicating are the note list's; the view only titles them.
    add(QStringLiteral("sectionList.splitMenuTitle"), QStringLiteral("Split Note"), QStringLiteral("splitSection:"))
        ->setObjectName(splitMenuItemIdentifier);
    add(QStringLiteral("sectionList.duplicateMenuTitle"), QStringLiteral("Duplicate Note"),
        QStringLiteral("duplicateSection:"))
        ->setObjectName(duplicateMenuItemIdentifier);

    updateContextMenuTitles(*menu);
    QPointer<SectionTextView> view(this);
    connect(menu, &QMenu::aboutToShow, menu, [view, menu] {
        if (view)
            view->validateMenu(*menu);
    });
    connect(menu, &QMenu::triggered, menu, [view](QAction *item) {
        if (!view)
            return;
        const QString selector = MenuItemAction::selector(*item);
        if (selector.isEmpty())
            return;
        if (view->respondsToAction(selector)) {
            view->performAction(selector, MenuItemAction::tag(*item));
            return;
        }
        if (ActionResponder *next = ActionResponder::nextResponder(view, selector))
            next->performAction(selector, MenuItemAction::tag(*item));
    });
    return menu;
}

void SectionTextView::updateContextMenuTitles(QMenu &menu) const {
    const Range selection = selectedTextRange();
    const QString text = textStorage()->string();
    const Range clamped = selection.intersection(Range(0, text.size()));
    const QString selected = clamped.isNotFound() ? QString() : text.mid(clamped.location, clamped.length).trimmed();
    bool isExcerpt = false;
    if (!selected.isEmpty()) {
        const auto editor = m_editor.lock();
        const auto controller = editor ? std::dynamic_pointer_cast<SectionController>(editor->sectionController()) : nullptr;
        isExcerpt = controller && controller->sectionRepresenting(selection).has_value();
    }
    for (QAction *item : menu.actions()) {
        if (item->objectName() == duplicateMenuItemIdentifier) {
            item->setText(isExcerpt ? localizedText(QStringLiteral("sectionList.duplicateTextMenuTitle"),
                                                    QStringLiteral("Duplicate Selection as New Note"))
                                    : localizedText(QStringLiteral("sectionList.duplicateMenuTitle"),
                                                    QStringLiteral("Duplicate Note")));
        } else if (item->objectName() == splitMenuItemIdentifier) {
            if (isExcerpt)
                item->setText(localizedText(QStringLiteral("sectionList.extractTextMenuTitle"),
                                            QStringLiteral("Move Selection to New Note")));
            else if (selection.location == text.size())
                item->setText(localizedText(QStringLiteral("sectionList.startNewNoteMenuTitle"),
                                            QStringLiteral("Start New Note")));
            else if (selection.location == 0)
                item->setText(localizedText(QStringLiteral("sectionList.precedeByNewNoteMenuTitle"),
                                            QStringLiteral("Insert New Note Before")));
            else
                item->setText(
                    localizedText(QStringLiteral("sectionList.splitMenuTitle"), QStringLiteral("Split Note Here")));
        }
    }
}

void SectionTextView::validateMenu(QMenu &menu) const {
    for (QAction *item : menu.actions()) {
        if (item->isSeparator())
            continue;
        if (QMenu *submenu = item->menu()) {
            validateMenu(*submenu);
            continue;
        }
        item->setEnabled(validateMenuItem(*item));
    }
}

bool SectionTextView::validateMenuItem(QAction &item) const {
    item.setChecked(false);
    const QString selector = MenuItemAction::selector(item);
    // Without an action the item keeps what it has.
    if (selector.isEmpty())
        return item.isEnabled();
    const Range selection = selectedTextRange();
    const bool hasSelection = !selection.isNotFound() && selection.length > 0;
    // The text system's own answers for what the view handles itself.
    const auto inherited = [&]() {
        if (selector == QLatin1String("undo:"))
            return canUndo();
        if (selector == QLatin1String("redo:"))
            return canRedo();
        if (selector == QLatin1String("copy:"))
            return hasSelection;
        if (selector == QLatin1String("cut:") || selector == QLatin1String("delete:"))
            return hasSelection && isEditable();
        if (selector == QLatin1String("paste:") || selector == QLatin1String("pasteAsPlainText:"))
            return isEditable();
        // Otherwise an item is enabled when someone on the chain can send it.
        return respondsToAction(selector) || ActionResponder::nextResponder(this, selector) != nullptr;
    };
    const auto nextResponderAnswer = [&]() {
        if (ActionResponder *next = ActionResponder::nextResponder(this, selector)) {
            if (const std::optional<bool> answer = next->validateMenuItem(item))
                return *answer;
        }
        return inherited();
    };

    if (sectionTextViewContextMenuCommandList().contains(selector)) {
        const auto editor = m_editor.lock();
        if (!isEditable() || !isFirstResponder() || !editor)
            return false;
        const std::optional<ParagraphStyle> style = editor->paragraphStyleInTypingAttributes(std::nullopt);
        const auto styleIsEquivalent = [&](const ParagraphStyle &other) { return style && style->isEquivalent(other); };
        if (selector == QLatin1String("makeSelectionIntoTag:"))
            return editor->canChangeSelectionToTag();
        if (selector == QLatin1String("makeSelectionIntoPerson:"))
            return editor->canChangeSelectionToPerson();
        if (selector == QLatin1String("makeSelectionIntoReminder:"))
            return editor->canChangeSelectionToReminder();
        if (selector == QLatin1String("changeParagraphStyle:")) {
            const std::optional<int> tag = MenuItemAction::tag(item);
            const bool known = tag && paragraphStyleCommand(*tag).has_value();
            sectionTextViewContextMenuSetState(item, known && paragraphStyleMenuTag(style) == tag);
            return true;
        }
        if (selector == QLatin1String("toggleChecklistInSelection:")) {
            sectionTextViewContextMenuSetState(item, styleIsEquivalent(ParagraphStyle::checklist(0, true)));
            return true;
        }
        if (selector == QLatin1String("toggleBulletListInSelection:")) {
            sectionTextViewContextMenuSetState(item, styleIsEquivalent(ParagraphStyle::list(ListStyle::bulleted, 0)));
            return true;
        }
        if (selector == QLatin1String("toggleNumberedListInSelection:")) {
            sectionTextViewContextMenuSetState(item, styleIsEquivalent(ParagraphStyle::list(ListStyle::numbered, 0)));
            return true;
        }
        if (selector == QLatin1String("toggleCheckedItemsInSelection:")) {
            item.setText(editor->allChecklistItemsInSelectionAreChecked()
                             ? localizedText(QStringLiteral("textEditor.markAsUncheckedMenuTitle"),
                                             QStringLiteral("Mark as Unchecked"))
                             : localizedText(QStringLiteral("textEditor.markAsCheckedMenuTitle"),
                                             QStringLiteral("Mark as Checked")));
            return true;
        }
        if (selector == QLatin1String("toggleCheckedItemsInSection:")) {
            item.setText(editor->allChecklistItemsInSectionAreChecked()
                             ? localizedText(QStringLiteral("textEditor.markAllAsUncheckedMenuTitle"),
                                             QStringLiteral("Mark All as Unchecked"))
                             : localizedText(QStringLiteral("textEditor.markAllAsCheckedMenuTitle"),
                                             QStringLiteral("Mark All as Checked")));
            return true;
        }
        if (sectionTextViewContextMenuInlineToggles().contains(selector)) {
            const std::optional<int> tag = MenuItemAction::tag(item);
            const std::optional<InlineStyleTag> styleTag =
                tag ? fromRawValue(std::type_identity<InlineStyleTag>(), *tag) : std::nullopt;
            if (!styleTag)
                return false;
            const InlineStyle inlineStyle = StyleTags::inlineStyle(*styleTag);
            const bool on = editor->inlineStyles(selection).contains(inlineStyle) ||
                            InlineStyles::extractAttributes(currentTypingAttributes()).contains(inlineStyle);
            sectionTextViewContextMenuSetState(item, on);
            return true;
        }
        if (selector == QLatin1String("copyUncheckedItemsInSelection:") ||
            selector == QLatin1String("cutUncheckedItemsInSelection:"))
            return selectionContainsUncheckedItems();
        return true;
    }
    if (selector == QLatin1String("copy:") || selector == QLatin1String("delete:"))
        return hasSelection ? inherited() : nextResponderAnswer();
    if (respondsToAction(selector))
        return inherited();
    return nextResponderAnswer();
}

} // namespace ondrix
