/*
 * Builds a drag operation from each of its seven case types and asks every one the same four
 * questions: dragged items, target, sibling index and destination path. The table holds the
 * expected answers. Cases that drag notes, an event or a day have no sidebar items to report and
 * answer with an empty list.
 */
#include "DataSources/Sidebar/SidebarDragOperation.h"

#include <gtest/gtest.h>
#include "DataSources/Sidebar/SidebarItem.h"

using namespace ondrix;

TEST(SidebarDragOperationTests, EveryCaseAnswersTheFourQuestions) {
    // The three nodes carry no data and are told apart as objects, since pointers are compared.
    const SidebarItemPtr a = SidebarItem::create();
    const SidebarItemPtr b = SidebarItem::create();
    const SidebarItemPtr target = SidebarItem::create();
    const orvex::IndexPath path{1, 2};
    const struct {
        const char *name;
        SidebarDragOperation operation;
        QList<SidebarItemPtr> dragged;
        SidebarItemPtr target;
        // Only the projects case passes a position, 3; elsewhere the answer is empty and not 0,
        // which would be a real position.
        std::optional<qsizetype> sibling;
    } cases[] = {
        {"categories to the root level", SidebarDragOperation::MoveCategory{{b, a}, nullptr, std::nullopt, path}, {b, a}, nullptr,
         std::nullopt},
        {"projects into a category", SidebarDragOperation::MoveDocuments{{a}, target, 3, path}, {a}, target, 3},
        {"an archive", SidebarDragOperation::MoveArchive{a, target, path}, {a}, target, std::nullopt},
        {"notes moved", SidebarDragOperation::MoveSections{{Section()}, target, path}, {}, target, std::nullopt},
        {"notes copied", SidebarDragOperation::CopySections{{Section()}, target, path}, {}, target, std::nullopt},
        {"an event", SidebarDragOperation::AddSectionForEvent{CalendarManagerEvent(), target, path}, {}, target, std::nullopt},
        {"a day", SidebarDragOperation::AddSectionForDay{orvex::Day(), target, path}, {}, target, std::nullopt},
    };
    for (const auto &c : cases) {
        // Order counts: {b, a} must come back as {b, a}.
        EXPECT_EQ(c.operation.draggedItems(), c.dragged) << c.name;
        EXPECT_EQ(c.operation.targetItem(), c.target) << c.name;
        EXPECT_EQ(c.operation.siblingIndex(), c.sibling) << c.name;
        EXPECT_EQ(c.operation.destinationIndexPath(), path) << c.name;
    }
}
