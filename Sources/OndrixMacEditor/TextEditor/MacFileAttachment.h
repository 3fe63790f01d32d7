#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/TextEditor/TextAttachmentCell.h"
#include "TextTransformation/StyleSheets/FileAttachment.h"

namespace ondrix {

class FileAttachmentCell;

/// The editor's file attachment: the framework's card with the attachment
/// type icons of the artwork, drawn by a `FileAttachmentCell`.
class ONDRIX_MAC_EDITOR_EXPORT MacFileAttachment final : public FileAttachment, public TextAttachmentCellHolder {
public:
    MacFileAttachment(std::shared_ptr<const AttachmentDisplayInfo> displayInfo, AttachmentAppearance appearance);
    ~MacFileAttachment() override;

    [[nodiscard]] std::shared_ptr<TextAttachmentCell> attachmentCell() const override;
    [[nodiscard]] const std::shared_ptr<FileAttachmentCell> &fileAttachmentCell() const { return m_cell; }

    /// The artwork image of that name ("attachmentFile" when there is none)
    /// as a template, square, 32 × the backing scale on a side, through the
    /// shared artwork cache.
    [[nodiscard]] std::optional<platform::Image> iconProvider(const QString &forIconIdentifier) const override;

private:
    std::shared_ptr<FileAttachmentCell> m_cell;
};

} // namespace ondrix
