/*
 * Turns a picture, raw bytes or a file on disk into a single character of text that stands for a
 * stored blob. Pictures and bytes are first written to a temporary file, whose path then takes the
 * same way as a file already on disk. The path entries describe the file in an AttachmentInfo and
 * pass it to the overload that takes one, where the import happens and the character is made. The
 * import comes first, so a character is returned only when its blob went in, and a caller
 * recognises failure by the empty result.
 */
#include "Editing/Insertion/AttachmentInsertion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"
#include "Platform/Images/Image.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"
#include "Models/InlineMetadataText.h"

namespace ondrix {

namespace {

// The part after the last dot: "a.tar.gz" gives "gz". The test `dot <= 0` covers both no dot (-1)
// and a leading dot (0), so ".profile" has no extension.
QString extensionOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot <= 0 ? QString() : fileName.mid(dot + 1);
}

// Cuts at the same dot as extensionOf, so the two halves fit together: "a.tar.gz" gives "a.tar",
// and ".profile" stays whole.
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
    // Lower case first, because the set and the comparisons below hold lower-case names: "JPG"
    // must match "jpg".
    const QString extension = extensionOf(file.fileName()).toLower();
    if (extension == QLatin1String("ondrixdrawing"))
        return true;
    // Size alone decides for a PDF: 9,999,999 bytes pass, 10,000,000 do not.
    if (extension == QLatin1String("pdf"))
        return file.size() < 10'000'000;
    // An extension settles the matter without opening the file, whatever the file contains.
    if (!extension.isEmpty())
        return imageExtensions.contains(extension);
    // Reached only by a name without an extension, so the cost of reading the picture is paid just
    // for those files.
    return platform::imageWithContentsOfFile(file.filePath()).has_value();
}

/// Writes the bytes as `fileName` in a private folder of its own, inserts
/// that file and removes the folder. Without bytes no file is written, and
/// the import reports the failure.
platform::AttributedString insertWrittenFile(const QString &fileName, const std::optional<QByteArray> &bytes,
                                             const char *writeFailure, Attachment::DisplayStyle displayStyle,
                                             Attachment::DisplaySize displaySize, BlobSink &store,
                                             const platform::Attributes &existingAttributes) {
    QTemporaryDir folder; // mode 0700, removed with everything in it on return
    if (!folder.isValid()) {
        orvex::Log().error([&] { return QString::fromLatin1(writeFailure) + QStringLiteral(": ") + folder.errorString(); });
        return {};
    }
    const QString path = QDir(folder.path()).filePath(fileName);
    if (bytes) {
        QFile file(path);
        // QFile buffers what is written, so an error such as a full disk may show only at the
        // flush. Checking the count and the flush keeps a truncated file from being imported.
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.flush()) {
            orvex::Log().error([&] { return QString::fromLatin1(writeFailure) + QStringLiteral(": ") + file.errorString(); });
            return {};
        }
    }
    // The import has to finish before this returns, since the folder and the file in it go when
    // `folder` leaves scope. `store` is a reference, so the null check is the callers' duty.
    return attributedStringForInsertingFile(path, displayStyle, displaySize, &store, existingAttributes);
}

} // namespace

QString safeFileNameComponent(const QString &name) {
    // Without a slash lastIndexOf gives -1 and the whole name is kept; "a/b.png" gives "b.png",
    // and "a/" gives an empty string, for which the callers put in a name of their own.
    QString safe = name.mid(name.lastIndexOf(u'/') + 1);
    safe.remove(QChar(u'\0'));
    // Tested after the NULs are gone, because removing one can produce such a name: a dot, a NUL
    // and a dot become "..".
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        return {};
    return safe;
}

platform::AttributedString attributedStringForInserting(const platform::Image &image, const std::optional<QString> &name,
                                                        Attachment::DisplayStyle displayStyle,
                                                        Attachment::DisplaySize displaySize, BlobSink *into,
                                                        const platform::Attributes &existingAttributes) {
    if (!into)
        return {};
    QString fileName = safeFileNameComponent(name.value_or(QString()));
    if (fileName.isEmpty())
        fileName = QStringLiteral("Image");
    // "photo" becomes "photo.jpeg". The extension matters beyond the name, since canDisplayImage
    // and the blob's file name are both derived from it.
    if (extensionOf(fileName).isEmpty())
        fileName += QStringLiteral(".jpeg");
    return insertWrittenFile(fileName, image.jpegData(0.9), "Failed to import image", displayStyle, displaySize, *into,
                             existingAttributes);
}

