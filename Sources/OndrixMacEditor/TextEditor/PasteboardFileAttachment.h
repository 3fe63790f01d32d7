#pragma once
#include "OndrixMacEditorExport.h"
#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>
#include "Models/InlineMetadata.h"

namespace platform {
class Pasteboard;
} // namespace platform

namespace ondrix {

/// A file attachment dragged or copied out of note text: the attachment's
/// file on disk and its description. It travels as a keyed archive of
/// {"fileURL": the file URL's text, "attachmentInfo": the description's JSON
/// as data}, beside the file's URL and the file's own bytes.
class ONDRIX_MAC_EDITOR_EXPORT PasteboardFileAttachment {
public:
    PasteboardFileAttachment(QUrl fileURL, InlineMetadata::AttachmentInfo attachmentInfo);

    [[nodiscard]] const QUrl &fileURL() const { return m_fileURL; }
    [[nodiscard]] const InlineMetadata::AttachmentInfo &attachmentInfo() const { return m_attachmentInfo; }

    [[nodiscard]] QByteArray archivedData() const;
    /// The file-attachment type, "public.file-url", and the file's own type
    /// identifier when one is known for its extension.
    [[nodiscard]] QStringList writableTypes() const;
    /// The archive (data) for the file-attachment type, the file URL's text
    /// for "public.file-url", the file's bytes for its own type (none when
    /// it cannot be read); none for any other type.
    [[nodiscard]] std::optional<QVariant> pasteboardPropertyList(const QString &forType) const;
    /// Writes every type it can give to a board of this desktop: the file
    /// URL as a URL list ("text/uri-list") and the file's bytes under its
    /// MIME type, so other programs take the file, and the archive for notes.
    void writeTo(platform::Pasteboard &board) const;
    /// The most description JSON an archive may carry.
    static constexpr qsizetype maximumAttachmentInfoSize = 64 * 1024;
    /// Any program can put data under this type, so reading accepts exactly
    /// the shape above, through the closed keyed-archive reader: a local file
    /// URL and a complete description. None for anything else.
    [[nodiscard]] static std::optional<PasteboardFileAttachment> unarchived(const QByteArray &data);

private:
    QUrl m_fileURL;
    InlineMetadata::AttachmentInfo m_attachmentInfo;
};

} // namespace ondrix
