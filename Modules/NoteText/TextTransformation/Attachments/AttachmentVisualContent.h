#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <memory>
#include <optional>
#include "TextTransformation/Attachments/AttachmentImageProvider.h"

namespace ondrix {

struct AttachmentDisplayInfo;

/// What a thumbnail shows: a picture fetched from its provider when drawn,
/// or the icon of a file type (no extension: a file without local data).
class ONDRIX_NOTE_TEXT_EXPORT AttachmentVisualContent {
public:
    [[nodiscard]] static AttachmentVisualContent image(std::shared_ptr<const AttachmentImageProvider> provider) {
        AttachmentVisualContent content;
        content.m_provider = std::move(provider);
        return content;
    }
    [[nodiscard]] static AttachmentVisualContent icon(std::optional<QString> fileExtension) {
        AttachmentVisualContent content;
        content.m_fileExtension = std::move(fileExtension);
        return content;
    }
    /// A picture when the file can be shown as one and its picture loads;
    /// otherwise the icon of the file's extension, so that a file whose
    /// picture cannot be decoded (or is still being rendered) still shows
    /// what it is.
    [[nodiscard]] static AttachmentVisualContent forDisplayInfo(const std::shared_ptr<const AttachmentDisplayInfo> &info);

    [[nodiscard]] bool isImage() const { return m_provider != nullptr; }
    [[nodiscard]] const std::shared_ptr<const AttachmentImageProvider> &provider() const { return m_provider; }
    [[nodiscard]] const std::optional<QString> &fileExtension() const { return m_fileExtension; }

private:
    AttachmentVisualContent() = default;
    std::shared_ptr<const AttachmentImageProvider> m_provider;
    std::optional<QString> m_fileExtension;
};

} // namespace ondrix
