#include "Platform/Images/PlatformImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>
#include "Support/HeifFixture.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

// JPEG data with an EXIF orientation (6: turned a quarter clockwise for
// display) put in front of its first segment.
QByteArray withOrientation(QByteArray jpeg, quint16 orientation) {
    QByteArray exif("Exif\0\0", 6);
    const char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                         char(orientation), 0, 0, 0, 0, 0, 0, 0};
    exif.append(tiff, sizeof tiff);
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    return jpeg.insert(2, segment);
}

// A JPEG of the size whose left half is red and right half blue, stored
// with an EXIF orientation when one is given.
QString writeJPEG(const testsupport::ScratchFolder &folder, const QString &name, int width, int height,
                  std::optional<quint16> orientation = std::nullopt) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "jpeg"));
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(orientation ? withOrientation(data, *orientation) : data);
    return path;
}

QString writePDF(const testsupport::ScratchFolder &folder, const QString &name, QSizeF points) {
    const QString path = folder.filePath(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 100, 100), Qt::black);
    painter.end();
    return path;
}

} // namespace

TEST(PlatformImageTests, TheMaximumLimitsTheLongerSide) {
    using Size = std::optional<std::pair<qint64, qint64>>;
    EXPECT_EQ(maximumPixelSize(Size({4000, 3000}), std::nullopt, 140.0), 187);
    EXPECT_EQ(maximumPixelSize(Size({3000, 4000}), std::nullopt, 140.0), 140);
    EXPECT_EQ(maximumPixelSize(Size({1000, 800}), 2500.0, std::nullopt), 2500);
    EXPECT_EQ(maximumPixelSize(Size({1000, 4000}), 750.0, std::nullopt), 3000);
    EXPECT_EQ(maximumPixelSize(std::nullopt, 750.0, std::nullopt), 750);
}

TEST(PlatformImageTests, BoundedLoadsDecodeStraightAtTheirSize) {
    const testsupport::ScratchFolder folder;
    const std::optional<Image> wide = imageWithContentsOfFile(writeJPEG(folder, "wide.jpg", 4000, 3000), std::nullopt, 140.0);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 187);
    EXPECT_EQ(wide->height(), 140);
    const std::optional<Image> tall = imageWithContentsOfFile(writeJPEG(folder, "tall.jpg", 3000, 4000), std::nullopt, 140.0);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->width(), 105);
    EXPECT_EQ(tall->height(), 140);
    const std::optional<Image> small = imageWithContentsOfFile(writeJPEG(folder, "small.jpg", 1000, 800), 2500.0, std::nullopt);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 1000) << "never enlarged";
    EXPECT_FALSE(imageWithContentsOfFile(folder.filePath("missing.jpg"), 100.0, std::nullopt));
}

TEST(PlatformImageTests, OrientationIsAppliedAfterTheBoundComesFromTheStoredSize) {
    const testsupport::ScratchFolder folder;
    // Stored 400 × 300 with the left half red, shown turned a quarter clockwise.
    const QString path = writeJPEG(folder, "turned.jpg", 400, 300, quint16(6));
    const std::optional<Image> image = imageWithContentsOfFile(path, std::nullopt, 150.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 150);
    EXPECT_EQ(image->height(), 200);
    const quint32 top = image->pixel(75, 20);
    const quint32 bottom = image->pixel(75, 140);
    EXPECT_GT(qRed(top), 200) << "the stored left half is on top once turned";
    EXPECT_GT(qBlue(bottom), 200);
}

