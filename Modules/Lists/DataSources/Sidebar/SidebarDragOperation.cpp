/*
 * Answers questions about a proposed drop by looking at which case the variant holds; cases
 * without the asked value give an empty list or none.
 */
#include "DataSources/Sidebar/SidebarDragOperation.h"

#include "DataSources/Sidebar/SidebarItem.h"

namespace ondrix {

QList<std::shared_ptr<SidebarItem>> SidebarDragOperation::draggedItems() const {
    if (const auto *move = std::get_if<MoveCategory>(&m_case))
        return move->categories;
    if (const auto *move = std::get_if<MoveDocuments>(&m_case))
        return move->documents;
    if (const auto *move = std::get_if<MoveArchive>(&m_case))
        return {move->archive};
    return {};
}

std::shared_ptr<SidebarItem> SidebarDragOperation::targetItem() const {
    // Compiles only while every case has a member named to, so a new case needs one as well.
    return std::visit([](const auto &operation) { return operation.to; }, m_case);
}

std::optional<qsizetype> SidebarDragOperation::siblingIndex() const {
    if (const auto *move = std::get_if<MoveCategory>(&m_case))
        return move->at;
    if (const auto *move = std::get_if<MoveDocuments>(&m_case))
        return move->at;
    return std::nullopt;
}

orvex::IndexPath SidebarDragOperation::destinationIndexPath() const {
    // Likewise relies on proposedIndexPath being present in every case.
    return std::visit([](const auto &operation) { return operation.proposedIndexPath; }, m_case);
}

} // namespace ondrix
