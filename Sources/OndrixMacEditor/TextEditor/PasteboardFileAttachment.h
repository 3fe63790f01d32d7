#pragma once
#include <QByteArray>
#include <QUrl>
#include <optional>
#include "Models/InlineMetadata.h"

namespace ondrix {

/// A file attachment dragged or copied out of note text: the attachment's
/// file on disk and its description. It travels as a keyed archive of
/// {"fileURL": the file URL's text, "attachmentInfo": the description's
/// keyed form}.
class PasteboardFileAttachment {
public:
    PasteboardFileAttachment(QUrl fileURL, InlineMetadata::AttachmentInfo attachmentInfo);

    [[nodiscard]] const QUrl &fileURL() const { return m_fileURL; }
    [[nodiscard]] const InlineMetadata::AttachmentInfo &attachmentInfo() const { return m_attachmentInfo; }

    [[nodiscard]] QByteArray archivedData() const;
    /// Any program can put data under this type, so reading accepts exactly
    /// the shape above, through the closed keyed-archive reader: a local file
    /// URL and a complete description. None for anything else.
    [[nodiscard]] static std::optional<PasteboardFileAttachment> unarchived(const QByteArray &data);

private:
    QUrl m_fileURL;
    InlineMetadata::AttachmentInfo m_attachmentInfo;
};

} // namespace ondrix
