#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include "Models/CalendarManagerEvent.h"
#include "Models/Section.h"
#include "OrvexFoundation/Collections/IndexPath.h"
#include "OrvexFoundation/Dates/Day.h"

namespace ondrix {

class SidebarItem;

/// A drop proposed on the sidebar: what is dragged, onto which node, at
/// which child position and at which proposed place in the outline. Which
/// drops are allowed and what they do is decided where the sidebar is shown.
class ONDRIX_LISTS_EXPORT SidebarDragOperation {
public:
    struct MoveCategory {
        QList<std::shared_ptr<SidebarItem>> categories;
        std::shared_ptr<SidebarItem> to;
        std::optional<qsizetype> at;
        orvex::IndexPath proposedIndexPath;
    };
    struct MoveDocuments {
        QList<std::shared_ptr<SidebarItem>> documents;
        std::shared_ptr<SidebarItem> to;
        std::optional<qsizetype> at;
        orvex::IndexPath proposedIndexPath;
    };
    struct MoveArchive {
        std::shared_ptr<SidebarItem> archive;
        std::shared_ptr<SidebarItem> to;
        orvex::IndexPath proposedIndexPath;
    };
    struct MoveSections {
        QList<Section> sections;
        std::shared_ptr<SidebarItem> to;
        orvex::IndexPath proposedIndexPath;
    };
    struct CopySections {
        QList<Section> sections;
        std::shared_ptr<SidebarItem> to;
        orvex::IndexPath proposedIndexPath;
    };
    struct AddSectionForEvent {
        CalendarManagerEvent event;
        std::shared_ptr<SidebarItem> to;
        orvex::IndexPath proposedIndexPath;
    };
    struct AddSectionForDay {
        orvex::Day day;
        std::shared_ptr<SidebarItem> to;
        orvex::IndexPath proposedIndexPath;
    };
    using Case = std::variant<MoveCategory, MoveDocuments, MoveArchive, MoveSections, CopySections, AddSectionForEvent,
                              AddSectionForDay>;

    /// Any of the cases above.
    template <typename Operation>
        requires std::is_constructible_v<Case, Operation>
    SidebarDragOperation(Operation operation) : m_case(std::move(operation)) {}

    [[nodiscard]] const Case &operationCase() const { return m_case; }

    /// The categories, the projects or the archive dragged; none for notes, events and days.
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> draggedItems() const;
    [[nodiscard]] std::shared_ptr<SidebarItem> targetItem() const;
    /// The child position of category and project moves; none otherwise.
    [[nodiscard]] std::optional<qsizetype> siblingIndex() const;
    [[nodiscard]] orvex::IndexPath destinationIndexPath() const;

private:
    Case m_case;
};

} // namespace ondrix
