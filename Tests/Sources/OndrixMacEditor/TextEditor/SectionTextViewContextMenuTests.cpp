#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>
#include "Models/InlineStyle.h"
#include "OndrixMacEditor/TextEditor/ActionResponder.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewCommandTestSupport.h"

using namespace commandtest;
using platform::Range;

namespace {

QAction *contextMenuItem(QMenu &menu, const QString &identifier) {
    for (QAction *item : menu.actions()) {
        if (item->objectName() == identifier)
            return item;
    }
    return nullptr;
}

struct MenuItemProbe {
    QAction action;
    MenuItemProbe(const char *selector, std::optional<int> tag = std::nullopt) {
        MenuItemAction::set(action, QString::fromLatin1(selector), tag);
    }
};

} // namespace

TEST(SectionTextViewContextMenu, SplitAndDuplicateAreTitledForTheSelection) {
    struct Case {
        Range selection;
        QString split;
        QString duplicate;
    };
    // "alpha beta" / "   " / "gamma": 0-10, 11-14, 15-20.
    const QList<Case> cases{
        {Range(20, 0), "Start New Note", "Duplicate Note"},
        {Range(0, 0), "Insert New Note Before", "Duplicate Note"},
        {Range(4, 0), "Split Note Here", "Duplicate Note"},
        {Range(0, 5), "Move Selection to New Note", "Duplicate Selection as New Note"},
        {Range(10, 5), "Split Note Here", "Duplicate Note"}, // only spaces and newlines
    };
    CommandSession session({QStringLiteral("alpha beta"), QStringLiteral("   "), QStringLiteral("gamma")});
    for (const Case &c : cases) {
        session.view->setSelectedRange(c.selection);
        std::unique_ptr<QMenu> menu(session.view->makeContextMenu(nullptr));
        ASSERT_TRUE(contextMenuItem(*menu, SectionTextView::splitMenuItemIdentifier));
        EXPECT_EQ(contextMenuItem(*menu, SectionTextView::splitMenuItemIdentifier)->text(), c.split) << c.selection.location;
        EXPECT_EQ(contextMenuItem(*menu, SectionTextView::duplicateMenuItemIdentifier)->text(), c.duplicate)
            << c.selection.location;
    }
}

TEST(SectionTextViewContextMenu, FormattingItemsShowTheStateOfTheSelection) {
    CommandSession session({QStringLiteral("alpha beta")});
    session.editor->typingStyle = std::optional<ParagraphStyle>(ParagraphStyle::heading(HeadingLevel::heading2));
    QVariantMap typing = session.view->currentTypingAttributes();
    typing.insert(rawValue(InlineStyle::italic), true);
    session.view->setCurrentTypingAttributes(typing);
    session.view->setSelectedRange(Range(2, 0));
    for (int tag = 500; tag <= 505; ++tag) {
        MenuItemProbe item("changeParagraphStyle:", tag);
        EXPECT_TRUE(session.view->validateMenuItem(item.action));
        EXPECT_EQ(item.action.isChecked(), tag == 502) << tag;
    }
    struct Case {
        const char *selector;
        std::optional<int> tag;
        bool enabled;
        bool checked;
    };
    const QList<Case> cases{
        {"toggleBoldInSelection:", 0, true, false},
        {"toggleItalicInSelection:", 1, true, true}, // from the typing attributes
        {"toggleBoldInSelection:", 7, false, false},
        {"toggleBoldInSelection:", std::nullopt, false, false},
        {"toggleChecklistInSelection:", std::nullopt, true, false},
        {"toggleBulletListInSelection:", std::nullopt, true, false},
        {"makeSelectionIntoTag:", std::nullopt, false, false},
        {"makeSelectionIntoPerson:", std::nullopt, false, false},
        {"copyUncheckedItemsInSelection:", std::nullopt, false, false},
        {"cutUncheckedItemsInSelection:", std::nullopt, false, false},
        {"increaseIndentation:", std::nullopt, true, false},
        {"paste:", std::nullopt, true, false},
        {"markWithStar:", std::nullopt, true, false},
    };
    for (const Case &c : cases) {
        MenuItemProbe item(c.selector, c.tag);
        EXPECT_EQ(session.view->validateMenuItem(item.action), c.enabled) << c.selector << " " << c.tag.value_or(-1);
        EXPECT_EQ(item.action.isChecked(), c.checked) << c.selector;
    }
    session.editor->tagAllowed = true;
    MenuItemProbe tag("makeSelectionIntoTag:");
    EXPECT_TRUE(session.view->validateMenuItem(tag.action));
}

