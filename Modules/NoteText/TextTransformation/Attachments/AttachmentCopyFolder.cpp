/*
 * Keeps one temporary root folder and makes a fresh subfolder in it for each request. The root
 * appears on the first newFolder call, and m_root stays null until then and again after removeAll,
 * which the destructor also runs. Copying is left to the caller: fileName supplies a name that
 * fits inside such a folder, and lock and unlock only change permissions.
 */
#include "TextTransformation/Attachments/AttachmentCopyFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "OrvexFoundation/Core/MakeError.h"
#include "OrvexFoundation/FileSystem/TemporaryDirectory.h"

namespace ondrix {

namespace {

/// File names are limited to 255 bytes; this leaves room for the extension
/// in UTF-8 whatever the name's characters.
constexpr qsizetype attachmentCopyNameLimit = 60;

} // namespace

// Defined here, not in the header, because the header only forward-declares
// orvex::TemporaryDirectory and the unique_ptr needs the full type.
AttachmentCopyFolder::AttachmentCopyFolder() = default;

AttachmentCopyFolder::~AttachmentCopyFolder() {
    removeAll();
}

QString AttachmentCopyFolder::newFolder() {
    // A root deleted from outside is replaced too, so a long-lived object can still hand out
    // folders; paths returned earlier are then gone.
    if (!m_root || !QFileInfo(m_root->path()).isDir())
        m_root = std::make_unique<orvex::TemporaryDirectory>();
    QTemporaryDir folder(QDir(m_root->path()).filePath(QStringLiteral("copy-XXXXXX")));
    if (!folder.isValid())
        throw *orvex::makeError(QStringLiteral("AttachmentCopyFolder"), 1,
                                QStringLiteral("Could not create a folder for a copy: ") + folder.errorString());
    // Without this the local QTemporaryDir would delete the folder on return, and the caller would
    // get a dead path. Removal is left to removeAll.
    folder.setAutoRemove(false);
    return folder.path();
}

std::optional<QString> AttachmentCopyFolder::rootPath() const {
    return m_root ? std::optional(m_root->path()) : std::nullopt;
}

void AttachmentCopyFolder::removeAll() {
    if (!m_root)
        return;
    // Locked copies are unlocked first so that nothing stays behind.
    QDirIterator files(m_root->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext())
        unlock(files.next());
    m_root->remove();
    // With the pointer cleared, rootPath reports none and the next newFolder starts a new root.
    m_root.reset();
}

// For example, "a/b" with the original "dir.v2/photo.tar.gz" gives "a:b.gz". Only the part after
// the last "/" is searched for a dot, so a dot in a folder name never counts.
QString AttachmentCopyFolder::fileName(const QString &attachmentName, const std::optional<QString> &originalFilename) {
    QString name = attachmentName;
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    name.remove(QChar(0));
    name = name.left(attachmentCopyNameLimit);
    // Tested after the NUL characters are removed, so a name made only of them also gets the
    // substitute.
    if (name.isEmpty())
        name = QStringLiteral("Attachment");
    QString extension;
    if (originalFilename) {
        const QString last = originalFilename->section(QLatin1Char('/'), -1);
        const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            extension = last.mid(dot + 1).remove(QChar(0)).left(attachmentCopyNameLimit);
    }
    return name + QLatin1Char('.') + extension;
}

bool AttachmentCopyFolder::lock(const QString &path) {
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther);
}

// Adds the owner's write permission to the present ones, while lock replaces the whole set.
bool AttachmentCopyFolder::unlock(const QString &path) {
    return QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

} // namespace ondrix
