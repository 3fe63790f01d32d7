/*
 * Checks that an image format is recognised from the leading bytes alone, and that data which is
 * too short or only resembles a known format comes out as unknown.
 */
#include "NSItemProvider/ImageFormat.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using ondrix::ImageFormat;

TEST(ImageFormatTests, TheLeadingBytesTellTheFormat) {
    // Lengths are given where the data contains zero bytes, because QByteArray would otherwise
    // stop at the first one. The literals are split before "ftyp" since the "f" would be read as
    // part of the hex escape. WebP and HEIC need twelve bytes, so the rows with 11 are unknown,
    // while a single 0xFF is enough for JPEG.
    const struct {
        QByteArray data;
        ImageFormat expected;
    } cases[] = {
        {QByteArray("\x89PNG\r\n\x1A\n", 8), ImageFormat::png},
        {QByteArray("\xFF", 1), ImageFormat::jpg},
        {QByteArray("\xFF\x00\x01", 3), ImageFormat::jpg},
        {QByteArray("GIF89a"), ImageFormat::gif},
        {QByteArray("II\x2A\x00", 4), ImageFormat::tiff},
        {QByteArray("MM\x00\x2A", 4), ImageFormat::tiff},
        {QByteArray("RIFF\x24\x00\x00\x00WEBP", 12), ImageFormat::webp},
        {QByteArray("RIFF\x24\x00\x00\x00WEB", 11), ImageFormat::unknown},
        {QByteArray("RIFF\x24\x00\x00\x00WAVE", 12), ImageFormat::unknown},
        {QByteArray("RIFF\x24\x00\x00\x80WEBP", 12), ImageFormat::unknown},   // not ASCII throughout
        {QByteArray("\x00\x00\x00\x18" "ftypheic", 12), ImageFormat::heic},
        {QByteArray("\x00\x00\x00\x18" "ftypheix", 12), ImageFormat::heic},
        {QByteArray("\x00\x00\x00\x18" "ftyphevc", 12), ImageFormat::heic},
        {QByteArray("\x00\x00\x00\x18" "ftyphevx", 12), ImageFormat::heic},
        {QByteArray("\x00\x00\x00\x18" "ftypmif1", 12), ImageFormat::unknown},
        {QByteArray("\x00\x00\x00\x18" "ftyphei", 11), ImageFormat::unknown},
        {QByteArray("%PDF-1.7"), ImageFormat::unknown},
        {QByteArray(), ImageFormat::unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ondrix::imageFormat(c.data), c.expected) << c.data.toHex().constData();
}
