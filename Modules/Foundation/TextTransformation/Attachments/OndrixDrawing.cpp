#include "TextTransformation/Attachments/OndrixDrawing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <zip.h>
#include "Platform/Images/ImageReading.h"

namespace ondrix {

namespace {

const char *const previewEntry = "preview.png";
const char *const annotatedEntry = "annotated";
const char *const drawingEntry = "drawing";

// Entries larger than this are treated as unreadable: drawing files come
// from other devices, and a forged size must not make us allocate without
// bound.
constexpr zip_uint64_t maximumEntrySize = zip_uint64_t(256) * 1024 * 1024;

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPointer = std::unique_ptr<zip_t, ZipCloser>;

// A value read at most once: not loaded, loaded and absent, loaded and present.
template <typename Value>
struct Lazy {
    bool loaded = false;
    std::optional<Value> value;
};

} // namespace

class OndrixDrawing::Archive {
public:
    explicit Archive(ZipPointer source) : m_source(std::move(source)) {}
    Archive(std::optional<QByteArray> drawingData, std::optional<QByteArray> annotated) {
        m_drawingData = {true, std::move(drawingData)};
        m_annotatedData = {true, std::move(annotated)};
    }

    std::optional<QByteArray> data(const char *entryName) const {
        if (!m_source)
            return std::nullopt;
        const zip_int64_t index = zip_name_locate(m_source.get(), entryName, ZIP_FL_ENC_RAW);
        if (index < 0)
            return std::nullopt;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_source.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
            stat.size > maximumEntrySize)
            return std::nullopt;
        zip_file_t *file = zip_fopen_index(m_source.get(), zip_uint64_t(index), 0);
        if (!file)
            return std::nullopt;
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read < 0 || zip_uint64_t(read) != stat.size)
            return std::nullopt;
        return bytes;
    }

    std::optional<platform::Image> previewImage() {
        const QMutexLocker lock(&m_mutex);
        if (!m_previewImage.loaded) {
            m_previewImage.loaded = true;
            if (const std::optional<QByteArray> bytes = data(previewEntry))
                m_previewImage.value = platform::imageWithData(*bytes);
        }
        return m_previewImage.value;
    }
    void setPreviewImage(const std::optional<platform::Image> &image) {
        const QMutexLocker lock(&m_mutex);
        m_previewImage = {true, image};
    }
    std::optional<QByteArray> annotatedData() {
        const QMutexLocker lock(&m_mutex);
        return loaded(m_annotatedData, annotatedEntry);
    }
    std::optional<platform::Image> annotatedImage() {
        const std::optional<QByteArray> bytes = annotatedData();
        const QMutexLocker lock(&m_mutex);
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
    std::optional<QByteArray> loaded(Lazy<QByteArray> &value, const char *entryName) {
        if (!value.loaded) {
            value.loaded = true;
            value.value = data(entryName);
        }
        return value.value;
    }

    ZipPointer m_source;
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
    return QFileInfo(path).suffix() == pathExtension();
}

std::optional<OndrixDrawing> OndrixDrawing::withPath(const QString &path) {
    if (!isOndrixDrawing(path))
        return std::nullopt;
    int error = 0;
    ZipPointer source(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!source)
        return std::nullopt;
    return OndrixDrawing(std::make_shared<Archive>(std::move(source)));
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
    if (const std::optional<platform::Image> preview = previewImage())
        if (const std::optional<QByteArray> jpeg = preview->jpegData(0.8))
            entries.append({previewEntry, *jpeg});
    if (const std::optional<QByteArray> annotated = annotatedData())
        entries.append({annotatedEntry, *annotated});
    if (const std::optional<QByteArray> drawing = drawingData())
        entries.append({drawingEntry, *drawing});

    int error = 0;
    ZipPointer archive(zip_open(QFile::encodeName(toPath).constData(), ZIP_CREATE, &error));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const QString message = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        throw DrawingArchiveError(message);
    }
    const auto fail = [&archive]() { throw DrawingArchiveError(QString::fromUtf8(zip_strerror(archive.get()))); };
    const zip_int64_t existing = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < existing; ++index)
        if (zip_delete(archive.get(), zip_uint64_t(index)) != 0)
            fail();
    for (const auto &[name, bytes] : entries) {
        // libzip reads the buffers when the archive is closed; `entries`
        // outlives that.
        zip_source_t *source = zip_source_buffer(archive.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            fail();
        const zip_int64_t index = zip_file_add(archive.get(), name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            fail();
    }
    // Closing writes a temporary file beside the target and renames it over
    // the target, so a failure leaves the old drawing whole.
    if (zip_close(archive.get()) != 0)
        fail();
    (void)archive.release();
}

std::optional<QString> OndrixDrawing::extractPreview(const QString &basePath) const {
    const std::optional<platform::Image> preview = previewImage();
    const std::optional<QByteArray> jpeg = preview ? preview->jpegData(0.8) : std::nullopt;
    if (!jpeg)
        return std::nullopt;
    const QFileInfo base(basePath);
    const QString target = base.dir().filePath(base.completeBaseName() + QStringLiteral(".png"));
    if (QFileInfo::exists(target)) {
        // A locked file is unlocked first; its removal may still fail, and
        // the write is tried all the same.
        QFile existing(target);
        if (!existing.setPermissions(existing.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner))
            throw DrawingArchiveError(existing.errorString());
        (void)existing.remove();
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(*jpeg) != jpeg->size() || !file.commit())
        throw DrawingArchiveError(file.errorString());
    return target;
}

} // namespace ondrix
