#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PlatformImage.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include "Platform/Images/QtImage.h"
#include "Support/HeifFixture.h"
#include "Support/TestSupport.h"

namespace {

/// A 24-bit BMP written by hand: the left half red, the right half blue, so
/// that a rotation shows.
QByteArray halvesBMP(int width, int height) {
    const int rowSize = (width * 3 + 3) & ~3;
    const int pixelBytes = rowSize * height;
    QByteArray bmp;
    const auto le32 = [&](quint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            bmp += char((value >> shift) & 0xFF);
    };
    const auto le16 = [&](quint16 value) {
        bmp += char(value & 0xFF);
        bmp += char(value >> 8);
    };
    bmp += "BM";
    le32(quint32(54 + pixelBytes));
    le32(0);
    le32(54);
    le32(40);
    le32(quint32(width));
    le32(quint32(height));
    le16(1);
    le16(24);
    le32(0);
    le32(quint32(pixelBytes));
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        for (int x = 0; x < width; ++x)
            row += x < width / 2 ? QByteArray("\x00\x00\xFF", 3) : QByteArray("\xFF\x00\x00", 3);   // BGR
        row += QByteArray(rowSize - row.size(), '\0');
        bmp += row;
    }
    return bmp;
}

platform::Image halves(int width, int height) {
    const std::optional<platform::Image> image = platform::imageWithData(halvesBMP(width, height));
    EXPECT_TRUE(image);
    return image.value_or(platform::Image());
}

int red(quint32 argb) { return int((argb >> 16) & 0xFF); }
int blue(quint32 argb) { return int(argb & 0xFF); }

/// A JPEG with an EXIF block giving the orientation (6: turn 90° clockwise
/// to display), inserted right after the start-of-image marker.
QByteArray jpegWithOrientation(const platform::Image &image, quint16 orientation) {
    const QByteArray jpeg = image.jpegData(0.9).value_or(QByteArray());
    QByteArray tiff;
    tiff += QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8);       // big-endian TIFF header, first IFD at 8
    tiff += QByteArray("\x00\x01", 2);                           // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);   // Orientation, SHORT, count 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    tiff += QByteArray("\x00\x00", 2);
    tiff += QByteArray("\x00\x00\x00\x00", 4);   // no next IFD
    const QByteArray app1 = QByteArray("Exif\x00\x00", 6) + tiff;
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

/// A HEIC file made with libheif's own encoder; empty when it has none.
QByteArray heic(const platform::Image &source) { return testsupport::HeifFixture::heic(source.qImage()); }

/// A black-and-white PNG of this stored size whose pixels are all zero:
/// one bit a pixel, so a picture of a hundred million pixels compresses to
/// a few kilobytes. `rows` of them are written (fewer makes a cut-off file).
QByteArray zeroPNG(int width, int height, int rows) {
    const auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](quint32 value) {
        QByteArray bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((value >> shift) & 0xFF);
        return bytes;
    };
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const QByteArray typed = QByteArray(type) + data;
        return be32(quint32(data.size())) + typed + be32(crc32(typed));
    };
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += QByteArray("\x01\x00\x00\x00\x00", 5);   // 1 bit, grey, deflate, no filter, no interlace
    // Each row: filter "none" and its zero bits. qCompress puts the length
    // before the zlib stream; PNG wants the stream alone.
    const QByteArray pixels(qsizetype(rows) * (1 + (width + 7) / 8), '\0');
    const QByteArray compressed = qCompress(pixels, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", QByteArray());
}
} // namespace

TEST(ImageReadingTests, ImagesOfEveryWrittenFormatDecodeByTheirContent) {
    const platform::Image source = halves(8, 4);
    ASSERT_EQ(source.width(), 8);
    for (const char *format : {"PNG", "JPEG", "TIFF", "WEBP", "BMP"}) {
        const QByteArray bytes = source.encoded(format).value_or(QByteArray());
        ASSERT_FALSE(bytes.isEmpty()) << format;
        const std::optional<platform::Image> image = platform::imageWithData(bytes);
        ASSERT_TRUE(image) << format;
        EXPECT_EQ(image->width(), 8) << format;
        EXPECT_EQ(image->height(), 4) << format;
    }
}

TEST(ImageReadingTests, TheExifOrientationIsApplied) {
    const std::optional<platform::Image> image = platform::imageWithData(jpegWithOrientation(halves(16, 8), 6));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 8);
    EXPECT_EQ(image->height(), 16);
    // Turned clockwise, the red left half ends up on top.
    EXPECT_GT(red(image->pixel(4, 2)), 200);
    EXPECT_GT(blue(image->pixel(4, 13)), 200);
}

