/*
 * Checks how sidebar nodes are made, stored, ordered and walked. Factories turn documents,
 * categories, section types and day ranges into nodes with an identifier, icon and colour.
 * propertyDictionary() and withPropertyDictionary() carry a whole tree out and back, with the type
 * as a raw string inside, and reading replaces bad entries with defaults. The last tests cover
 * sorting by title and the order and depth of nodes in a tree.
 */
#include "DataSources/Sidebar/SidebarItem.h"

#include <gtest/gtest.h>
#include <algorithm>
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// The listed notes come on top of the regular ones rather than being part of them: (1, 0, 1, 1)
// gives three sections, one regular and two on the list. In each group the hidden ones come first,
// so hidden should not exceed notes.
Document sidebarTestProject(int notes, int hidden, int hiddenOnTheList = 0, int visibleOnTheList = 0) {
    QList<Section> sections;
    for (int i = 0; i < notes; ++i) {
        Section section;
        section.setType(SectionType::regular);
        section.setIsHidden(i < hidden);
        sections.append(section);
    }
    for (int i = 0; i < hiddenOnTheList + visibleOnTheList; ++i) {
        Section section;
        section.setType(SectionType::onTheOndrix);
        section.setIsHidden(i < hiddenOnTheList);
        sections.append(section);
    }
    Document document = Document::withIdentifier(QStringLiteral("P1"));
    document.setTitle(QStringLiteral("Garden"));
    document.setSections(sections);
    return document;
}

} // namespace

TEST(SidebarItemTests, ProjectNodeCountsNotesAndMarksTheList) {
    // In the last row one regular and one visible listed note make a count of 2. The hidden listed
    // note is left out because three notes in all is below 11, and the visible one sets the flag.
    const struct {
        int notes, hidden, hiddenOnList, visibleOnList;
        float count;
        bool flag;
    } cases[] = {
        {3, 1, 0, 0, 2, false},    // below 11 hidden notes do not count
        {12, 5, 0, 0, 12, false},  // from 11 on every note counts
        {11, 11, 0, 0, 11, false},
        {0, 0, 0, 0, 0, false},    // no notes: no mark
        {0, 0, 1, 0, 0, false},    // the only listed note is hidden
        {1, 0, 1, 1, 2, true},
    };
    for (const auto &c : cases) {
        const auto item = SidebarItem::forDocument(sidebarTestProject(c.notes, c.hidden, c.hiddenOnList, c.visibleOnList));
        EXPECT_EQ(item->iconParameter(), c.count) << c.notes << "/" << c.hidden;
        EXPECT_EQ(item->iconFlag(), c.flag) << c.notes << "/" << c.hidden;
        EXPECT_EQ(item->iconName(), QStringLiteral("sidebarIconRibbon"));
        EXPECT_EQ(item->identifier(), QStringLiteral("P1"));
    }
}

TEST(SidebarItemTests, TypeRawValuesReadBackAndRejectWhatTheyDoNotKnow) {
    const orvex::DayRange range(orvex::Day::relativeDaysFromToday(0), orvex::Day::relativeDaysFromToday(2), QStringLiteral("Soon"));
    // Covers types with a section type, with a day range, with a kind alone, and the default type,
    // since each has its own way of being written.
    for (const auto &type : {SidebarItemType::overview(SectionType::onTheOndrix), SidebarItemType::overview(SectionType::regular),
                             SidebarItemType::dateOverview(range), SidebarItemType::plain(SidebarItemType::Kind::header),
                             SidebarItemType::plain(SidebarItemType::Kind::archive), SidebarItemType()}) {
        EXPECT_EQ(SidebarItemType::fromRawValue(type.rawValue()), type) << type.rawValue().toStdString();
    }
    // Pins the text itself, because a round trip would still pass if the writer and the reader
    // changed together.
    EXPECT_EQ(SidebarItemType::overview(SectionType::regular).rawValue(), QStringLiteral("overview:50"));
    EXPECT_EQ(SidebarItemType::overview(SectionType::onTheOndrix).rawValue(), QStringLiteral("overview:0"));
    // Reading is strict: an unknown or missing number, a space before the number, a capital
    // letter, empty text and a malformed date payload each give no type rather than a near match.
    for (const char *text : {"overview:7", "overview:", "overview:x", "overview: 50", "Header", "",
                             "dateOverview:{\"start\":\"2026-12-13\"}", "dateOverview:", "dateOverview:e30=\n"})
        EXPECT_FALSE(SidebarItemType::fromRawValue(QString::fromUtf8(text))) << text;
}

