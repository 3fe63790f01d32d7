#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <sys/stat.h>
#include <zip.h>

// Archives written straight with libzip, for tests that need archives the
// product would never write: hostile names, links, duplicates, damage.
namespace testsupport {

struct ZipFixtureEntry {
    QByteArray name;            // raw bytes, any encoding
    QByteArray contents;
    bool folder = false;
    bool symbolicLink = false;  // a Unix link whose target is `contents`
    bool compressed = true;
};

/// Writes the entries in order; false when libzip refused something.
inline bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries) {
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const ZipFixtureEntry &entry : entries) {
        zip_int64_t index = -1;
        if (entry.folder) {
            index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t *source = zip_source_buffer(archive, entry.contents.constData(), zip_uint64_t(entry.contents.size()), 0);
            index = source ? zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_RAW) : -1;
            if (index < 0 && source)
                zip_source_free(source);
            if (index >= 0)
                zip_set_file_compression(archive, zip_uint64_t(index), entry.compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        if (entry.symbolicLink &&
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16) != 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

/// Replaces every occurrence of `from` by `to` (same length) in the file's
/// bytes: names in the local and central headers alike, so libzip can be
/// made to read names it would never write (duplicates, NUL bytes).
inline bool patchFile(const QString &path, const QByteArray &from, const QByteArray &to) {
    QFile file(path);
    if (from.size() != to.size() || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

/// The entry names of an archive in stored order, read with libzip itself.
inline QList<QByteArray> zipEntryNames(const QString &path) {
    QList<QByteArray> names;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index)
        names.append(QByteArray(zip_get_name(archive, zip_uint64_t(index), ZIP_FL_ENC_RAW)));
    zip_discard(archive);
    return names;
}

} // namespace testsupport
