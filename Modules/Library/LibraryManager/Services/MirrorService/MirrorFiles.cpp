/*
 * Names, lists, reads, writes and removes the files of a mirror's folder. Checksums and contents
 * are both read through one descriptor wrapper, which accepts regular files only. A write happens
 * in a hidden private folder inside the target folder and ends with a rename, so the scan, which
 * skips names with a leading dot, does not meet half-written files. The checksum it returns can
 * later be handed to removeMirrorFileIfUnchanged. Failed reads come back as none with a text,
 * while failed writes and removals throw.
 */
#include "LibraryManager/Services/MirrorService/MirrorFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Core/FileOperations.h"
#include "Models/Document.h"
#include "Platform/Core/Error.h"

namespace ondrix {

namespace {

const QString mirrorFileErrorDomain = QStringLiteral("MirrorService");

QString mirrorSystemErrorText(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

/// An open descriptor of a regular file reached without a link, closed on scope exit.
class MirrorRegularFile {
public:
    // Opening fails when the last part of the path is a link. On failure the object stays closed,
    // which callers test with isOpen, and the reason goes to `error` unless that is null.
    MirrorRegularFile(const QString &path, QString *error) {
        const QByteArray encoded = QFile::encodeName(path);
        // O_NONBLOCK: opening a pipe someone put there must not hang the scan.
        m_descriptor = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_descriptor < 0) {
            if (error)
                *error = mirrorSystemErrorText(errno);
            return;
        }
        struct stat status {};
        // fstat asks about the descriptor, so the file checked is the file read even if the path
        // is replaced meanwhile. A folder can be opened for reading too and is turned away here.
        if (::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            if (error)
                *error = QStringLiteral("Not a regular file");
            ::close(m_descriptor);
            m_descriptor = -1;
            return;
        }
        m_size = status.st_size;
    }
    ~MirrorRegularFile() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    MirrorRegularFile(const MirrorRegularFile &) = delete;
    MirrorRegularFile &operator=(const MirrorRegularFile &) = delete;

    [[nodiscard]] bool isOpen() const { return m_descriptor >= 0; }
    [[nodiscard]] qint64 size() const { return m_size; }

    /// Hands each piece read to `take`; false with the reason on a read error.
    bool read(const std::function<void(const char *, qsizetype)> &take, QString *error) const {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
            if (count == 0)
                return true;
            if (count < 0) {
                // A signal interrupted the call before anything was read, so it is tried again.
                if (errno == EINTR)
                    continue;
                if (error)
                    *error = mirrorSystemErrorText(errno);
                return false;
            }
            take(buffer, qsizetype(count));
        }
    }

private:
    int m_descriptor = -1;
    qint64 m_size = 0;
};

bool mirrorCollectRegularFiles(const QString &folder, int depth, QStringList &files) {
    // Deeper trees than this are not a mirror's; the bound also ends a walk
    // through a folder tree that keeps growing under it.
    constexpr int maximumDepth = 32;
    // The top folder has depth 0, so folders at depth 32 are still read and those at 33 are left
    // out without an error.
    if (depth > maximumDepth)
        return true;
    DIR *directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return false;
    // Names are gathered and the folder closed before going deeper, so the recursion keeps no more
    // than one folder open. Skipping leading dots also drops "." and "..", which would send the
    // walk in circles.
    QStringList names;
    while (const dirent *entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.startsWith(QLatin1Char('.')))
            names.append(name);
    }
    ::closedir(directory);
    // readdir promises no order, so sorting makes the result repeatable. It is not the order of
    // full paths: "a/x" comes before "a.txt".
    names.sort();
    for (const QString &name : std::as_const(names)) {
        const QString path = folder + QLatin1Char('/') + name;
        // lstat describes a link itself, so links count as neither file nor folder and cannot lead
        // the walk out of the tree. An entry that vanished since readdir is skipped.
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        if (S_ISREG(status.st_mode))
            files.append(path);
        else if (S_ISDIR(status.st_mode))
            mirrorCollectRegularFiles(path, depth + 1, files);
    }
    return true;
}

} // namespace

