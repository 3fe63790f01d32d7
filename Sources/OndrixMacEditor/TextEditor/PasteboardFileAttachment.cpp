#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"

#include <QFile>
#include <QFileInfo>
#include "NSItemProvider/PasteboardType.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"
#include "Platform/Values/Json.h"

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
                    {pasteboardFileAttachmentInfoKey, platform::writeJson(m_attachmentInfo.encoded())}});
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
        infoValue.metaType().id() != QMetaType::QByteArray ||
        infoValue.toByteArray().size() > maximumAttachmentInfoSize)
        return std::nullopt;
    const QUrl url(urlValue.toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
        return std::nullopt;
    try {
        return PasteboardFileAttachment(
            url, InlineMetadata::AttachmentInfo::decoded(platform::readJsonObject(infoValue.toByteArray())));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

/// The file's own type identifier; "" when none is known.
QString pasteboardFileAttachmentFileType(const QUrl &fileURL) {
    return platform::TypeIdentifierRegistry::shared()
        .typeIdentifierForFilenameExtension(QFileInfo(fileURL.path()).suffix())
        .value_or(QString());
}

} // namespace

QStringList PasteboardFileAttachment::writableTypes() const {
    QStringList types{PasteboardType::fileAttachment(), PasteboardType::platformIndependentFileURL()};
    const QString own = pasteboardFileAttachmentFileType(m_fileURL);
    if (!own.isEmpty())
        types.append(own);
    return types;
}

std::optional<QVariant> PasteboardFileAttachment::pasteboardPropertyList(const QString &forType) const {
    if (forType == PasteboardType::fileAttachment())
        return QVariant(archivedData());
    if (forType == pasteboardFileAttachmentFileType(m_fileURL)) {
        QFile file(m_fileURL.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QVariant(file.readAll());
    }
    if (forType == PasteboardType::platformIndependentFileURL())
        return QVariant(m_fileURL.toString(QUrl::FullyEncoded));
    return std::nullopt;
}

void PasteboardFileAttachment::writeTo(platform::Pasteboard &board) const {
    // The platform's type names meet this desktop's formats here only.
    for (const QString &type : writableTypes()) {
        const std::optional<QVariant> value = pasteboardPropertyList(type);
        if (!value)
            continue;
        if (type == PasteboardType::platformIndependentFileURL()) {
            board.setData(m_fileURL.toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
        } else if (type == PasteboardType::fileAttachment()) {
            board.setData(value->toByteArray(), type);
        } else if (const std::optional<QString> mimeType =
                       platform::TypeIdentifierRegistry::shared().preferredMIMEType(type)) {
            board.setData(value->toByteArray(), *mimeType);
        }
    }
}

} // namespace ondrix