TEST(SectionTextViewContextMenu, ListAndChecklistItemsFollowTheTypingStyleAndTitlesFollowCheckedItems) {
    CommandSession session(styledNote({{QStringLiteral("one"), ParagraphStyle::checklist(0, false)},
                                       {QStringLiteral("two"), ParagraphStyle::checklist(0, true)}}));
    session.editor->typingStyle = std::optional<ParagraphStyle>(ParagraphStyle::checklist(2, false));
    session.view->setSelectedRange(Range(1, 0));
    MenuItemProbe checklist("toggleChecklistInSelection:");
    EXPECT_TRUE(session.view->validateMenuItem(checklist.action));
    EXPECT_TRUE(checklist.action.isChecked()) << "any checklist item counts";
    MenuItemProbe inSelection("toggleCheckedItemsInSelection:");
    session.view->validateMenuItem(inSelection.action);
    EXPECT_EQ(inSelection.action.text(), QStringLiteral("Mark as Checked"));
    MenuItemProbe inSection("toggleCheckedItemsInSection:");
    session.view->validateMenuItem(inSection.action);
    EXPECT_EQ(inSection.action.text(), QStringLiteral("Mark All as Checked"));
    MenuItemProbe copyUnchecked("copyUncheckedItemsInSelection:");
    EXPECT_TRUE(session.view->validateMenuItem(copyUnchecked.action));

    session.view->setSelectedRange(Range(5, 0));
    session.view->validateMenuItem(inSelection.action);
    EXPECT_EQ(inSelection.action.text(), QStringLiteral("Mark as Unchecked"));
    EXPECT_FALSE(session.view->validateMenuItem(copyUnchecked.action));
}

TEST(SectionTextViewContextMenu, CommandsAreDisabledUnlessEditableAndFocused) {
    CommandSession session({QStringLiteral("alpha")});
    MenuItemProbe bold("toggleBoldInSelection:", 0);
    MenuItemProbe selectAll("selectAll:");
    EXPECT_TRUE(session.view->validateMenuItem(bold.action));
    session.view->setEditable(false);
    EXPECT_FALSE(session.view->validateMenuItem(bold.action));
    EXPECT_TRUE(session.view->validateMenuItem(selectAll.action)) << "not a command of the list";
    session.view->setEditable(true);
    session.view->clearFocus();
    texteditortest::QtSession::settle();
    EXPECT_FALSE(session.view->validateMenuItem(bold.action));
}

namespace {

/// A container further up the chain that handles copying and the note list's actions.
class ContextMenuResponderWidget final : public QWidget, public ActionResponder {
public:
    std::optional<bool> copyAnswer;
    QStringList performed;
    bool respondsToAction(const QString &selector) const override {
        return selector == QLatin1String("copy:") || selector == QLatin1String("splitSection:");
    }
    bool performAction(const QString &selector, std::optional<int>) override {
        performed.append(selector);
        return true;
    }
    std::optional<bool> validateMenuItem(QAction &) const override { return copyAnswer; }
};

} // namespace

TEST(SectionTextViewContextMenu, CopyWithoutASelectionAsksTheNextResponder) {
    ContextMenuResponderWidget container;
    auto *view = new SectionTextView(&container);
    view->setString(QStringLiteral("alpha"));
    MenuItemProbe copy("copy:");
    MenuItemProbe unknown("frobnicate:");
    view->setSelectedRange(Range(1, 2));
    EXPECT_TRUE(view->validateMenuItem(copy.action)) << "a selection copies";
    view->setSelectedRange(Range(1, 0));
    container.copyAnswer = true;
    EXPECT_TRUE(view->validateMenuItem(copy.action));
    container.copyAnswer = false;
    EXPECT_FALSE(view->validateMenuItem(copy.action));
    container.copyAnswer = std::nullopt; // it does not validate: the view's own answer
    EXPECT_FALSE(view->validateMenuItem(copy.action));
    EXPECT_FALSE(view->validateMenuItem(unknown.action));

    SectionTextView alone;
    alone.setString(QStringLiteral("alpha"));
    alone.setSelectedRange(Range(0, 0));
    EXPECT_FALSE(alone.validateMenuItem(copy.action));
}

TEST(SectionTextViewContextMenu, TheMenuValidatesWhenShownAndSendsActionsUpTheChain) {
    ContextMenuResponderWidget container;
    container.resize(400, 300);
    auto *view = new SectionTextView(&container);
    view->resize(400, 300);
    container.show();
    QApplication::setActiveWindow(&container);
    view->setFocus();
    view->setString(QStringLiteral("alpha beta"));
    view->setSelectedRange(Range(0, 0));
    std::unique_ptr<QMenu> menu(view->makeContextMenu(nullptr));
    emit menu->aboutToShow();
    QHash<QString, bool> enabled;
    for (QAction *item : menu->actions()) {
        if (!item->isSeparator())
            enabled.insert(MenuItemAction::selector(*item), item->isEnabled());
    }
    EXPECT_FALSE(enabled.value(QStringLiteral("cut:")));
    EXPECT_FALSE(enabled.value(QStringLiteral("copy:")));
    EXPECT_FALSE(enabled.value(QStringLiteral("paste:"))) << "a view without its editor takes no commands";
    EXPECT_TRUE(enabled.value(QStringLiteral("selectAll:")));
    EXPECT_TRUE(enabled.value(QStringLiteral("splitSection:"))) << "the container handles it";
    EXPECT_FALSE(enabled.value(QStringLiteral("duplicateSection:"))) << "nobody handles it";

    contextMenuItem(*menu, SectionTextView::splitMenuItemIdentifier)->trigger();
    EXPECT_EQ(container.performed, QStringList{"splitSection:"});
    for (QAction *item : menu->actions()) {
        if (MenuItemAction::selector(*item) == QLatin1String("selectAll:"))
            item->trigger();
    }
    EXPECT_EQ(view->selectedRange(), Range(0, 10));
}