namespace {

QImage filled(int width, int height, Qt::GlobalColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

// The picture is red and its stored thumbnail blue, so the colour tells
// which of the two was decoded.
TEST(PlatformImageTests, BoundedHEICLoadsUseTheFilesOwnThumbnailWhenItIsLargeEnough) {
    const testsupport::ScratchFolder folder;
    const QImage picture = filled(640, 480, Qt::red);
    const QByteArray withThumbnail = testsupport::HeifFixture::heic(picture, filled(640, 480, Qt::blue), 320);
    if (withThumbnail.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QString thumbnailed = testsupport::writtenFile(folder.filePath("thumbnailed.heic"), withThumbnail);
    const QString plain = testsupport::writtenFile(folder.filePath("plain.heic"), testsupport::HeifFixture::heic(picture));
    // A thumbnail that is cut square is not the picture.
    const QString squareThumbnail = testsupport::writtenFile(
        folder.filePath("square.heic"), testsupport::HeifFixture::heic(picture, filled(640, 640, Qt::blue), 320));

    struct Case {
        const char *name;
        QString path;
        std::optional<double> maximumWidth;
        std::optional<double> maximumHeight;
        QSize expectedSize;
        bool fromThumbnail;
    };
    const Case cases[] = {
        {"small request: the 320 × 240 thumbnail, scaled", thumbnailed, std::nullopt, 120.0, QSize(160, 120), true},
        {"exactly the thumbnail's size", thumbnailed, 320.0, std::nullopt, QSize(320, 240), true},
        {"larger than the thumbnail: the picture", thumbnailed, std::nullopt, 300.0, QSize(400, 300), false},
        {"larger than the picture: never enlarged", thumbnailed, 1000.0, std::nullopt, QSize(640, 480), false},
        {"no thumbnail: the picture", plain, std::nullopt, 120.0, QSize(160, 120), false},
        {"thumbnail of other proportions: the picture", squareThumbnail, std::nullopt, 120.0, QSize(160, 120), false},
    };
    for (const Case &c : cases) {
        const std::optional<Image> image = imageWithContentsOfFile(c.path, c.maximumWidth, c.maximumHeight);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(QSize(image->width(), image->height()), c.expectedSize) << c.name;
        const quint32 centre = image->pixel(image->width() / 2, image->height() / 2);
        EXPECT_EQ(qBlue(centre) > 200 && qRed(centre) < 60, c.fromThumbnail) << c.name;
        EXPECT_EQ(qRed(centre) > 200 && qBlue(centre) < 60, !c.fromThumbnail) << c.name;
    }
}

TEST(PlatformImageTests, BoundedHEICLoadsRefuseWhatIsNoPicture) {
    const testsupport::ScratchFolder folder;
    const QByteArray file = testsupport::HeifFixture::heic(filled(64, 48, Qt::red), filled(64, 48, Qt::blue), 32);
    if (file.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    // The header of a HEIC file with its boxes cut off, and one whose
    // thumbnail data is overwritten: neither crashes, the second still shows.
    const QString cut = testsupport::writtenFile(folder.filePath("cut.heic"), file.left(40));
    EXPECT_FALSE(imageWithContentsOfFile(cut, std::nullopt, 16.0));
    QByteArray damaged = file;
    for (qsizetype at = damaged.size() - 64; at < damaged.size(); ++at)
        damaged[at] = '\xFF';
    const QString broken = testsupport::writtenFile(folder.filePath("broken.heic"), damaged);
    const std::optional<Image> image = imageWithContentsOfFile(broken, std::nullopt, 16.0);
    if (image) {
        EXPECT_LE(image->width(), 22);
        EXPECT_LE(image->height(), 16);
    }
}

TEST(PlatformImageTests, ExtensionsDecideWithoutOpeningFiles) {
    EXPECT_EQ(imageExtensions().size(), 77);
    EXPECT_TRUE(isImage(QStringLiteral("/nowhere/photo.HEIC"), false));
    EXPECT_FALSE(isImage(QStringLiteral("/nowhere/archive.zip"), false));
    const testsupport::ScratchFolder folder;
    const QString jpeg = writeJPEG(folder, "picture.jpg", 20, 10);
    const QString bare = folder.filePath("picture");
    ASSERT_TRUE(QFile::copy(jpeg, bare));
    EXPECT_TRUE(isImage(bare, false)) << "a file without extension is opened";
    QFile text(folder.filePath("notes"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    EXPECT_FALSE(isImage(text.fileName(), false));
}

TEST(PlatformImageTests, PDFFirstPagesRenderOnWhiteAtTheirBoundedSize) {
    EXPECT_NEAR(pdfPageImageSize(612, 792).second, 1000, 1e-9);
    EXPECT_NEAR(pdfPageImageSize(612, 792).first, 772.7, 0.1);
    EXPECT_EQ(pdfPageImageSize(300, 400), (std::pair<double, double>(600, 800)));

    const testsupport::ScratchFolder folder;
    const QString path = writePDF(folder, "page.pdf", QSizeF(300, 400));
    EXPECT_TRUE(hasFirstPDFPage(path));
    const std::optional<Image> page = firstPDFPageImage(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width(), 600);
    EXPECT_EQ(page->height(), 800);
    EXPECT_EQ(page->pixel(20, 20) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(page->pixel(500, 700) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(hasFirstPDFPage(folder.filePath("missing.pdf")));
}

TEST(PlatformImageTests, TheBackingScaleIsAtLeastOne) {
    setScreenBackingScalesOverride(QList<double>{});
    EXPECT_EQ(maximumBackingScale(), 1.0);
    setScreenBackingScalesOverride(QList<double>{1.0, 2.0, 1.5});
    EXPECT_EQ(maximumBackingScale(), 2.0);
    setScreenBackingScalesOverride(QList<double>{0.5, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(maximumBackingScale(), 1.0);
    setScreenBackingScalesOverride(std::nullopt);
}