TEST(ImageReadingTests, HEICDecodesThroughLibheif) {
    const QByteArray bytes = heic(halves(64, 32));
    if (bytes.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    EXPECT_TRUE(platform::looksLikeHEIF(bytes));
    const std::optional<platform::Image> image = platform::imageWithData(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 64);
    EXPECT_EQ(image->height(), 32);
    EXPECT_GT(red(image->pixel(8, 16)), 150);
}

TEST(ImageReadingTests, AnythingElseIsNoImage) {
    const QByteArray png = halves(8, 4).pngData().value_or(QByteArray());
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("hello, world"),
        png.left(20),                                    // a cut-off file
        QByteArray("\x00\x00\x00\x18" "ftypheic", 12),   // a HEIF header with nothing after it
        QByteArray(4096, '\xFF'),
    };
    for (const QByteArray &bytes : cases)
        EXPECT_FALSE(platform::imageWithData(bytes)) << bytes.left(16).toHex().constData();
}

TEST(ImageReadingTests, HugeImagesAreDecodedScaledDown) {
    // 9000 × 4000 is 36 million pixels, more than the decoding limit.
    const platform::Image large = platform::Image::filled(9000, 4000, 0x808080);
    const std::optional<platform::Image> image = platform::imageWithData(large.pngData().value_or(QByteArray()));
    ASSERT_TRUE(image);
    EXPECT_LE(qint64(image->width()) * image->height(), platform::maximumDecodedPixelCount);
    EXPECT_NEAR(double(image->width()) / image->height(), 9000.0 / 4000.0, 0.01);
}

// Decoding reads every stored pixel even when it scales down: a small file
// declaring more pixels than any picture is decoded would hold the caller
// for tens of seconds. Such pictures are refused before any pixel is read,
// by every reader, the one for thumbnails too.
TEST(ImageReadingTests, PicturesStoringTooManyPixelsAreRefusedUnread) {
    const struct {
        const char *name;
        int width;
        int height;
        int rows;
        bool decoded;
    } cases[] = {
        {"4000 x 3000, every row", 4000, 3000, 3000, true},
        {"12000 x 12000, every row", 12000, 12000, 12000, false},
        {"20000 x 20000, cut off after a row", 20000, 20000, 1, false},
    };
    testsupport::ScratchFolder folder;
    for (const auto &c : cases) {
        const QByteArray png = zeroPNG(c.width, c.height, c.rows);
        EXPECT_LT(png.size(), 64 * 1024) << c.name << ": a small file";
        const QString path = folder.filePath(QStringLiteral("%1x%2.png").arg(c.width).arg(c.height));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        EXPECT_EQ(platform::imageWithData(png).has_value(), c.decoded) << c.name;
        EXPECT_EQ(platform::imageWithContentsOfFile(path).has_value(), c.decoded) << c.name;
        const std::optional<platform::Image> thumbnail = platform::imageWithContentsOfFile(path, std::nullopt, 140.0);
        EXPECT_EQ(thumbnail.has_value(), c.decoded) << c.name;
        if (thumbnail) {
            EXPECT_EQ(thumbnail->height(), 140) << c.name;
        }
    }
}

TEST(ImageReadingTests, FilesAreReadLikeData) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("picture-without-extension"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(halves(6, 3).pngData().value_or(QByteArray()));
    file.close();
    const std::optional<platform::Image> image = platform::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 6);
    EXPECT_EQ(image->height(), 3);
    EXPECT_FALSE(platform::imageWithContentsOfFile(folder.filePath(QStringLiteral("missing.png"))));
}

TEST(ImageTests, JPEGDataAndTheFitInABox) {
    const platform::Image photo = platform::Image::filled(4000, 3000, 0x3366CC);
    const platform::Image fitted = photo.resized(800, 800);
    EXPECT_EQ(fitted.width(), 800);
    EXPECT_EQ(fitted.height(), 600);
    const platform::Image small = platform::Image::filled(300, 200, 0x3366CC);
    EXPECT_EQ(small.resized(800, 800).width(), 300);   // never enlarged

    const std::optional<QByteArray> better = fitted.jpegData(0.9);
    const std::optional<QByteArray> smaller = fitted.jpegData(0.1);
    ASSERT_TRUE(better && smaller);
    EXPECT_TRUE(better->startsWith("\xFF\xD8"));
    const std::optional<platform::Image> decoded = platform::imageWithData(*better);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 800);
    EXPECT_FALSE(platform::Image().jpegData(0.9));
}
