#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"

#include <QFile>
#include <QMimeDatabase>
#include "NSItemProvider/PasteboardType.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/Pasteboard/Pasteboard.h"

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

QString PasteboardFileAttachment::fileMimeType() const {
    // Known by the name first, then by the contents; the generic byte
    // stream says nothing and is not offered.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(m_fileURL.toLocalFile());
    return type.isValid() && !type.isDefault() ? type.name() : QString();
}

QStringList PasteboardFileAttachment::writableTypes() const {
    QStringList types{PasteboardType::fileAttachment(), QStringLiteral("text/uri-list")};
    const QString mimeType = fileMimeType();
    if (!mimeType.isEmpty() && !types.contains(mimeType))
        types.append(mimeType);
    return types;
}

std::optional<QByteArray> PasteboardFileAttachment::pasteboardData(const QString &forType) const {
    if (forType == PasteboardType::fileAttachment())
        return archivedData();
    if (forType == QLatin1String("text/uri-list"))
        return m_fileURL.toEncoded() + "\r\n";
    if (forType.isEmpty() || forType != fileMimeType())
        return std::nullopt;
    QFile file(m_fileURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void PasteboardFileAttachment::writeTo(platform::Pasteboard &board) const {
    for (const QString &type : writableTypes())
        if (const std::optional<QByteArray> data = pasteboardData(type))
            board.setData(*data, type);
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
