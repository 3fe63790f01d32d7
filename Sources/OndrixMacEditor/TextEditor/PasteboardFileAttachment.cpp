#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"

#include "Platform/Archiving/KeyedArchive.h"

namespace ondrix {

namespace {
const QString pasteboardFileAttachmentURLKey = QStringLiteral("fileURL");
const QString pasteboardFileAttachmentInfoKey = QStringLiteral("attachmentInfo");
} // namespace

PasteboardFileAttachment::PasteboardFileAttachment(QUrl fileURL, InlineMetadata::AttachmentInfo attachmentInfo)
    : m_fileURL(std::move(fileURL)), m_attachmentInfo(std::move(attachmentInfo)) {}

QByteArray PasteboardFileAttachment::archivedData() const {
    return platform::KeyedArchive::archivedData(
        QVariantMap{{pasteboardFileAttachmentURLKey, m_fileURL.toString(QUrl::FullyEncoded)},
                    {pasteboardFileAttachmentInfoKey, m_attachmentInfo.encoded()}});
}

std::optional<PasteboardFileAttachment> PasteboardFileAttachment::unarchived(const QByteArray &data) {
    QVariant root;
    try {
        root = platform::KeyedArchive::unarchivedObject(data);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (root.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap dictionary = root.toMap();
    const QVariant urlValue = dictionary.value(pasteboardFileAttachmentURLKey);
    const QVariant infoValue = dictionary.value(pasteboardFileAttachmentInfoKey);
    if (dictionary.size() != 2 || urlValue.metaType().id() != QMetaType::QString ||
        infoValue.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QUrl url(urlValue.toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
        return std::nullopt;
    try {
        return PasteboardFileAttachment(url, InlineMetadata::AttachmentInfo::decoded(infoValue.toMap()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace ondrix