TEST(SidebarItemTests, PropertyDictionaryRoundTripKeepsTreeAndDropsFilter) {
    auto root = SidebarItem::header(QStringLiteral("Projects"), QStringLiteral("H"));
    Category category(QStringLiteral("C"), QStringLiteral("Work"));
    category.setColor(QStringLiteral("categoryBlue"));
    auto categoryItem = SidebarItem::forCategory(category);
    // Two regular notes and one visible listed note give the count 3 and the set flag that the
    // copy is checked for below.
    auto project = SidebarItem::forDocument(sidebarTestProject(2, 0, 0, 1));
    project->setIsHidden(true);
    auto untitled = SidebarItem::create();
    categoryItem->setChildren({project, untitled});
    root->setChildren({categoryItem, SidebarItem::overviewFor(SectionType::regular, QStringLiteral("O"))});
    // This item does have a filter, and the assertion on it gives meaning to the last check, where
    // the filter is gone after a round trip.
    const auto today = SidebarItem::dateOverview(orvex::DayRange(orvex::Day::relativeDaysFromToday(0)), QStringLiteral("T"));
    ASSERT_TRUE(today->filter());

    const auto copy = SidebarItem::withPropertyDictionary(root->propertyDictionary());
    // Nodes compare by identity, so the trees are compared through their dictionaries.
    EXPECT_EQ(copy->propertyDictionary(), root->propertyDictionary());
    ASSERT_EQ(copy->children().size(), 2);
    const auto copiedCategory = copy->children().at(0);
    // Reading has to rebuild the parent links inside the new tree. The parent is the copy, not the
    // original root, and level() depends on these links.
    EXPECT_EQ(copiedCategory->parent(), copy);
    EXPECT_EQ(copiedCategory->color(), QStringLiteral("categoryBlue"));
    ASSERT_EQ(copiedCategory->children().size(), 2);
    const auto copiedProject = copiedCategory->children().at(0);
    EXPECT_EQ(copiedProject->parent(), copiedCategory);
    EXPECT_EQ(copiedProject->level(), 1);   // in one category; the header does not count
    EXPECT_TRUE(copiedProject->isHidden());
    EXPECT_EQ(copiedProject->iconParameter(), 3.0f);
    EXPECT_EQ(copiedProject->iconFlag(), true);
    EXPECT_EQ(copiedCategory->children().at(1)->title(), std::nullopt);
    EXPECT_EQ(copy->children().at(1)->type(), SidebarItemType::overview(SectionType::regular));

    // A missing title is left out of the dictionary altogether, while an empty child list is still
    // written as an empty list.
    const QVariantMap untitledDictionary = untitled->propertyDictionary();
    EXPECT_FALSE(untitledDictionary.contains(QStringLiteral("title")));
    EXPECT_FALSE(untitledDictionary.contains(QStringLiteral("filter")));
    EXPECT_EQ(untitledDictionary.value(QStringLiteral("children")), QVariantList());
    EXPECT_FALSE(SidebarItem::withPropertyDictionary(today->propertyDictionary())->filter());
}

TEST(SidebarItemTests, BadEntriesFallBackToDefaults) {
    // Each entry has a wrong value: a type with an unknown number, a number as title, a word as
    // flag and text as child list. None is converted, so 5 does not become the title "5", and one
    // bad entry does not spoil the rest.
    const auto item = SidebarItem::withPropertyDictionary({{QStringLiteral("type"), QStringLiteral("overview:7")},
                                                           {QStringLiteral("title"), 5},
                                                           {QStringLiteral("isHidden"), QStringLiteral("yes")},
                                                           {QStringLiteral("children"), QStringLiteral("none")}});
    EXPECT_EQ(item->type(), SidebarItemType());
    EXPECT_EQ(item->title(), std::nullopt);
    EXPECT_FALSE(item->isHidden());
    EXPECT_TRUE(item->children().isEmpty());
    // No identifier was given, so one is made. 36 characters is a UUID written with its 4 hyphens
    // and without braces.
    EXPECT_EQ(item->identifier().size(), 36);  // a fresh UUID
}

