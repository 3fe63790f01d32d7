// Drawing files from arbitrary bytes: opening either fails or every entry
// reads without fault, and the drawing writes back to a file that opens.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "TextTransformation/Attachments/OndrixDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Shared by all inputs of one process, so both paths stay the same and a file left by one
    // input is still there for the next.
    static QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("input.ondrixdrawing"));
    const QString output = folder.filePath(QStringLiteral("output.ondrixdrawing"));
    {
        // The inner scope closes the file, which flushes its buffered bytes to disk before
        // withPath opens the same path.
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const std::optional<ondrix::OndrixDrawing> drawing = ondrix::OndrixDrawing::withPath(input);
    if (!drawing)
        return 0;
    (void)drawing->previewImage();
    (void)drawing->annotatedImage();
    // Kept as an optional for the comparison below: a drawing without data must come back without
    // data, not with an empty array.
    const std::optional<QByteArray> raw = drawing->drawingData();
    // Without this, an output left by an earlier input could be opened or found below and be taken
    // for this drawing's.
    QFile::remove(output);
    try {
        drawing->write(output);
    } catch (const ondrix::DrawingArchiveError &) {
        return 0;
    }
    if (const std::optional<ondrix::OndrixDrawing> back = ondrix::OndrixDrawing::withPath(output)) {
        if (back->drawingData() != raw) {
            std::fprintf(stderr, "the drawing's data changed on rewrite\n");
            std::abort();
        }
    } else if (QFile::exists(output)) {
        std::fprintf(stderr, "a written drawing does not open\n");
        std::abort();
    }
    return 0;
}
