#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include "TextTransformation/Attachments/DrawingArchiveError.h"
#include "Platform/Images/Image.h"

namespace ondrix {

/// A drawing attachment: a ZIP archive (".ondrixdrawing") whose top-level
/// entries, stored uncompressed in this order, are "preview.png" (a JPEG
/// preview, whatever the name says), "annotated" (the picture the drawing
/// annotates, as it was) and "drawing" (the drawing's own data).
///
/// Entries are read on first use and kept. This platform has no drawing
/// engine: the drawing's data is carried as opaque bytes and written back
/// unchanged, so rewriting a drawing never loses it, and previews look the
/// same in light and dark appearance.
///
/// Copies share one storage: a change through one copy is seen by all.
class ONDRIX_NOTE_TEXT_EXPORT OndrixDrawing {
public:
    class Archive;

    /// "ondrixdrawing".
    [[nodiscard]] static QString pathExtension();
    /// Drawing new pictures is not offered here.
    [[nodiscard]] static bool isDrawingEnabled() { return false; }
    /// Whether a path's extension is exactly "ondrixdrawing" (case-sensitive).
    [[nodiscard]] static bool isOndrixDrawing(const QString &path);

    /// Opens a drawing file; none for another extension or a file that is
    /// not a readable ZIP archive. Opening reads no entry.
    [[nodiscard]] static std::optional<OndrixDrawing> withPath(const QString &path);
    /// A new drawing in memory with the drawing's data and, for an
    /// annotation, the annotated picture's data.
    OndrixDrawing(std::optional<QByteArray> drawingData, std::optional<QByteArray> annotated);

    [[nodiscard]] std::optional<platform::Image> previewImage() const;
    /// Replaces the stored preview (written by the next `write`).
    void setPreviewImage(const std::optional<platform::Image> &image);
    [[nodiscard]] std::optional<platform::Image> appearanceAdaptedPreviewImage(bool forDarkAppearance) const;
    [[nodiscard]] bool isAnnotation() const { return annotatedData().has_value(); }
    [[nodiscard]] std::optional<platform::Image> annotatedImage() const;
    [[nodiscard]] std::optional<QByteArray> annotatedData() const;
    [[nodiscard]] std::optional<QByteArray> drawingData() const;

    /// Writes the drawing file, creating it when missing and replacing its
    /// entries atomically; throws DrawingArchiveError.
    void write(const QString &toPath) const;
    /// Writes the preview's JPEG data beside `basePath` under its name with
    /// the extension "png" (a locked file there is unlocked and replaced);
    /// none without a preview; throws DrawingArchiveError when it cannot.
    [[nodiscard]] std::optional<QString> extractPreview(const QString &basePath) const;

private:
    explicit OndrixDrawing(std::shared_ptr<Archive> storage);
    std::shared_ptr<Archive> m_storage;
};

} // namespace ondrix
