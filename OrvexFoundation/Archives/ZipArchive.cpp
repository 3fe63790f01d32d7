/*
 * Reads, rewrites and unpacks ZIP archives through a table of libzip functions fetched from an
 * optional module. A ZipArchive owns one libzip handle: reading lists the entries and inflates
 * them by index, adding to a running total that the limits are checked against, while updating
 * queues the new entries and hands them to libzip in one closing step that also ends the handle.
 * Unpacking checks the names and link flags of the whole list before it touches the disk. A handle
 * that was not closed by an update is discarded, which drops its pending changes.
 */
#include "OrvexFoundation/Archives/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <sys/stat.h>
#include "OrvexFoundation/Archives/ZipArchiveError.h"
#include "OrvexFoundation/Archives/ZipEntry.h"
#include "OrvexFoundation/Archives/ZipLibrary.h"
#include "Platform/Core/OptionalModule.h"

namespace orvex {

namespace {

/// libzip, from its module, loaded the first time an archive is opened.
const detail::ZipLibrary &zipLibrary() {
    // Runs once, even with several threads arriving together. A null result is kept too, so after
    // a failed load later calls throw again without another lookup.
    static const detail::ZipLibrary *const library = [] {
        using Entry = const detail::ZipLibrary *(*)();
        void *entry = platform::optionalModuleEntry("OndrixZip", "ondrixZipLibrary");
        return entry ? reinterpret_cast<Entry>(entry)() : nullptr;
    }();
    // Checked outside the initialiser on purpose: an exception thrown inside it would leave the
    // static unset, and the next call would repeat the lookup.
    if (!library)
        throw ZipArchiveError(ZipArchiveError::Case::openFailed,
                              QStringLiteral("ZIP archives cannot be read or written: the module OndrixZip is missing"));
    return *library;
}

// For a failed zip_open, which gives a bare code and no handle to ask for the error text.
QString zipOpenErrorText(int code) {
    zip_error_t error;
    zipLibrary().zip_error_init_with_code(&error, code);
    // Copied into a QString before zip_error_fini, which may free the text.
    const QString text = QString::fromUtf8(zipLibrary().zip_error_strerror(&error));
    zipLibrary().zip_error_fini(&error);
    return text;
}

QString withCause(const QString &subject, const char *cause) {
    return subject + QStringLiteral(" (") + QString::fromUtf8(cause) + QLatin1Char(')');
}

// Call this before anything else changes the handle's error state. The text is copied into the
// exception, so it survives the handle being discarded during unwinding.
[[noreturn]] void throwArchiveError(ZipArchiveError::Case errorCase, zip_t *archive, const QString &subject) {
    throw ZipArchiveError(errorCase, withCause(subject, zipLibrary().zip_strerror(archive)));
}

std::optional<QString> strictUtf8(const char *bytes) {
    // Stateless makes a sequence cut off at the end of the name count as an error, instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ZipEntry ZipEntry::folder(const QString &name) {
    return ZipEntry(Kind::folder, name.endsWith(QLatin1Char('/')) ? name : name + QLatin1Char('/'), false);
}

// The callback is only stored here; updateEntries runs it, so whatever it captures must live until
// then.
ZipEntry ZipEntry::data(const QString &name, bool compressed, std::function<QByteArray()> contents) {
    ZipEntry entry(Kind::data, name, compressed);
    entry.m_contents = std::move(contents);
    return entry;
}

ZipEntry ZipEntry::file(const QString &name, bool compressed, const QString &path) {
    QFile probe(path);
    // The probe only tests that opening works and closes on return. libzip opens the path again
    // while writing, so the file must still be there then.
    if (!QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly))
        throw ZipArchiveError(ZipArchiveError::Case::unreadableFile,
                              path + (probe.errorString().isEmpty() ? QString() : QStringLiteral(" (") + probe.errorString() + QLatin1Char(')')));
    ZipEntry entry(Kind::file, name, compressed);
    entry.m_path = path;
    return entry;
}

QString ZipArchive::Entry::description() const {
    return QStringLiteral("%1 (entry %2, %3 bytes)").arg(name).arg(index).arg(statedSize);
}

ZipArchive::ZipArchive(zip *archive, QString path, ZipArchiveLimits limits, std::uint64_t archiveSize)
    : m_archive(archive), m_path(std::move(path)), m_limits(limits), m_archiveSize(archiveSize) {}

// Taking the handle out of `other` keeps a single owner, so it is not discarded twice. The running
// total moves along, so a move does not reset the size budget.
ZipArchive::ZipArchive(ZipArchive &&other) noexcept
    : m_archive(std::exchange(other.m_archive, nullptr)), m_path(std::move(other.m_path)), m_limits(other.m_limits),
      m_archiveSize(other.m_archiveSize), m_inflatedTotal(other.m_inflatedTotal) {}

ZipArchive &ZipArchive::operator=(ZipArchive &&other) noexcept {
    // Without this check, assigning an archive to itself would discard the handle and then store
    // the dangling pointer again.
    if (this != &other) {
        if (m_archive)
            zipLibrary().zip_discard(m_archive);
        m_archive = std::exchange(other.m_archive, nullptr);
        m_path = std::move(other.m_path);
        m_limits = other.m_limits;
        m_archiveSize = other.m_archiveSize;
        m_inflatedTotal = other.m_inflatedTotal;
    }
    return *this;
}

// A non-null handle means the module was loaded, so zipLibrary() cannot throw from this
// destructor.
ZipArchive::~ZipArchive() {
    // Nothing is written unless `updateEntries` closed the archive.
    if (m_archive)
        zipLibrary().zip_discard(m_archive);
}

ZipArchive ZipArchive::openForUpdating(const QString &path, bool createIfMissing) {
    int error = 0;
    // Without ZIP_CREATE a missing file makes zip_open fail, which ends in `openFailed` below.
    zip_t *archive = zipLibrary().zip_open(QFile::encodeName(path).constData(), createIfMissing ? ZIP_CREATE : 0, &error);
    if (!archive)
        throw ZipArchiveError(ZipArchiveError::Case::openFailed, path + QStringLiteral(" (") + zipOpenErrorText(error) + QLatin1Char(')'));
    return ZipArchive(archive, path, {});
}

ZipArchive ZipArchive::openForReading(const QString &path, ZipArchiveLimits limits) {
    int error = 0;
    zip_t *archive = zipLibrary().zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        throw ZipArchiveError(ZipArchiveError::Case::openFailed, path + QStringLiteral(" (") + zipOpenErrorText(error) + QLatin1Char(')'));
    // The size is the divisor for the archive-wide expansion check in contents(). It is clamped
    // before the cast because a negative number would turn into a huge unsigned one.
    return ZipArchive(archive, path, limits, std::uint64_t(std::max<qint64>(QFileInfo(path).size(), 0)));
}

void ZipArchive::updateEntries(const QList<ZipEntry> &entries) {
    // The handle is null after a successful write, and also after the archive was moved from.
    if (!m_archive)
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, m_path + QStringLiteral(" (already written)"));
    // Deleting only marks an entry and shifts no index, so counting upwards reaches each old one.
    // It also frees the names: libzip refuses to add a name the archive still holds, which applies
    // to duplicates within `entries` as well.
    const zip_int64_t existing = zipLibrary().zip_get_num_entries(m_archive, 0);
    for (zip_int64_t index = 0; index < existing; ++index)
        if (zipLibrary().zip_delete(m_archive, zip_uint64_t(index)) != 0)
            throwArchiveError(ZipArchiveError::Case::writeFailed, m_archive, m_path);