TEST(SidebarItemTests, InitialisersGiveTheirIdentifiersIconsAndColours) {
    // Without a category the archive takes the fixed identifier archive_other and no colour. With
    // one it joins "archive_" to the category's identifier and takes over its colour, so C7 gives
    // archive_C7.
    const auto archive = SidebarItem::archiveForCategory(nullptr);
    EXPECT_EQ(archive->identifier(), QStringLiteral("archive_other"));
    EXPECT_EQ(archive->color(), std::nullopt);
    Category category(QStringLiteral("C7"), QStringLiteral("Home"));
    category.setColor(QStringLiteral("#FF0000"));
    EXPECT_EQ(SidebarItem::archiveForCategory(&category)->identifier(), QStringLiteral("archive_C7"));
    EXPECT_EQ(SidebarItem::archiveForCategory(&category)->color(), QStringLiteral("#FF0000"));
    const auto listed = SidebarItem::overviewFor(SectionType::onTheOndrix, QStringLiteral("L"));
    EXPECT_EQ(listed->color(), QStringLiteral("accentColor"));
    EXPECT_EQ(listed->iconName(), QStringLiteral("sidebarIconOnTheOndrix"));
    EXPECT_EQ(SidebarItem::overviewFor(SectionType::regular, QStringLiteral("R"))->iconName(), std::nullopt);
    EXPECT_EQ(SidebarItem::trash(QStringLiteral("B"))->color(), QStringLiteral("trashGray"));
    EXPECT_EQ(SidebarItem::searchAll(QStringLiteral("All"), QStringLiteral("S"))->color(), QStringLiteral("categoryPurple"));
    // The node's title comes from the title of the day range.
    EXPECT_EQ(SidebarItem::dateOverview(orvex::DayRange(orvex::Day::relativeDaysFromToday(0), std::nullopt, QStringLiteral("Now")),
                                        QStringLiteral("D"))->title(),
              QStringLiteral("Now"));
}

TEST(SidebarItemTests, OrderPutsTitlesNumericallyThenUntitledLast) {
    // Digits compare as numbers, so 2 comes before 10; comparing character by character would put
    // "Item 10" first.
    auto ten = SidebarItem::withTitle(QStringLiteral("Item 10"), QStringLiteral("a"), std::nullopt, nullptr);
    auto two = SidebarItem::withTitle(QStringLiteral("Item 2"), QStringLiteral("b"), std::nullopt, nullptr);
    auto untitled = SidebarItem::create();
    // The untitled node starts in front so that the sort has to move it to the end.
    QList<SidebarItemPtr> items{untitled, ten, two};
    std::sort(items.begin(), items.end(), sidebarItemPrecedes);
    EXPECT_EQ(items, (QList<SidebarItemPtr>{two, ten, untitled}));
    const auto twin = SidebarItem::withTitle(QStringLiteral("Item 2"), QStringLiteral("b"), std::nullopt, nullptr);
    EXPECT_NE(twin, two);  // same contents, another node
    // Neither of two equal items may precede the other, as std::sort requires a strict weak
    // ordering.
    EXPECT_FALSE(*twin < *two);
    EXPECT_FALSE(*two < *twin);
}

TEST(SidebarItemTests, DescendantsComeChildrenFirstAndLevelsCountCategories) {
    using Kind = SidebarItemType::Kind;
    // The name serves as both title and identifier, so results can be compared as plain names.
    const auto node = [](const char *name, Kind kind) {
        auto item = SidebarItem::withTitle(QString::fromUtf8(name), QString::fromUtf8(name), std::nullopt, nullptr);
        item->setType(SidebarItemType::plain(kind));
        return item;
    };
    auto r = node("R", Kind::header), a = node("A", Kind::category), b = node("B", Kind::category);
    auto c = node("C", Kind::archive), d = node("D", Kind::document), e = node("E", Kind::document);
    // Two branches below R: A holds archive C, which holds E, and B holds D.
    r->setChildren({a, b});
    a->setChildren({c});
    b->setChildren({d});
    c->setChildren({e});
    const auto names = [](const QList<SidebarItemPtr> &items) {
        QStringList result;
        for (const auto &item : items)
            result << item->identifier();
        return result;
    };
    // Each child's own descendants come in the same order, children first.
    EXPECT_EQ(names(r->descendants()), (QStringList{"A", "B", "C", "E", "D"}));
    // An excluded node takes its whole branch with it: leaving out B drops D as well.
    EXPECT_EQ(names(r->descendants({b})), (QStringList{"A", "C", "E"}));
    // Nearest ancestor first, ending at the root.
    EXPECT_EQ(names(d->ancestors()), (QStringList{"B", "R"}));
    // A category does not count itself, so A is at 0. E is at 1 although it lies three steps below
    // R, because A is the only category above it.
    const struct { SidebarItemPtr item; int level; } levels[] = {{r, 0}, {a, 0}, {c, 1}, {d, 1}, {e, 1}};
    for (const auto &testCase : levels)
        EXPECT_EQ(testCase.item->level(), testCase.level) << testCase.item->identifier().toStdString();
}