// Gives one spelling of a path, so that "/m/../n/" and "/n" make equal URLs; links are not
// resolved.
QUrl mirrorFileURL(const QString &path) { return QUrl::fromLocalFile(QDir::cleanPath(QDir(path).absolutePath())); }

QUrl mirrorFileURL(const QUrl &url) { return mirrorFileURL(url.toLocalFile()); }

// Turns a title into a file name of at most `maximumBytes` UTF-8 bytes. For " #a/b~" the slash
// becomes "-", the outer blank goes, then "#" and "~", which leaves "a-b".
QString mirrorFileNameComponent(const QString &title, int maximumBytes) {
    QString name;
    name.reserve(title.size());
    for (const QChar character : title) {
        const char16_t unit = character.unicode();
        if (unit == u'/' || unit == u'\\')
            name.append(QLatin1Char('-'));
        else if (unit < 0x20 || unit == 0x7f || (unit >= 0x80 && unit < 0xa0) || unit == 0x2028 || unit == 0x2029)
            name.append(QLatin1Char(' '));
        else
            name.append(character);
    }
    name = name.simplified();
    // A leading dot hides the file (never read back); "#", "~$" and a
    // trailing "~" make it look like an editor's temporary file.
    while (!name.isEmpty() && (name.front() == u'.' || name.front() == u'#' || name.front() == u'~' || name.front() == u' '))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == u'~' || name.back() == u'#' || name.back() == u'.' || name.back() == u' '))
        name.chop(1);
    // The limit counts UTF-8 bytes while chop takes UTF-16 units: "naïve" has 5 units but 6 bytes,
    // so a limit of 5 leaves "naïv". When the first half of a surrogate pair is left at the end,
    // the second chop removes it too.
    while (name.toUtf8().size() > maximumBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    name = name.trimmed();
    // Nothing is left of a title such as "...", so the default title takes its place after the
    // same cleaning.
    if (name.isEmpty())
        return mirrorFileNameComponent(Document::defaultTitle().isEmpty() ? QStringLiteral("Untitled")
                                                                          : Document::defaultTitle(),
                                       maximumBytes);
    return name;
}

QString mirrorDocumentSummary(const Document &document) {
    constexpr qsizetype shownTitleLength = 80;
    const QString title = document.title().size() > shownTitleLength
                              ? document.title().left(shownTitleLength) + QStringLiteral("…")
                              : document.title();
    return QStringLiteral("Document - %1: '%2' (%3 notes)").arg(document.identifier(), title).arg(document.sections().size());
}

bool isEditorTemporaryFileName(const QString &name) {
    return name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('~')) ||
           (name.startsWith(QLatin1Char('#')) && name.endsWith(QLatin1Char('#'))) ||
           name.startsWith(QLatin1String("~$")) || name == QLatin1String("4913");
}

