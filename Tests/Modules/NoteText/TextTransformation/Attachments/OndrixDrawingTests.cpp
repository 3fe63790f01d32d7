/*
 * Checks the drawing file format: a ZIP archive with a preview, annotated data and the drawing
 * itself. The tests write drawings to a scratch folder, inspect the archives with Python's
 * zipfile, open them again and extract the preview as a separate file. Python serves as an
 * independent reader, so a mistake shared by the class's own writing and reading would still show.
 * It must be installed as python3 for the tests that inspect entries.
 */
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include "Platform/Images/ImageReading.h"
#include "Support/TestSupport.h"
#include "TextTransformation/Attachments/OndrixDrawing.h"

using namespace ondrix;

namespace {

// The entries of a ZIP file as Python's zipfile reports them: name and
// whether it is stored without compression.
QStringList zipEntries(const QString &path) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                 "    print(i.filename, 'stored' if i.compress_type == zipfile.ZIP_STORED else 'compressed')"),
                  path});
    // The limit is 30 seconds. The wait also fails when python3 cannot be started, so that case
    // shows up here and not only as an empty list.
    EXPECT_TRUE(python.waitForFinished(30000));
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Python writes to the raw output buffer, because the entry can be binary and text output would
// try to encode it.
QByteArray zipEntry(const QString &path, const QString &name) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                  path, name});
    EXPECT_TRUE(python.waitForFinished(30000));
    return python.readAllStandardOutput();
}

platform::Image picture() {
    return platform::Image::filled(40, 30, 0x3366CC);
}

} // namespace

TEST(OndrixDrawingTests, WritesItsEntriesStoredAndInOrder) {
    const testsupport::ScratchFolder folder;
    const QString path = folder.filePath("Sketch.ondrixdrawing");
    OndrixDrawing drawing(QByteArray("stroke data"), QByteArray("annotated bytes"));
    drawing.setPreviewImage(picture());
    drawing.write(path);
    // Each of the three parts has its own entry, in this fixed order. The preview is called
    // preview.png although its bytes are JPEG, so readers must go by content and not by name.
    EXPECT_EQ(zipEntries(path), (QStringList{"preview.png stored", "annotated stored", "drawing stored"}));
    EXPECT_TRUE(zipEntry(path, "preview.png").startsWith("\xFF\xD8\xFF")) << "the preview is JPEG data";

    // Parts that are not set get no entry, and those of the earlier archive at this path do not
    // survive.
    OndrixDrawing(QByteArray("other"), std::nullopt).write(path);
    EXPECT_EQ(zipEntries(path), (QStringList{"drawing stored"})) << "writing again replaces the entries";
}

TEST(OndrixDrawingTests, OpensLazilyAndKeepsUnreadableDrawingBytesOnRewrite) {
    const testsupport::ScratchFolder folder;
    const QString path = folder.filePath("Sketch.ondrixdrawing");
    // The length of 42 covers the 41 characters and the closing zero byte. Passing it explicitly
    // also checks that a zero byte survives the round trip.
    OndrixDrawing original(QByteArray("\x01\x02 not a drawing this platform can decode", 42), std::nullopt);
    original.setPreviewImage(picture());
    original.write(path);

    const std::optional<OndrixDrawing> opened = OndrixDrawing::withPath(path);
    ASSERT_TRUE(opened);
    // The drawing was written without annotated data, so it does not count as an annotation.
    EXPECT_FALSE(opened->isAnnotation());
    const std::optional<platform::Image> preview = opened->previewImage();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width(), 40);
    EXPECT_EQ(opened->appearanceAdaptedPreviewImage(true)->width(), 40);

    // Rewriting onto its own file must not lose the drawing's bytes.
    opened->write(path);
    const std::optional<OndrixDrawing> again = OndrixDrawing::withPath(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->drawingData(), original.drawingData());
    EXPECT_TRUE(again->previewImage());

    const OndrixDrawing copy = *again;
    EXPECT_EQ(copy.drawingData(), original.drawingData());
    // Copying does not detach: clearing the preview through this copy also clears it for the
    // object it was copied from.
    OndrixDrawing changed = *again;
    changed.setPreviewImage(std::nullopt);
    EXPECT_FALSE(again->previewImage()) << "copies share their storage";
}

TEST(OndrixDrawingTests, RefusesOtherNamesAndNonArchives) {
    const testsupport::ScratchFolder folder;
    const QString upper = folder.filePath("Sketch.ONDRIXDRAWING");
    // The content is a proper archive written by the class itself, so only the capitals in the
    // extension can be the reason for the refusal.
    OndrixDrawing(QByteArray("d"), std::nullopt).write(upper);
    EXPECT_FALSE(OndrixDrawing::withPath(upper));
    EXPECT_FALSE(OndrixDrawing::isOndrixDrawing(upper));
    QFile junk(folder.filePath("junk.ondrixdrawing"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip archive");
    // Closing flushes the text to disk before withPath() reads it. This time the name is right and
    // the content is not.
    junk.close();
    EXPECT_FALSE(OndrixDrawing::withPath(junk.fileName()));
    EXPECT_FALSE(OndrixDrawing::isDrawingEnabled());
}

TEST(OndrixDrawingTests, ExtractedPreviewsReplaceLockedFiles) {
    const testsupport::ScratchFolder folder;
    // No drawing is ever written to this path; extractPreview() only derives the target from it by
    // swapping the extension for png.
    const QString base = folder.filePath("Sketch.ondrixdrawing");
    const QString target = folder.filePath("Sketch.png");
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    // With read permission only, opening the old file for writing would normally be refused, so
    // the extraction has to replace it by other means.
    ASSERT_TRUE(existing.setPermissions(QFileDevice::ReadOwner));

    OndrixDrawing drawing(std::nullopt, std::nullopt);
    EXPECT_FALSE(drawing.extractPreview(base)) << "no preview, nothing written";
    drawing.setPreviewImage(picture());
    EXPECT_EQ(drawing.extractPreview(base), target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray data = written.readAll();
    // The extracted file also holds JPEG bytes under a .png name, and it must still decode from
    // its content alone.
    EXPECT_TRUE(data.startsWith("\xFF\xD8\xFF"));
    EXPECT_TRUE(platform::imageWithData(data));
}
