/*
 * Reads, caches and rewrites drawing archives. The instance getters forward to an Archive held by
 * shared pointer, which is how copies of a drawing come to share their cached values. An Archive
 * either wraps an opened ZIP, whose entries are read on first request, or starts from two values
 * in memory with no ZIP behind it. Writing and preview extraction collect their bytes through the
 * same getters, so a preview that was set replaces the stored one in the output.
 */
#include "TextTransformation/Attachments/OndrixDrawing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include "OrvexFoundation/Archives/ZipArchive.h"
#include "OrvexFoundation/Archives/ZipArchiveError.h"
#include "OrvexFoundation/Archives/ZipEntry.h"
#include "Platform/Images/ImageReading.h"

namespace ondrix {

namespace {

const char *const previewEntry = "preview.png";
const char *const annotatedEntry = "annotated";
const char *const drawingEntry = "drawing";

// Entries larger than this are treated as unreadable: drawing files come
// from other devices, and a forged size must not make us allocate without
// bound.
constexpr std::uint64_t maximumEntrySize = std::uint64_t(256) * 1024 * 1024;

// The total leaves room for three entries of the largest size, 3 * 256 MiB = 768 MiB, matching the
// three entry names used here.
orvex::ZipArchiveLimits drawingLimits() {
    orvex::ZipArchiveLimits limits;
    limits.maximumEntrySize = maximumEntrySize;
    limits.maximumTotalSize = 3 * maximumEntrySize;
    return limits;
}

// A value read at most once: not loaded, loaded and absent, loaded and present.
template <typename Value>
struct Lazy {
    // Kept apart from the value so that a missing or unreadable entry is remembered too and not
    // looked up again.
    bool loaded = false;
    std::optional<Value> value;
};

} // namespace

// The storage behind one drawing and its copies. One mutex guards the cached values, since even
// the const getters of OndrixDrawing may fill them.
class OndrixDrawing::Archive {
public:
    explicit Archive(orvex::ZipArchive source) : m_source(std::move(source)) {}
    // Both values are marked as loaded even when they are none. Only the preview remains unloaded,
    // and it resolves to none because there is no source, unless one is set first.
    Archive(std::optional<QByteArray> drawingData, std::optional<QByteArray> annotated) {
        m_drawingData = {true, std::move(drawingData)};
        m_annotatedData = {true, std::move(annotated)};
    }

