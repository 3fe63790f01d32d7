/*
 * Splits URLs into base name and extension, gives the content or path of local files, and makes up
 * names for files that have none. The name helpers work on the URL text alone; the two file
 * helpers ask the disk and give none for anything but a regular local file.
 */
#include "NSItemProvider/SharedFiles.h"

#include <QFile>
#include <QFileInfo>

#include <QMimeDatabase>
#include <QMimeType>

namespace ondrix {

namespace {

// Trailing slashes go first, so "/a/b.txt/" gives "b.txt"; the size test keeps a lone "/", which
// gives an empty name.
QString lastComponent(const QUrl &url) {
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

QString lastPathComponentDeletingExtension(const QUrl &url) {
    const QString name = lastComponent(url);
    // "a.tar.gz" splits at the last dot into "a.tar" and, in pathExtension, "gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString pathExtension(const QUrl &url) {
    const QString name = lastComponent(url);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

std::optional<QByteArray> contentsOfRegularFile(const QUrl &url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, not none.
    return file.readAll();
}

std::optional<QString> pathOfRegularFile(const QUrl &url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    return info.absoluteFilePath();
}

QString nameForUnnamedSharedFile(const QString &extension) {
    if (!extension.isEmpty()) {
        // Only the made-up name is matched, so no such file need exist; the default type means the
        // extension was not recognised.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension.toLower(),
                                                              QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
            return QStringLiteral("Shared ") + type.comment();
    }
    return QStringLiteral("Shared File");
}

} // namespace ondrix