    // libzip reads buffers and files only when the archive is closed; the
    // buffers live here until then.
    QList<QByteArray> buffers;
    buffers.reserve(entries.size());
    for (const ZipEntry &entry : entries) {
        const QByteArray name = entry.name().toUtf8();
        if (entry.kind() == ZipEntry::Kind::folder) {
            if (zipLibrary().zip_dir_add(m_archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                throwArchiveError(ZipArchiveError::Case::writeFailed, m_archive, entry.name());
            continue;
        }
        zip_source_t *source = nullptr;
        if (entry.kind() == ZipEntry::Kind::file) {
            // Offset 0 and length -1 take the file from its start to its end.
            source = zipLibrary().zip_source_file(m_archive, QFile::encodeName(entry.path()).constData(), 0, -1);
        } else {
            buffers.append(entry.contents());
            const QByteArray &bytes = buffers.constLast();
            // The final 0 tells libzip not to free the bytes; they stay owned by `buffers`. An
            // entry without a callback yields an empty array and so a file of zero bytes.
            source = zipLibrary().zip_source_buffer(m_archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        }
        if (!source)
            throwArchiveError(ZipArchiveError::Case::writeFailed, m_archive, entry.name());
        const zip_int64_t index = zipLibrary().zip_file_add(m_archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        // A successful add passes the source to the archive. Only after a failed one does it still
        // belong to this method and need freeing.
        if (index < 0) {
            zipLibrary().zip_source_free(source);
            throwArchiveError(ZipArchiveError::Case::writeFailed, m_archive, entry.name());
        }
        if (zipLibrary().zip_set_file_compression(m_archive, zip_uint64_t(index), entry.isCompressed() ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            throwArchiveError(ZipArchiveError::Case::writeFailed, m_archive, entry.name());
    }
    // On failure libzip keeps the handle valid, so its error can be read here and the destructor
    // can discard it. With no entries at all, libzip removes the file instead of writing an empty
    // archive.
    if (zipLibrary().zip_close(m_archive) != 0)
        throwArchiveError(ZipArchiveError::Case::writeFailed, m_archive, m_path);
    // zip_close has freed the handle, so the destructor must not see it again.
    m_archive = nullptr;
}

QList<ZipArchive::Entry> ZipArchive::entries() const {
    QList<Entry> result;
    if (!m_archive)
        return result;
    const zip_int64_t count = zipLibrary().zip_get_num_entries(m_archive, 0);
    for (zip_int64_t position = 0; position < count; ++position) {
        const auto index = zip_uint64_t(position);
        // Raw bytes are needed for the check below; by default libzip guesses the encoding and
        // converts, which would hide names that are not UTF-8.
        const char *rawName = zipLibrary().zip_get_name(m_archive, index, ZIP_FL_ENC_RAW);
        // A skipped entry leaves a gap, so an entry's position in the result can differ from its
        // `index`; contents() goes by `index`.
        if (!rawName)
            continue;
        Entry entry;
        entry.index = index;
        if (std::optional<QString> name = strictUtf8(rawName)) {
            entry.name = *name;
        } else {
            entry.name = QString::fromUtf8(rawName);
            entry.hasValidName = false;
        }
        entry.isFolder = entry.name.endsWith(QLatin1Char('/'));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Archives made on Unix keep the file mode in the upper 16 bits. For example 0xA1FF0000
        // shifts to 0xA1FF, octal 120777, whose type bits 120000 are S_IFLNK. For other systems
        // those bits are not interpreted and the flag stays false.
        if (zipLibrary().zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX)
            entry.isSymbolicLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        zip_stat_t stat;
        zipLibrary().zip_stat_init(&stat);
        if (zipLibrary().zip_stat_index(m_archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            entry.statedSize = stat.size;
        result.append(entry);
    }
    return result;
}

QByteArray ZipArchive::contents(const Entry &entry) {
    if (!m_archive)
        throw ZipArchiveError(ZipArchiveError::Case::readFailed, entry.name);
    zip_stat_t stat;
    zipLibrary().zip_stat_init(&stat);
    // When the stored size is unknown, only the per-entry ratio check is skipped; the other limits
    // still apply.
    const bool hasStoredSize = zipLibrary().zip_stat_index(m_archive, entry.index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE);
    zip_file_t *file = zipLibrary().zip_fopen_index(m_archive, entry.index, 0);
    if (!file)
        throwArchiveError(ZipArchiveError::Case::readFailed, m_archive, entry.name);
    // Does not return: it closes the entry and throws, so the checks below need no cleanup of
    // their own.
    const auto fail = [&](ZipArchiveError::Case errorCase, const QString &cause) {
        zipLibrary().zip_fclose(file);
        throw ZipArchiveError(errorCase, entry.name + QStringLiteral(" (") + cause + QLatin1Char(')'));
    };
    QByteArray bytes;
    constexpr qsizetype chunk = 64 * 1024;
    std::uint64_t inflated = 0;
    for (;;) {
        const qsizetype offset = bytes.size();
        // Grows by a chunk, then shrinks to what was read, so short reads leave no gap. With full
        // reads, 100,000 bytes arrive as 65,536, then 34,464, then 0, which ends the loop.
        bytes.resize(offset + chunk);
        const zip_int64_t read = zipLibrary().zip_fread(file, bytes.data() + offset, zip_uint64_t(chunk));
        if (read < 0) {
            // Fetched before `fail` closes the file that the text belongs to.
            const QString cause = QString::fromUtf8(zipLibrary().zip_file_strerror(file));
            fail(ZipArchiveError::Case::readFailed, cause);
        }
        bytes.resize(offset + qsizetype(read));
        if (read == 0)
            break;
        inflated += std::uint64_t(read);
        // Checked after each chunk, so an oversized entry is stopped at most 64 KiB past the
        // limit.
        if (inflated > m_limits.maximumEntrySize || m_inflatedTotal + inflated > m_limits.maximumTotalSize)
            fail(ZipArchiveError::Case::tooLarge, QStringLiteral("more than the allowed size"));
        // Whole-number division: with 1,000 stored bytes and the default of 1100, 1,100,999
        // inflated bytes give 1100 and pass, while 1,101,000 give 1101 and fail. The minimum of 1
        // avoids dividing by zero.
        if (inflated > ZipArchiveLimits::ratioCheckThreshold && hasStoredSize &&
            inflated / std::max<std::uint64_t>(stat.comp_size, 1) > m_limits.maximumCompressionRatio)
            fail(ZipArchiveError::Case::tooLarge, QStringLiteral("compression ratio beyond the allowed one"));
        const std::uint64_t archiveInflated = m_inflatedTotal + inflated;
        // Here reaching the ratio is already too much. With the defaults, an archive of 1 MiB
        // passes at 100 MiB inflated and fails once the total comes to 200 MiB.
        if (archiveInflated > m_limits.archiveExpansionCheckThreshold &&
            archiveInflated / std::max<std::uint64_t>(m_archiveSize, 1) >= m_limits.maximumArchiveExpansionRatio)
            fail(ZipArchiveError::Case::tooLarge,
                 QStringLiteral("the archive of %1 bytes expands to %2 times its size or more")
                     .arg(m_archiveSize)
                     .arg(m_limits.maximumArchiveExpansionRatio));
    }
    if (zipLibrary().zip_fclose(file) != 0)
        throw ZipArchiveError(ZipArchiveError::Case::readFailed, entry.name);
    // Added only after a complete read; reading the same entry again counts it again.
    m_inflatedTotal += inflated;
    return bytes;
}

// "a/b.txt" and "a/" pass; "/a", "a//b", "a//" and "a/../b" do not. Backslashes are refused
// because Windows treats them as separators.
bool ZipArchive::isSafeEntryName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    QStringView path(name);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return false;
    for (const QStringView part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

void ZipArchive::expand(const QString &archivePath, const QString &destinationFolder, ZipArchiveLimits limits) {
    ZipArchive archive = openForReading(archivePath, limits);
    const QList<Entry> entries = archive.entries();
    // A separate pass over the whole list, so one refused entry stops the job before the
    // destination is even created.
    for (const Entry &entry : entries) {
        if (!entry.hasValidName || !isSafeEntryName(entry.name))
            throw ZipArchiveError(ZipArchiveError::Case::unsafeEntryName, entry.name);
        if (entry.isSymbolicLink)
            throw ZipArchiveError(ZipArchiveError::Case::symbolicLink, entry.name);
    }
    const QDir destination(destinationFolder);
    if (!destination.mkpath(QStringLiteral(".")))
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, destinationFolder);
    QHash<QString, QByteArray> written;   // name -> digest of what was written
    for (const Entry &entry : entries) {
        const QString target = destination.filePath(entry.name);
        if (entry.isFolder) {
            if (!destination.mkpath(entry.name))
                throw ZipArchiveError(ZipArchiveError::Case::writeFailed, target);
            continue;
        }
        // The whole entry is in memory here. Repeated names are inflated too, and count towards
        // the archive's total.
        const QByteArray bytes = archive.contents(entry);
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        if (const auto found = written.constFind(entry.name); found != written.constEnd()) {
            // Throwing at this point leaves the files written so far in the destination.
            if (*found != digest)
                throw ZipArchiveError(ZipArchiveError::Case::conflictingDuplicate, entry.name);
            continue;   // older archives hold some files twice
        }
        // An archive may hold "a/b.txt" without an entry for "a/", so the parent folder is created
        // when needed.
        if (!QFileInfo(target).dir().exists() && !QDir().mkpath(QFileInfo(target).path()))
            throw ZipArchiveError(ZipArchiveError::Case::writeFailed, target);
        // Written through a temporary file and a rename: a rename replaces
        // whatever is at the target and never follows a link there.
        QSaveFile file(target);
        // The order matters: commit() runs only after a full write, and without it the temporary
        // file is dropped and an existing target stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw ZipArchiveError(ZipArchiveError::Case::writeFailed, target + QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
        written.insert(entry.name, digest);
    }
}

} // namespace orvex
