// Blobs of Store: attachment files kept with the store under their blob
// file names ("<blob identifier>" or "<blob identifier>.<extension>").
#include "LibraryManager/Components/BucketManager/Store.h"

#include <QFileInfo>
#include <QSet>
#include "LibraryManager/Components/BucketManager/BlobError.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

void Store::importBlob(const QUrl &from, const QString &blobFilename) {
    const QString sourcePath = from.isLocalFile() ? from.toLocalFile() : QString();
    const QFileInfo source(sourcePath);
    if (sourcePath.isEmpty() || !source.exists() || source.isDir())
        throw BlobError(BlobError::Case::attemptToImportNonFileBlob, from.toString());
    noteBlobImport(blobFilename);
    writeBlobFromPath(sourcePath, blobFilename);
}

QStringList Store::blobPaths(const QString &forBlobIdentifier) {
    // An empty identifier is every blob's prefix; it names none of them.
    if (forBlobIdentifier.isEmpty())
        return {};
    // The prefix lookup also finds "AB.jpg" for "A"; only the identifier
    // itself, bare or with an extension, is that blob.
    const QString withExtension = forBlobIdentifier + QLatin1Char('.');
    QStringList paths = absolutePathsForBlobsWithPrefix(forBlobIdentifier);
    paths.removeIf([&](const QString &path) {
        const QString name = QFileInfo(path).fileName();
        return name != forBlobIdentifier && !name.startsWith(withExtension);
    });
    return paths;
}

std::optional<QUrl> Store::blobURL(const QString &forBlobIdentifier) {
    const QStringList paths = blobPaths(forBlobIdentifier);
    if (paths.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(paths.first());
}

void Store::copyBlobs(const Section &forSection, Store &source) {
    if (source.identifier() == identifier())
        return;
    QSet<Attachment> attachments;
    for (const Paragraph &paragraph : forSection.paragraphs()) {
        for (const Attachment &attachment : paragraph.attachments())
            attachments.insert(attachment);
    }
    for (const Attachment &attachment : std::as_const(attachments)) {
        const QString blobIdentifier = attachment.blobIdentifier();
        try {
            const QStringList paths = source.blobPaths(blobIdentifier);
            if (paths.isEmpty())
                continue;
            // The name the blob has in the source: the same identifier, and
            // the extension the file was stored with, so that lookups by the
            // attachment's blob file name find the copy as well.
            const QString sourcePath = paths.first();
            importBlob(QUrl::fromLocalFile(sourcePath), QFileInfo(sourcePath).fileName());
        } catch (const std::exception &error) {
            const orvex::Error *described = dynamic_cast<const orvex::Error *>(&error);
            orvex::Log().error([&] {
                return QStringLiteral("Failed to get blob ") + blobIdentifier + QStringLiteral(" with error ") +
                       (described ? described->description() : QString::fromUtf8(error.what()));
            });
        }
    }
}

} // namespace ondrix