    // Takes no lock itself; previewImage() and loaded() call it with m_mutex held. The first entry
    // with exactly this name is used, and an entry that cannot be read gives the same answer as a
    // missing one.
    std::optional<QByteArray> data(const char *entryName) {
        if (!m_source)
            return std::nullopt;
        const QLatin1StringView name(entryName);
        for (const orvex::ZipArchive::Entry &entry : m_source->entries()) {
            if (entry.name != name)
                continue;
            try {
                return m_source->contents(entry);
            } catch (const orvex::ZipArchiveError &) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<platform::Image> previewImage() {
        const QMutexLocker lock(&m_mutex);
        if (!m_previewImage.loaded) {
            // Set before reading, so a preview that fails to read or decode is not tried again.
            m_previewImage.loaded = true;
            if (const std::optional<QByteArray> bytes = data(previewEntry))
                m_previewImage.value = platform::imageWithData(*bytes);
        }
        return m_previewImage.value;
    }
    // Passing none also counts as loaded: later reads answer none instead of going back to the
    // archive's own preview.
    void setPreviewImage(const std::optional<platform::Image> &image) {
        const QMutexLocker lock(&m_mutex);
        m_previewImage = {true, image};
    }
    std::optional<QByteArray> annotatedData() {
        const QMutexLocker lock(&m_mutex);
        return loaded(m_annotatedData, annotatedEntry);
    }
    std::optional<platform::Image> annotatedImage() {
        // Must come before the lock below: annotatedData() locks the same mutex, which is not
        // recursive, so calling it with the lock held would deadlock.
        const std::optional<QByteArray> bytes = annotatedData();
        const QMutexLocker lock(&m_mutex);
        // Checked under the lock, as another thread may have decoded the picture since the bytes
        // were fetched.
        if (!m_annotatedImage.loaded) {
            m_annotatedImage.loaded = true;
            if (bytes)
                m_annotatedImage.value = platform::imageWithData(*bytes);
        }
        return m_annotatedImage.value;
    }
    std::optional<QByteArray> drawingData() {
        const QMutexLocker lock(&m_mutex);
        return loaded(m_drawingData, drawingEntry);
    }

private:
    // The caller must hold m_mutex. The result is a copy of the cached value, so it stays usable
    // after the lock is released.
    std::optional<QByteArray> loaded(Lazy<QByteArray> &value, const char *entryName) {
        if (!value.loaded) {
            value.loaded = true;
            value.value = data(entryName);
        }
        return value.value;
    }

    // None for a drawing made in memory; data() then finds nothing.
    std::optional<orvex::ZipArchive> m_source;
    QMutex m_mutex;
    Lazy<platform::Image> m_previewImage;
    Lazy<platform::Image> m_annotatedImage;
    Lazy<QByteArray> m_annotatedData;
    Lazy<QByteArray> m_drawingData;
};

QString OndrixDrawing::pathExtension() {
    return QStringLiteral("ondrixdrawing");
}

bool OndrixDrawing::isOndrixDrawing(const QString &path) {
    // suffix() is the text after the last dot, so "sketch.v2.ondrixdrawing" matches.
    return QFileInfo(path).suffix() == pathExtension();
}

std::optional<OndrixDrawing> OndrixDrawing::withPath(const QString &path) {
    if (!isOndrixDrawing(path))
        return std::nullopt;
    try {
        // The limits are handed over on opening, before any entry is read.
        return OndrixDrawing(std::make_shared<Archive>(orvex::ZipArchive::openForReading(path, drawingLimits())));
    } catch (const orvex::ZipArchiveError &) {
        return std::nullopt;
    }
}

OndrixDrawing::OndrixDrawing(std::optional<QByteArray> drawingData, std::optional<QByteArray> annotated)
    : m_storage(std::make_shared<Archive>(std::move(drawingData), std::move(annotated))) {}

OndrixDrawing::OndrixDrawing(std::shared_ptr<Archive> storage) : m_storage(std::move(storage)) {}

std::optional<platform::Image> OndrixDrawing::previewImage() const {
    return m_storage->previewImage();
}

void OndrixDrawing::setPreviewImage(const std::optional<platform::Image> &image) {
    m_storage->setPreviewImage(image);
}

std::optional<platform::Image> OndrixDrawing::appearanceAdaptedPreviewImage(bool) const {
    return previewImage();
}

std::optional<platform::Image> OndrixDrawing::annotatedImage() const {
    return m_storage->annotatedImage();
}

std::optional<QByteArray> OndrixDrawing::annotatedData() const {
    return m_storage->annotatedData();
}

std::optional<QByteArray> OndrixDrawing::drawingData() const {
    return m_storage->drawingData();
}

void OndrixDrawing::write(const QString &toPath) const {
    // Everything is read before the file is touched: the target may be the
    // very archive the entries come from.
    QList<std::pair<const char *, QByteArray>> entries;
    // The preview is encoded anew from the decoded image, while the other two entries go out as
    // the bytes they were read as. A value that is none, or a preview that cannot be encoded, adds
    // no entry.
    if (const std::optional<platform::Image> preview = previewImage())
        if (const std::optional<QByteArray> jpeg = preview->jpegData(0.8))
            entries.append({previewEntry, *jpeg});
    if (const std::optional<QByteArray> annotated = annotatedData())
        entries.append({annotatedEntry, *annotated});
    if (const std::optional<QByteArray> drawing = drawingData())
        entries.append({drawingEntry, *drawing});

    QList<orvex::ZipEntry> zipEntries;
    for (const auto &entry : entries) {
        // The closure captures its own copy and so does not depend on the list; QByteArray shares
        // its data, so the copy is cheap.
        const QByteArray bytes = entry.second;
        zipEntries.append(orvex::ZipEntry::data(QString::fromLatin1(entry.first), false, [bytes] { return bytes; }));
    }
    // The archive layer writes a temporary file beside the target and renames
    // it over the target, so a failure leaves the old drawing whole.
    try {
        orvex::ZipArchive archive = orvex::ZipArchive::openForUpdating(toPath, true);
        archive.updateEntries(zipEntries);
    } catch (const orvex::ZipArchiveError &error) {
        // Translated so that callers meet the error type the header promises.
        throw DrawingArchiveError(error.description());
    }
}

std::optional<QString> OndrixDrawing::extractPreview(const QString &basePath) const {
    const std::optional<platform::Image> preview = previewImage();
    // A preview that cannot be encoded ends like a missing one: none is returned and no file is
    // touched.
    const std::optional<QByteArray> jpeg = preview ? preview->jpegData(0.8) : std::nullopt;
    if (!jpeg)
        return std::nullopt;
    const QFileInfo base(basePath);
    // completeBaseName() drops only the last extension: "a/b.c.ondrixdrawing" gives "a/b.c.png".
    const QString target = base.dir().filePath(base.completeBaseName() + QStringLiteral(".png"));
    if (QFileInfo::exists(target)) {
        // A locked file is unlocked first; its removal may still fail, and
        // the write is tried all the same.
        QFile existing(target);
        if (!existing.setPermissions(existing.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner))
            throw DrawingArchiveError(existing.errorString());
        (void)existing.remove();
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a short write
    // leaves no partial picture under the target name.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(*jpeg) != jpeg->size() || !file.commit())
        throw DrawingArchiveError(file.errorString());
    return target;
}

} // namespace ondrix
