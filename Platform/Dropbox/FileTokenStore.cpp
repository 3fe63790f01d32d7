/*
 * Keeps the tokens of all app keys in one JSON file: a single object with the app key as name and
 * the two tokens as value. Nothing is cached, so load, save and remove each read the file afresh
 * through readChecked(). The two that change it write the whole object back through
 * writeChecked(), which keeps the other apps' entries.
 */
#include "Platform/Dropbox/FileTokenStore.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// 1 << 20 is 1,048,576 bytes (1 MiB). A larger file is refused before a buffer is sized for it.
constexpr qint64 largestFile = 1 << 20;

/// The whole file when it may be trusted with secrets; none (with a
/// warning) when it is not the user's own plain file, or others may read or
/// write it; an empty object when there is no file.
std::optional<QJsonObject> readChecked(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link. The checks below use
    // the descriptor, not the path, so they apply to the very file that is read even if the path
    // is replaced meanwhile.
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            return QJsonObject();
        }
        qWarning("Dropbox: the token file %s cannot be opened (it may be a link); it is not used", native.constData());
        return std::nullopt;
    }
    struct stat status {};
    QByteArray contents;
    // 077 covers the group and other permission bits: 0600 & 077 is 0 and passes, 0640 & 077 is
    // 040 and fails.
    bool trusted = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0 && status.st_size <= largestFile;
    if (trusted) {
        contents.resize(static_cast<qsizetype>(status.st_size));
        qsizetype done = 0;
        // read() may return fewer bytes than asked for. An early end or an error leaves a
        // shortened text, which then fails to parse as a JSON object.
        while (done < contents.size()) {
            const ssize_t count = ::read(descriptor, contents.data() + done, static_cast<size_t>(contents.size() - done));
            if (count <= 0) {
                break;
            }
            done += count;
        }
        contents.resize(done);
    }
    ::close(descriptor);
    if (!trusted) {
        qWarning("Dropbox: the token file %s may be read by others (or is not yours); its tokens are not used. "
                 "Make it readable only by you (chmod 600) or link the account again.", native.constData());
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(contents);
    // An empty file and a top-level array end here too.
    if (!document.isObject()) {
        qWarning("Dropbox: the token file %s is not readable; its tokens are not used", native.constData());
        return std::nullopt;
    }
    return document.object();
}

/// Replaces the file by `object`, written to a fresh 0600 file first.
bool writeChecked(const QString &folder, const QString &path, const QJsonObject &object) {
    // A folder made here is the user's alone; one that exists is left as it is.
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) {
            return false;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // The temporary file sits beside its target, so the rename stays on one file system and swaps
    // the content in one step. mkostemp writes the name it chose over the six X's, so `pattern` is
    // the real path afterwards.
    QByteArray pattern = QFile::encodeName(path) + ".XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);   // mode 0600
    if (descriptor < 0) {
        return false;
    }
    const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Compact);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t count = ::write(descriptor, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (count <= 0) {
            break;
        }
        done += count;
    }
    // The bytes are flushed before the rename, so the final name does not come to stand for a
    // half-written file.
    const bool written = done == data.size() && ::fchmod(descriptor, 0600) == 0 && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!written || ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(pattern.constData());
        return false;
    }
    return true;
}

} // namespace

const QString FileTokenStore::fileName = QStringLiteral("DropboxTokens.json");

FileTokenStore::FileTokenStore(QString folder) : m_folder(std::move(folder)) {}
FileTokenStore::~FileTokenStore() = default;

QString FileTokenStore::filePath() const {
    return QDir(m_folder).filePath(fileName);
}

std::optional<DropboxTokens> FileTokenStore::load(const QString &appKey) {
    const std::optional<QJsonObject> all = readChecked(filePath());
    if (!all || !all->value(appKey).isObject()) {
        return std::nullopt;
    }
    const QJsonObject entry = all->value(appKey).toObject();
    // toString() gives an empty string for a missing or non-string value. An entry with just a
    // refresh token still counts as kept.
    DropboxTokens tokens{entry.value(QStringLiteral("accessToken")).toString(),
        entry.value(QStringLiteral("refreshToken")).toString()};
    if (tokens.isEmpty()) {
        return std::nullopt;
    }
    return tokens;
}

bool FileTokenStore::save(const QString &appKey, const DropboxTokens &tokens) {
    // A file that may not be trusted is replaced, not merged with.
    QJsonObject all = readChecked(filePath()).value_or(QJsonObject());
    all.insert(appKey, QJsonObject{{QStringLiteral("accessToken"), tokens.accessToken},
                           {QStringLiteral("refreshToken"), tokens.refreshToken}});
    return writeChecked(m_folder, filePath(), all);
}

void FileTokenStore::remove(const QString &appKey) {
    std::optional<QJsonObject> all = readChecked(filePath());
    if (!all) {
        ::unlink(QFile::encodeName(filePath()).constData());   // untrusted: its secrets go too
        return;
    }
    // Also the case of no file at all: nothing is written.
    if (!all->contains(appKey)) {
        return;
    }
    all->remove(appKey);
    // With the last entry gone the file goes as well, rather than staying behind as an empty
    // object.
    if (all->isEmpty()) {
        ::unlink(QFile::encodeName(filePath()).constData());
    } else {
        writeChecked(m_folder, filePath(), *all);
    }
}

} // namespace platform