QString mirrorChecksum(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Hashes piece by piece, so even a large file needs only the 64 KiB read buffer. The algorithm and
// hex form must match mirrorChecksum, or sums of bytes and of files could not be compared.
std::optional<QString> checksumOfRegularFile(const QString &path, QString *error) {
    const MirrorRegularFile file(path, error);
    if (!file.isOpen())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.read([&](const char *data, qsizetype size) { hash.addData(QByteArrayView(data, size)); }, error))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QByteArray> contentsOfRegularFile(const QString &path, QString *error, qint64 maximumSize) {
    const MirrorRegularFile file(path, error);
    if (!file.isOpen())
        return std::nullopt;
    if (file.size() > maximumSize) {
        if (error)
            *error = QStringLiteral("The file is larger than %1 bytes").arg(maximumSize);
        return std::nullopt;
    }
    QByteArray contents;
    contents.reserve(file.size());
    bool tooLarge = false;
    const bool read = file.read(
        [&](const char *data, qsizetype size) {
            // The size tested above dates from the opening, and the file may grow while it is
            // read. With a limit of 100, 90 bytes held and 20 more arriving, the piece is dropped
            // and the result is none.
            if (contents.size() + size > maximumSize)
                tooLarge = true;
            else
                contents.append(data, size);
        },
        error);
    if (!read)
        return std::nullopt;
    if (tooLarge) {
        if (error)
            *error = QStringLiteral("The file grew past %1 bytes").arg(maximumSize);
        return std::nullopt;
    }
    return contents;
}

std::optional<QStringList> regularFilesBelow(const QString &folder) {
    QStringList files;
    // None means the top folder could not be opened, while an empty folder gives an empty list; a
    // subfolder that cannot be opened is passed over.
    if (!mirrorCollectRegularFiles(QDir::cleanPath(folder), 0, files))
        return std::nullopt;
    return files;
}

bool mirrorItemExists(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

bool mirrorFolderExists(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

namespace {

const QString mirrorPrivateFolderPrefix = QStringLiteral(".mirror-");

// The prefix has 8 characters and a bare UUID 36, so only names of 44 characters pass;
// ".mirror-notes" is left alone.
bool isMirrorPrivateFolderName(const QString &name) {
    return name.startsWith(mirrorPrivateFolderPrefix) &&
           !QUuid::fromString(QStringView(name).mid(mirrorPrivateFolderPrefix.size())).isNull() &&
           name.size() == mirrorPrivateFolderPrefix.size() + 36;
}

} // namespace

// Clears what a run that ended in the middle of writeFileIntoFolder left behind. It must not run
// during a write into the same folder, since it would take that write's private folder. When one
// removal fails, the rest are still tried.
void removeLeftoverPrivateFolders(const QString &folder) {
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!isMirrorPrivateFolderName(name))
            continue;
        try {
            removeItem(folder + QLatin1Char('/') + name);
        } catch (const std::exception &) {
        }
    }
}

// `write` must leave a regular file at the URL it is given. When it throws, or a later step fails,
// a file already at the destination stays as it was.
QString writeFileIntoFolder(const QString &folder, const QString &name, const std::function<void(const QUrl &)> &write) {
    // A new folder of our own: nothing else can have put a link in it.
    const QString privateFolder =
        folder + QLatin1Char('/') + mirrorPrivateFolderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (::mkdir(QFile::encodeName(privateFolder).constData(), 0700) != 0) {
        // errno is saved first because building the message may change it.
        const int number = errno;
        throw platform::Error(mirrorFileErrorDomain, number,
                              QStringLiteral("Cannot make a folder in ") + folder + QStringLiteral(": ") + mirrorSystemErrorText(number));
    }
    // Runs on success and on each throw below, taking along anything else `write` left there.
    // Exceptions are caught because one leaving a destructor would end the program.
    struct RemovePrivateFolder {
        QString path;
        ~RemovePrivateFolder() {
            try {
                removeItem(path);
            } catch (const std::exception &) {
            }
        }
    } removal{privateFolder};

    const QString written = privateFolder + QLatin1Char('/') + name;
    write(QUrl::fromLocalFile(written));
    QString error;
    // Taken before the rename, so the checksum belongs to the bytes written here and not to a
    // later change at the destination.
    const std::optional<QString> checksum = checksumOfRegularFile(written, &error);
    if (!checksum)
        throw platform::Error(mirrorFileErrorDomain, EIO, QStringLiteral("Cannot read the file written: ") + error);
    const QString destination = folder + QLatin1Char('/') + name;
    // The private folder lies inside the target folder so that this rename stays on one file
    // system and replaces an older file in one step.
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int number = errno;
        throw platform::Error(mirrorFileErrorDomain, number,
                              QStringLiteral("Cannot put the file in place at ") + destination + QStringLiteral(": ") +
                                  mirrorSystemErrorText(number));
    }
    return *checksum;
}

void removeMirrorFile(const QString &path) {
    // A file already gone counts as removed. For a link, unlink takes the link and not its target.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        const int number = errno;
        throw platform::Error(mirrorFileErrorDomain, number,
                              QStringLiteral("Cannot remove ") + path + QStringLiteral(": ") + mirrorSystemErrorText(number));
    }
}

// False means that a readable file has other contents than the checksum tells, and it is kept. A
// folder at the path is left in place and a missing file is no error; both give true.
bool removeMirrorFileIfUnchanged(const QString &path, const QString &checksum) {
    QString error;
    const std::optional<QString> current = checksumOfRegularFile(path, &error);
    if (current && *current != checksum)
        return false;
    if (!mirrorFolderExists(path))
        removeMirrorFile(path);
    return true;
}

} // namespace ondrix
