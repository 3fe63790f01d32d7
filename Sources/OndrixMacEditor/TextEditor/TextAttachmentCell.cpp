/*
 * Looks up the cell that draws an attachment, giving null when the attachment is no holder or
 * holds no cell.
 */
#include "OndrixMacEditor/TextEditor/TextAttachmentCell.h"

namespace ondrix {

TextAttachmentCell::~TextAttachmentCell() = default;
TextAttachmentCellHolder::~TextAttachmentCellHolder() = default;

CellTextAttachment::CellTextAttachment(std::shared_ptr<TextAttachmentCell> cell) : m_cell(std::move(cell)) {}

CellTextAttachment::~CellTextAttachment() = default;

std::shared_ptr<TextAttachmentCell> attachmentCell(const platform::TextAttachment &attachment) {
    // The holder is a separate base class, hence the run-time cast.
    const auto *holder = dynamic_cast<const TextAttachmentCellHolder *>(&attachment);
    return holder ? holder->attachmentCell() : nullptr;
}

} // namespace ondrix
