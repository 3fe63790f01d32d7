#pragma once
#include <QByteArray>
#include <QUrl>
#include <QStringList>
#include <optional>
#include "Models/InlineMetadata.h"

namespace platform {
class Pasteboard;
} // namespace platform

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

    /// What it offers, in this order: the archive under the file-attachment
    /// type, the file URL as a URL list, and the file's contents under its
    /// MIME type when that is known.
    [[nodiscard]] QStringList writableTypes() const;
    /// The data of one of those types; none when the file cannot be read.
    [[nodiscard]] std::optional<QByteArray> pasteboardData(const QString &forType) const;
    /// Writes every type it can give to the board.
    void writeTo(platform::Pasteboard &board) const;
    /// Any program can put data under this type, so reading accepts exactly
    /// the shape above, through the closed keyed-archive reader: a local file
    /// URL and a complete description. None for anything else.
    [[nodiscard]] static std::optional<PasteboardFileAttachment> unarchived(const QByteArray &data);

private:
    [[nodiscard]] QString fileMimeType() const;

    QUrl m_fileURL;
    InlineMetadata::AttachmentInfo m_attachmentInfo;
};

} // namespace ondrix