platform::AttributedString attributedStringForInsertingFileData(const QByteArray &fileData, const QString &utiString,
                                                                const QString &filenameWithoutExtension,
                                                                Attachment::DisplayStyle displayStyle,
                                                                Attachment::DisplaySize displaySize, BlobSink *into,
                                                                const platform::Attributes &existingAttributes) {
    if (!into)
        return {};
    QString fileName = safeFileNameComponent(filenameWithoutExtension);
    if (fileName.isEmpty())
        fileName = QStringLiteral("Data");
    // The extension is appended, not exchanged: "scan.v2" with a type that prefers "pdf" becomes
    // "scan.v2.pdf". A type without a preferred extension leaves the name as it is.
    if (const std::optional<QString> extension =
            platform::TypeIdentifierRegistry::shared().preferredFilenameExtension(utiString))
        fileName += u'.' + *extension;
    return insertWrittenFile(fileName, fileData, "Failed to paste data", displayStyle, displaySize, *into,
                             existingAttributes);
}

platform::AttributedString attributedStringForInsertingFile(const QString &path, Attachment::DisplayStyle displayStyle,
                                                            Attachment::DisplaySize displaySize, BlobSink *into,
                                                            const platform::Attributes &existingAttributes) {
    if (!into)
        return {};
    const QFileInfo file(path);
    // The identifiers are made anew on each call, so inserting the same file twice gives two
    // independent attachments. The size is held at 0 or above before the cast, as a negative
    // number would wrap to a huge unsigned one.
    const InlineMetadata::AttachmentInfo info(newRecordIdentifier(), newRecordIdentifier(), baseNameOf(file.fileName()),
                                              std::nullopt, displayStyle, displaySize, canDisplayImage(file),
                                              file.fileName(), quint64(std::max<qint64>(0, file.size())));
    return attributedStringForInsertingFile(path, info, into, existingAttributes);
}

platform::AttributedString attributedStringForInsertingSharedFile(const QString &path, const QString &name,
                                                                  Attachment::DisplayStyle displayStyle,
                                                                  Attachment::DisplaySize displaySize, BlobSink *into,
                                                                  const platform::Attributes &existingAttributes) {
    if (!into)
        return {};
    const QFileInfo file(path);
    // The extension is taken from the file itself, because `name` replaces only the part before
    // it: "Report" for a file "tmp1.pdf" gives the base name "Report" and the file name
    // "Report.pdf".
    const QString extension = extensionOf(file.fileName());
    QString baseName = safeFileNameComponent(name);
    if (baseName.isEmpty())
        baseName = baseNameOf(file.fileName());
    const QString fileName = extension.isEmpty() ? baseName : baseName + u'.' + extension;
    const InlineMetadata::AttachmentInfo info(newRecordIdentifier(), newRecordIdentifier(), baseName, std::nullopt,
                                              displayStyle, displaySize, canDisplayImage(file), fileName,
                                              quint64(std::max<qint64>(0, file.size())));
    // The new name lives only in the description. The file is imported from its own path and is
    // neither renamed nor copied beforehand.
    return attributedStringForInsertingFile(path, info, into, existingAttributes);
}

platform::AttributedString attributedStringForInsertingFile(const QString &path,
                                                            const InlineMetadata::AttachmentInfo &info, BlobSink *into,
                                                            const platform::Attributes &existingAttributes) {
    if (!into)
        return {};
    try {
        // The blob's name joins the identifier in the info with the extension of the path, not
        // with that of the file name in the info. The identifier must therefore be the one the
        // text will carry, or the attachment would not lead to its blob.
        into->importBlob(QUrl::fromLocalFile(path),
                         info.blobIdentifier() + u'.' + extensionOf(QFileInfo(path).fileName()));
    } catch (const std::exception &error) {
        // A failed import ends here as an empty result, so callers need no handler for it. An
        // exception that does not derive from std::exception still passes through to them.
        orvex::Log().error([&] {
            // The platform's own errors carry a description, which is preferred to the plain
            // what() text.
            const auto *described = dynamic_cast<const platform::Error *>(&error);
            return QStringLiteral("Could not import file blob: ") +
                   (described ? described->description() : QString::fromUtf8(error.what()));
        });
        return {};
    }
    // The surrounding attributes go on first and the attachment's metadata is added to them, over
    // the one character, so the new text keeps the style of its place.
    platform::MutableAttributedString character(QString(QChar(0xFFFC)), existingAttributes);
    addInlineMetadata(character, InlineMetadata::attachment(info), character.wholeRange());
    return character;
}

} // namespace ondrix
