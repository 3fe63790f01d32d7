#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include "OrvexFoundation/Archives/ZipArchiveLimits.h"

struct zip;

namespace orvex {

class ZipEntry;

/// A ZIP archive opened for reading or for replacing its entries, on libzip.
/// Every failure throws ZipArchiveError.
class ORVEX_FOUNDATION_EXPORT ZipArchive {
public:
    /// One stored entry, in the order the archive holds them.
    struct Entry {
        std::uint64_t index = 0;
        /// The full name, folders included. Names that are not valid UTF-8
        /// are decoded lossily and marked by `hasValidName` false.
        QString name;
        bool hasValidName = true;
        bool isFolder = false;
        bool isSymbolicLink = false;
        /// The size the headers state; for display only, never trusted.
        std::uint64_t statedSize = 0;

        /// The text used for an entry in log lines.
        [[nodiscard]] QString description() const;
    };

    /// Opens the archive at `path` to replace its entries. A missing file is
    /// allowed when `createIfMissing` is set; it comes into being when the
    /// entries are written.
    static ZipArchive openForUpdating(const QString &path, bool createIfMissing);
    /// Opens the archive at `path` for reading.
    static ZipArchive openForReading(const QString &path, ZipArchiveLimits limits = {});

    ZipArchive(ZipArchive &&) noexcept;
    ZipArchive &operator=(ZipArchive &&) noexcept;
    ~ZipArchive();

    [[nodiscard]] const QString &path() const { return m_path; }

    /// Replaces every entry by `entries`, in list order, and writes the
    /// archive before returning. libzip writes a temporary file beside the
    /// target and renames it over the target, so until the new archive is
    /// complete the old file stays as it was. The archive can be written once.
    void updateEntries(const QList<ZipEntry> &entries);

    [[nodiscard]] QList<Entry> entries() const;
    /// The inflated bytes of a file entry, counted against the limits while
    /// inflating; the archive-wide ones count every entry read before.
    [[nodiscard]] QByteArray contents(const Entry &entry);

    /// Expands the archive at `archivePath` into `destinationFolder`, creating
    /// it when missing. Refuses, before writing anything, names that would
    /// leave the folder (absolute, "..", ".", empty parts, backslashes), names
    /// that are not valid UTF-8, and symbolic links; several entries of one
    /// name are written once when their bytes are equal and refused otherwise.
    static void expand(const QString &archivePath, const QString &destinationFolder, ZipArchiveLimits limits = {});

    /// Whether `name` is a relative path of plain parts that stays inside the
    /// folder it is joined to. A trailing "/" (a folder entry) is allowed.
    [[nodiscard]] static bool isSafeEntryName(const QString &name);

private:
    ZipArchive(zip *archive, QString path, ZipArchiveLimits limits, std::uint64_t archiveSize = 0);

    zip *m_archive = nullptr;
    QString m_path;
    ZipArchiveLimits m_limits;
    /// The archive file's size when it was opened for reading.
    std::uint64_t m_archiveSize = 0;
    std::uint64_t m_inflatedTotal = 0;
};

} // namespace orvex
