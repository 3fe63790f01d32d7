#include "NSItemProvider/DecodedItemTextServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"
#include "Models/InlineMetadataText.h"

namespace ondrix {

DecodedItemTextServices::~DecodedItemTextServices() = default;

namespace {

/// One file name component from outside text; empty when nothing safe is left.
QString safeFileName(const QString &name) {
    QString safe = name.mid(name.lastIndexOf(u'/') + 1);
    safe.remove(QChar(u'\0'));
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        return {};
    return safe;
}

QString extensionOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot <= 0 ? QString() : fileName.mid(dot + 1);
}

QString baseNameOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot <= 0 ? fileName : fileName.left(dot);
}

/// Whether the attachment can be shown as a picture at full size.
bool canDisplayImage(const QFileInfo &file) {
    static const QSet<QString> imageExtensions = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                                  QStringLiteral("gif"),  QStringLiteral("tif"),  QStringLiteral("tiff"),
                                                  QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"),
                                                  QStringLiteral("bmp"),  QStringLiteral("ico")};
    const QString extension = extensionOf(file.fileName()).toLower();
    if (extension == QLatin1String("ondrixdrawing"))
        return true;
    if (extension == QLatin1String("pdf"))
        return file.size() < 10'000'000;
    if (!extension.isEmpty())
        return imageExtensions.contains(extension);
    return platform::imageWithContentsOfFile(file.filePath()).has_value();
}

/// The attachment character for a file in the store: the file becomes the
/// blob "<blob identifier>.<its extension>".
platform::AttributedString attachmentCharacter(const QString &path, Attachment::DisplayStyle displayStyle,
                                               Attachment::DisplaySize displaySize, Store &store,
                                               const platform::Attributes &existingAttributes) {
    const QFileInfo file(path);
    const InlineMetadata::AttachmentInfo info(newRecordIdentifier(), newRecordIdentifier(), baseNameOf(file.fileName()),
                                              std::nullopt, displayStyle, displaySize, canDisplayImage(file),
                                              file.fileName(), quint64(std::max<qint64>(0, file.size())));
    try {
        store.importBlob(QUrl::fromLocalFile(path), info.blobIdentifier() + u'.' + extensionOf(file.fileName()));
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            const auto *described = dynamic_cast<const platform::Error *>(&error);
            return QStringLiteral("Could not import file blob: ") +
                   (described ? described->description() : QString::fromUtf8(error.what()));
        });
        return {};
    }
    platform::MutableAttributedString character(QString(QChar(0xFFFC)), existingAttributes);
    addInlineMetadata(character, InlineMetadata::attachment(info), character.wholeRange());
    return character;
}

/// Writes the bytes as `fileName` in a private temporary folder and makes the
/// attachment character from it; the folder is removed afterwards.
platform::AttributedString insertWrittenFile(const QString &fileName, const QByteArray &bytes, bool bytesArePresent,
                                             const char *writeFailure, Attachment::DisplayStyle displayStyle,
                                             Attachment::DisplaySize displaySize, Store &store,
                                             const platform::Attributes &existingAttributes) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        orvex::Log().error([&] { return QString::fromLatin1(writeFailure) + QStringLiteral(": ") + folder.errorString(); });
        return {};
    }
    const QString path = QDir(folder.path()).filePath(fileName);
    if (bytesArePresent) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            orvex::Log().error([&] { return QString::fromLatin1(writeFailure) + QStringLiteral(": ") + file.errorString(); });
            return {};
        }
    }
    // Without bytes no file is written, and the import reports the failure.
    return attachmentCharacter(path, displayStyle, displaySize, store, existingAttributes);
}

} // namespace

RecordDecodedItemTextServices::RecordDecodedItemTextServices(QString linkAttributeKey)
    : m_linkAttributeKey(std::move(linkAttributeKey)) {}

void RecordDecodedItemTextServices::addLink(platform::MutableAttributedString &text, platform::Range range,
                                            const QString &urlString) const {
    text.addAttribute(m_linkAttributeKey, urlString, range);
}

platform::AttributedString RecordDecodedItemTextServices::attachmentString(
    const platform::Image &image, const std::optional<QString> &name, Attachment::DisplayStyle displayStyle,
    Attachment::DisplaySize displaySize, Store *store, const platform::Attributes &existingAttributes) const {
    if (!store)
        return {};
    QString fileName = safeFileName(name.value_or(QString()));
    if (fileName.isEmpty())
        fileName = QStringLiteral("Image");
    if (extensionOf(fileName).isEmpty())
        fileName += QStringLiteral(".jpeg");
    const std::optional<QByteArray> jpeg = image.jpegData(0.9);
    return insertWrittenFile(fileName, jpeg.value_or(QByteArray()), jpeg.has_value(), "Failed to import image",
                             displayStyle, displaySize, *store, existingAttributes);
}

platform::AttributedString RecordDecodedItemTextServices::attachmentString(
    const QByteArray &fileData, const QString &utiString, const QString &filenameWithoutExtension,
    Attachment::DisplayStyle displayStyle, Attachment::DisplaySize displaySize, Store *store,
    const platform::Attributes &existingAttributes) const {
    if (!store)
        return {};
    QString fileName = safeFileName(filenameWithoutExtension);
    if (fileName.isEmpty())
        fileName = QStringLiteral("Data");
    if (const std::optional<QString> extension =
            platform::TypeIdentifierRegistry::shared().preferredFilenameExtension(utiString))
        fileName += u'.' + *extension;
    return insertWrittenFile(fileName, fileData, true, "Failed to paste data", displayStyle, displaySize, *store,
                             existingAttributes);
}

} // namespace ondrix
