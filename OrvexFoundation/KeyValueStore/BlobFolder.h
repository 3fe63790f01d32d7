#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvex::detail {

/// The blob files of a store: one plain file per blob, named by its path,
/// directly inside one folder. Blob paths come from downloads and imports,
/// so each must be a single safe file name; anything that could reach
/// outside the folder is refused. Writes go to a hidden temporary file that
/// is renamed over the blob, so a blob is either its old or its new content,
/// never a part.
class ORVEX_FOUNDATION_EXPORT BlobFolder {
public:
    explicit BlobFolder(QString folderPath) : m_folderPath(std::move(folderPath)) {}

    [[nodiscard]] const QString &folderPath() const { return m_folderPath; }

    /// True for one file name that stays inside the folder: not empty, not
    /// hidden (a leading "." is reserved for files being written), no "/",
    /// "\\" or NUL, and at most 255 bytes in UTF-8 (the usual file-name limit).
    [[nodiscard]] static bool isValidBlobPath(const QString &relativePath);

    /// The blob's absolute path when the blob exists; none for a path that is
    /// not valid.
    [[nodiscard]] std::optional<QString> absolutePath(const QString &relativePath) const;
    /// The absolute paths of the blobs whose path begins with `prefix`, in
    /// order of their paths.
    [[nodiscard]] QStringList absolutePathsWithPrefix(const QString &prefix) const;
    void enumerateBlobPaths(const std::function<void(const QString &)> &block) const;

    /// The following throw ChangeLogStoreError.
    void write(const QString &sourcePath, const QString &relativePath) const;
    /// Removing a blob that does not exist does nothing.
    void remove(const QString &relativePath) const;
    [[nodiscard]] QByteArray read(const QString &relativePath) const;

    /// Makes the names just written in `folderPath` survive a power loss.
    static void flushFolder(const QString &folderPath);

private:
    [[nodiscard]] QString checkedPath(const QString &relativePath) const;
    [[nodiscard]] QStringList blobPaths() const;

    QString m_folderPath;
};

} // namespace orvex::detail
