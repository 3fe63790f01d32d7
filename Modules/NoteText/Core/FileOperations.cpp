/*
 * Runs std::filesystem calls through their error-code overloads and lets fail() turn a code into
 * the thrown platform::Error. copyItem is the base: moveItem falls back on it between file
 * systems, and replaceDirectory uses both, preparing a sibling copy first and swapping it in by
 * moves. Cleanup after a failure puts its own result in a separate, ignored code, so the first
 * failure is the one the caller sees.
 */
#include "Core/FileOperations.h"

#include <QDir>
#include <QFile>
#include "Platform/FileSystem/AtomicFileWrite.h"
#include <QUuid>
#include <filesystem>
#include <system_error>
#include "Platform/Core/Error.h"

namespace ondrix {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString &path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

[[noreturn]] void fail(const std::error_code &error, const QString &what) {
    throw platform::Error(QStringLiteral("FileManager"), error.value(),
                          what + QStringLiteral(": ") + QString::fromLocal8Bit(error.message().c_str()));
}

// symlink_status looks at a link itself, not at its target, so a link whose target is gone still
// counts as an item that occupies the path.
bool itemExists(const fs::path &path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found
        && fs::symlink_status(path, ignored).type() != fs::file_type::none;
}

// For "/a/Notes" and "incoming" this gives "/a/Notes.incoming-" and a new upper-case UUID: a name
// beside the original, so that the later swap can be a plain rename.
QString siblingName(const QString &path, const QString &purpose) {
    return path + QLatin1Char('.') + purpose + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

void createDirectory(const QString &path) {
    std::error_code error;
    fs::create_directories(nativePath(path), error);
    if (error)
        fail(error, QStringLiteral("Could not create the folder '%1'").arg(path));
}

void copyItem(const QString &from, const QString &to) {
    const fs::path source = nativePath(from);
    const fs::path destination = nativePath(to);
    // The cleanup below deletes the destination whole, so the copy must not begin when something
    // is there already: that item would be deleted with the partial copy.
    if (itemExists(destination))
        fail(std::make_error_code(std::errc::file_exists),
             QStringLiteral("Could not copy '%1' to '%2'").arg(from, to));
    std::error_code error;
    // copy_symlinks recreates links as links; without it the copy would follow them and take in
    // what they point to.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(destination, ignored);
        fail(error, QStringLiteral("Could not copy '%1' to '%2'").arg(from, to));
    }
}

void moveItem(const QString &from, const QString &to) {
    const fs::path source = nativePath(from);
    const fs::path destination = nativePath(to);
    if (!itemExists(source))
        fail(std::make_error_code(std::errc::no_such_file_or_directory),
             QStringLiteral("Could not move '%1' to '%2'").arg(from, to));
    // rename() would silently replace an empty folder or a file at the destination.
    if (itemExists(destination))
        fail(std::make_error_code(std::errc::file_exists),
             QStringLiteral("Could not move '%1' to '%2'").arg(from, to));
    std::error_code error;
    fs::rename(source, destination, error);
    if (!error)
        return;
    // Only a rename between file systems is worth retrying as a copy; another error would leave
    // the reason for the failure hidden.
    if (error != std::errc::cross_device_link)
        fail(error, QStringLiteral("Could not move '%1' to '%2'").arg(from, to));
    // The order matters: copyItem throws when it fails, so the original is removed only after a
    // complete copy exists.
    copyItem(from, to);
    removeItem(from);
}

void removeItem(const QString &path) {
    std::error_code error;
    fs::remove_all(nativePath(path), error);
    if (error)
        fail(error, QStringLiteral("Could not remove '%1'").arg(path));
}

void writeFileAtomically(const QString &path, const QByteArray &data) {
    QString reason;
    // The platform:: qualifier is needed, since the bare name would find this function instead.
    if (!platform::writeFileAtomically(path, data, &reason))
        throw platform::Error(QStringLiteral("FileManager"), static_cast<int>(QFileDevice::WriteError),
                              QStringLiteral("Could not write the file '%1': %2").arg(path, reason));
}

void replaceDirectory(const QString &destination, const QString &source) {
    const QString cleanDestination = QDir::cleanPath(QDir(destination).absolutePath());
    const QString cleanSource = QDir::cleanPath(QDir(source).absolutePath());
    // The added "/" limits the match to whole components: "/a" holds "/a/b" but not "/ab". The
    // root needs its own test, because "/" with another "/" is "//", which no clean path starts
    // with. Equal paths pass, as the copy is made beside the folder and not in it.
    if (cleanDestination.startsWith(cleanSource + QLatin1Char('/')) || cleanSource == QLatin1String("/"))
        fail(std::make_error_code(std::errc::invalid_argument),
             QStringLiteral("Could not replace '%1' by a copy of '%2', which holds it").arg(destination, source));
    const QString parent = QString::fromStdString(nativePath(destination).parent_path().string());
    createDirectory(parent);

    const QString incoming = siblingName(destination, QStringLiteral("incoming"));
    copyItem(source, incoming);   // removes its own partial copy on failure

    // Recorded before anything moves, since the rollback and the final removal both depend on
    // whether there was an old folder to set aside.
    const bool hadOldData = itemExists(nativePath(destination));
    const QString outgoing = siblingName(destination, QStringLiteral("outgoing"));
    if (hadOldData) {
        // If the old folder cannot be set aside, the finished copy is all there is to clear away
        // before the failure goes on to the caller.
        try {
            moveItem(destination, outgoing);
        } catch (...) {
            std::error_code ignored;
            fs::remove_all(nativePath(incoming), ignored);
            throw;
        }
    }
    try {
        moveItem(incoming, destination);
    } catch (...) {
        // The error-code overloads do not throw for file-system errors, so the bare throw below
        // still passes on the failure of the move. The old folder is renamed back before the
        // unused copy is removed.
        std::error_code ignored;
        if (hadOldData)
            fs::rename(nativePath(outgoing), nativePath(destination), ignored);
        fs::remove_all(nativePath(incoming), ignored);
        throw;
    }
    if (hadOldData) {
        std::error_code ignored;
        fs::remove_all(nativePath(outgoing), ignored);   // the new data is in place: a leftover only wastes space
    }
}

} // namespace ondrix
