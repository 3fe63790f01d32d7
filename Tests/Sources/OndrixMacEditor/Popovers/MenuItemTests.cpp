/*
 * These tests define the behaviour of the MenuItem model and of the static readers that accept any
 * kind of sender. An item keeps its children as an optional list: if none is stored, childItems()
 * asks the provider, stores a list it gets and links the children to the item. stateFor and
 * representedObjectFor take a std::any, so that model items, platform items and QActions can be
 * read through one call. Parent and target links are checked closely, since copying, replacing
 * children or destroying a controller must leave them correct.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QVariantMap>

#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/QActionMenuItem.h"

using namespace ondrix;

namespace {

// Stands in for a native menu item whose flags can be set freely, including combinations a real
// menu would hardly produce.
struct FakePlatformItem : PlatformMenuItem {
    bool enabled = true, on = false, highlighted = false;
    std::any object;
    bool isEnabled() const override { return enabled; }
    bool isOn() const override { return on; }
    bool isHighlighted() const override { return highlighted; }
    std::any representedObject() const override { return object; }
};

// A missing list and an empty one both give an empty result, so this helper cannot tell them
// apart.
QStringList titles(const std::optional<QList<MenuItemPtr>> &items) {
    QStringList list;
    for (const auto &item : items.value_or(QList<MenuItemPtr>()))
        list.append(item->title);
    return list;
}

} // namespace

TEST(MenuItemModel, NewItemIsNormalAndEmpty) {
    const auto item = MenuItem::create();
    // The normal state has the value 1, not 0, so a fresh item already has a flag set.
    EXPECT_EQ(int(item->state), 1);
    EXPECT_EQ(item->title, "");
    EXPECT_FALSE(item->image || item->action || item->childItemProvider || item->storedChildItems());
    EXPECT_FALSE(item->hasChildItems());
}

TEST(MenuItemModel, ProviderIsAskedOnlyUntilItGivesAList) {
    // A missing answer is not stored: two reads ask twice, and the item still claims children
    // because the provider may yet deliver. An empty list is a real answer: it is stored after one
    // call, and hasChildItems() turns from true to false.
    const struct { const char *name; std::optional<QList<QString>> answer; bool hasChildrenAfter; int callsAfterTwoReads; } cases[] = {
        {"a list", QList<QString>{"a", "b"}, true, 1},
        {"none", std::nullopt, true, 2},
        {"an empty list", QList<QString>{}, false, 1},
    };
    for (const auto &c : cases) {
        const auto parent = MenuItem::create(QString("p"));
        int calls = 0;
        const auto answer = c.answer;
        parent->childItemProvider = [&calls, answer]() -> std::optional<QList<MenuItemPtr>> {
            ++calls;
            if (!answer)
                return std::nullopt;
            QList<MenuItemPtr> items;
            for (const QString &title : *answer)
                items.append(MenuItem::create(title));
            return items;
        };
        // The mere presence of a provider counts as having children. The question must not run the
        // provider, which may be costly.
        EXPECT_TRUE(parent->hasChildItems()) << c.name;
        EXPECT_EQ(calls, 0) << c.name;
        // The first read stores the list and the second has to use it, which the call count below
        // proves.
        const auto first = parent->childItems();
        (void)parent->childItems();
        EXPECT_EQ(calls, c.callsAfterTwoReads) << c.name;
        EXPECT_EQ(parent->hasChildItems(), c.hasChildrenAfter) << c.name;
        // Children made by the provider are linked to their parent as part of the read.
        for (const auto &child : first.value_or(QList<MenuItemPtr>()))
            EXPECT_EQ(child->parentItem(), parent) << c.name;
    }
}

TEST(MenuItemModel, WritingChildrenMovesParentLinks) {
    const auto parent = MenuItem::create(QString("p"));
    const auto kept = MenuItem::create(QString("kept"));
    const auto dropped = MenuItem::create(QString("dropped"));
    int calls = 0;
    parent->childItemProvider = [&calls] {
        ++calls;
        return std::optional<QList<MenuItemPtr>>(QList<MenuItemPtr>{});
    };
    parent->setChildItems(QList<MenuItemPtr>{kept, dropped});
    EXPECT_EQ(calls, 0) << "writing never asks the provider";
    // Replacing the list must also clear the link of every item that is no longer in it, or
    // "dropped" would still point to a parent that does not list it.
    parent->setChildItems(QList<MenuItemPtr>{kept});
    EXPECT_EQ(kept->parentItem(), parent);
    EXPECT_EQ(dropped->parentItem(), nullptr);
    // Writing none differs from writing an empty list: it forgets the stored children, so the next
    // read goes back to the provider.
    parent->setChildItems(std::nullopt);
    EXPECT_EQ(kept->parentItem(), nullptr);
    EXPECT_EQ(titles(parent->childItems()), QStringList());
    EXPECT_EQ(calls, 1) << "after none is written the provider is asked again";
}

TEST(MenuItemModel, CopyIsShallowAndLeavesChildrenWithTheSource) {
    const auto root = MenuItem::create(QString("root"));
    const auto source = MenuItem::create(QString("source"), nullptr, QString("open:"), nullptr, QString("payload"));
    source->setAttributedTitle(MenuItemAttributedTitle{"styled", std::nullopt});
    source->title = "plain";   // the copy takes both as they stand
    source->indentationLevel = 2;
    source->state = MenuItem::StateFlag::selected;
    root->setChildItems(QList<MenuItemPtr>{source});
    const auto child = MenuItem::create(QString("child"));
    source->setChildItems(QList<MenuItemPtr>{child});
    int calls = 0;
    // The provider only counts, so the zero at the end proves that copying did not load any
    // children.
    source->childItemProvider = [&calls] { ++calls; return std::optional<QList<MenuItemPtr>>(); };

    const auto copy = MenuItem::copying(*source);
    EXPECT_EQ(copy->title, "plain");
    EXPECT_EQ(copy->attributedTitle()->string, "styled");
    EXPECT_EQ(copy->action, QString("open:"));
    EXPECT_EQ(copy->indentationLevel, 2);
    EXPECT_EQ(copy->state, MenuItem::State(MenuItem::StateFlag::selected));
    EXPECT_EQ(std::any_cast<QString>(copy->representedObject), "payload");
    // The copy names the same parent as its source, although root was only ever given the source
    // as a child.
    EXPECT_EQ(copy->parentItem(), root);
    ASSERT_TRUE(copy->storedChildItems());
    // The copy lists the same child object, but the child's own parent link still leads to the
    // source. Following parentItem() from a child of the copy therefore does not return to the
    // copy.
    EXPECT_EQ(copy->storedChildItems()->first(), child);
    EXPECT_EQ(child->parentItem(), source);
    EXPECT_EQ(calls, 0);
}

TEST(MenuItemModel, EqualityIsIdentityAndHashIsTheTitle) {
    const auto a = MenuItem::create(QString("Same"));
    const auto b = MenuItem::create(QString("Same"));
    EXPECT_TRUE(*a == *a);
    EXPECT_FALSE(*a == *b);
    // Equal hashes for unequal items are allowed and only cause a collision. Because the hash
    // comes from the title, which can be changed, an item used as a key in a hash must not be
    // renamed while it is in there.
    EXPECT_EQ(qHash(*a), qHash(*b));
    EXPECT_EQ(qHash(*a), qHash(QString("Same")));
    const Menu m1(QString("m")), m2(QString("m"));
    EXPECT_FALSE(m1 == m2);
    EXPECT_EQ(qHash(m1), qHash(m2));
}

TEST(MenuItemModel, PlatformItemsMapToStates) {
    // The raw values are 1 normal, 2 highlighted, 4 disabled and 8 selected. Disabled and on
    // combine to 4 + 8 = 12. Highlighting counts only for an item that is enabled and not on, so a
    // row with all three true gives 8, and normal is left when nothing else applies.
    const struct { bool enabled, on, highlighted; int raw; } cases[] = {
        {false, true, false, 12}, {false, true, true, 12}, {false, false, true, 4}, {false, false, false, 4},
        {true, true, true, 8}, {true, true, false, 8}, {true, false, true, 2}, {true, false, false, 1},
    };
    for (const auto &c : cases) {
        FakePlatformItem item;
        item.enabled = c.enabled;
        item.on = c.on;
        item.highlighted = c.highlighted;
        // A std::any remembers the exact static type it was given, so the pointer is cast to the
        // interface first; otherwise it would be stored as a FakePlatformItem pointer.
        EXPECT_EQ(int(MenuItem::stateFor(std::any(static_cast<PlatformMenuItem *>(&item)))), c.raw)
            << c.enabled << c.on << c.highlighted;
    }
    const auto modelItem = MenuItem::create();
    modelItem->state = MenuItem::State::fromInt(0x30 | 2);   // bits outside the members stay
    // A model item's state is passed on as it is, not rebuilt from flags: 0x30 | 2 = 0x32.
    EXPECT_EQ(int(MenuItem::stateFor(std::any(modelItem))), 0x32);
    // An unknown sender and an empty one both count as normal.
    EXPECT_EQ(int(MenuItem::stateFor(std::any(QString("other")))), 1);
    EXPECT_EQ(int(MenuItem::stateFor(std::any())), 1);
}

TEST(MenuItemModel, QActionIsReadAsAPlatformItem) {
    QMenu menu;
    QAction *plain = menu.addAction("plain");
    QAction *checked = menu.addAction("checked");
    // An action has to be checkable before it can be checked, so the order of these two calls
    // matters.
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction *disabled = menu.addAction("disabled");
    disabled->setEnabled(false);
    QAction *active = menu.addAction("active");
    // A QAction has no highlight of its own; it counts as highlighted because it is the active
    // action of its menu.
    menu.setActiveAction(active);
    const struct { QAction *action; int raw; } cases[] = {{plain, 1}, {checked, 8}, {disabled, 4}, {active, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(int(MenuItem::stateFor(std::any(c.action))), c.raw) << c.action->text().toStdString();

    plain->setData(QVariantMap{{"documentTitle", "Project"}});
    const auto title = MenuItem::representedObjectFor(std::any(plain), MenuItem::RepresentedObjectKey::documentTitle);
    // The pointer form of any_cast returns null on a wrong type, so a mismatch fails the test here
    // instead of throwing in the next line.
    ASSERT_TRUE(std::any_cast<QVariant>(&title));
    EXPECT_EQ(std::any_cast<QVariant>(title).toString(), "Project");
    EXPECT_FALSE(MenuItem::representedObjectFor(std::any(checked), std::nullopt).has_value()) << "no data is none";
}

TEST(MenuItemModel, RepresentedObjectsAreReadByKeyOnlyFromDictionaries) {
    const auto dictionaryItem = MenuItem::create();
    // Model items carry their dictionary as a QHash of std::any and platform items as a
    // QVariantMap. The keyed lookup has to understand both.
    dictionaryItem->representedObject = QHash<QString, std::any>{{"sectionIdentifier", QString("S1")}};
    const auto textItem = MenuItem::create(QString("t"), nullptr, std::nullopt, nullptr, QString("plain"));
    FakePlatformItem platform;
    platform.object = QVariantMap{{"templateName", "Daily"}};
    using Key = MenuItem::RepresentedObjectKey;
    // Values come back as a QString or a QVariant depending on the source, and this brings both to
    // text. "none" means no value, while "?" marks a value of a type that was not expected.
    const auto text = [](const std::any &value) -> QString {
        if (const auto *string = std::any_cast<QString>(&value))
            return *string;
        if (const auto *variant = std::any_cast<QVariant>(&value))
            return variant->toString();
        return value.has_value() ? "?" : "none";
    };
    EXPECT_EQ(text(MenuItem::representedObjectFor(dictionaryItem, Key::sectionIdentifier)), "S1");
    EXPECT_EQ(text(MenuItem::representedObjectFor(dictionaryItem, Key::sectionTitle)), "none");
    EXPECT_EQ(text(MenuItem::representedObjectFor(textItem, std::nullopt)), "plain");
    // Asking for a key when the payload is plain text gives nothing; the text itself is not
    // returned in its place.
    EXPECT_EQ(text(MenuItem::representedObjectFor(textItem, Key::documentTitle)), "none");
    EXPECT_EQ(text(MenuItem::representedObjectFor(static_cast<PlatformMenuItem *>(&platform), Key::templateName)), "Daily");
    EXPECT_EQ(text(MenuItem::representedObjectFor(QString("not a sender"), std::nullopt)), "none");
    EXPECT_EQ(text(MenuItem::representedObjectFor(std::any(), std::nullopt)), "none");

    for (const QString raw : {"documentTitle", "documentIdentifier", "sectionTitle", "sectionIdentifier", "templateName",
                              "templateIdentifier"}) {
        // The type_identity argument carries no data and only tells the overloads which enum is
        // wanted.
        const auto key = fromRawValue(std::type_identity<Key>(), raw);
        ASSERT_TRUE(key) << raw.toStdString();
        EXPECT_EQ(rawValue(*key), raw);
    }
    // Raw values are case-sensitive, so a capital first letter is enough to be rejected.
    EXPECT_FALSE(fromRawValue(std::type_identity<Key>(), "DocumentTitle"));
}

TEST(MenuItemModel, DescriptionsIndentNestAndCapitaliseMenuTitles) {
    const auto leaf = MenuItem::create(QString("leaf"));
    leaf->indentationLevel = 2;
    const auto parent = MenuItem::create(QString("parent"));
    parent->childItemProvider = [leaf] { return std::optional<QList<MenuItemPtr>>(QList<MenuItemPtr>{leaf}); };
    const auto empty = MenuItem::create(QString("empty"));
    empty->setChildItems(QList<MenuItemPtr>{});
    // An item prints its indentation as spaces, two for level 2, then its title. If it has a child
    // list, a new line, a space and the children in brackets follow. The leaf has none and so
    // prints no brackets, while a stored empty list prints "[]".
    EXPECT_EQ(parent->description(), "parent\n [  leaf]");
    EXPECT_EQ(leaf->parentItem(), parent) << "describing reads the children";
    EXPECT_EQ(empty->description(), "empty\n []");

    const Menu menu(QString("mOVE to project-list"), QList<MenuItemPtr>{parent, empty});
    // Only the menu's own title is recased: each word starts with a capital, also after a hyphen,
    // and the rest becomes lower case. The item titles inside stay as they are, separated by
    // commas.
    EXPECT_EQ(menu.description(), "Move To Project-List\n [parent\n [  leaf], empty\n []]");
    EXPECT_EQ(Menu().description(), "\n []");
}

TEST(MenuItemModel, AnItemDoesNotKeepItsTargetAlive) {
    // The usual shape: a controller owns the menu whose items send to it.
    struct Controller final : MenuActionTarget {
        // Owning the items here closes the loop that would leak if an item held its target
        // strongly.
        QList<MenuItemPtr> menu;
        bool performMenuAction(const QString &, const MenuItemPtr &) override { return true; }
    };
    auto controller = std::make_shared<Controller>();
    const std::weak_ptr<Controller> watch = controller;
    controller->menu = {MenuItem::create(QStringLiteral("Open"), controller, QStringLiteral("open:"))};
    // The copy is kept outside the controller, so an item is still there to look at once the
    // controller and its menu are gone.
    const MenuItemPtr copy = MenuItem::copying(*controller->menu.first());
    EXPECT_EQ(copy->target.lock(), controller);
    // This drops the last strong reference. The controller must go at once, and the surviving copy
    // must then find no target instead of a dangling one.
    controller.reset();
    EXPECT_TRUE(watch.expired()) << "item -> target -> menu -> item must not hold itself alive";
    EXPECT_EQ(copy->target.lock(), nullptr);
}
