#include "Platform/Images/HeifDecoder.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <utility>
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PlatformImage.h"
#include "Support/TestSupport.h"

namespace {

/// Answers every HEIF request with one small picture of a colour of its own,
/// so that a reader's result tells whether it came from here.
class HeifDecoderTestsStandIn final : public platform::HeifDecoder {
public:
    [[nodiscard]] std::optional<platform::Image> primaryImage(const QByteArray &) const override {
        return platform::Image::filled(6, 4, 0x123456);
    }
    [[nodiscard]] std::optional<platform::Image> imageFitting(const QByteArray &,
                                                             const std::function<int(QSize)> &) const override {
        return platform::Image::filled(3, 2, 0x123456);
    }
};

/// Installs a decoder for one test and puts the one it replaced back.
class HeifDecoderTestsInstallation {
public:
    explicit HeifDecoderTestsInstallation(std::shared_ptr<const platform::HeifDecoder> decoder)
        : m_replaced(platform::HeifDecoder::install(std::move(decoder))) {}
    HeifDecoderTestsInstallation(const HeifDecoderTestsInstallation &) = delete;
    HeifDecoderTestsInstallation &operator=(const HeifDecoderTestsInstallation &) = delete;
    ~HeifDecoderTestsInstallation() { platform::HeifDecoder::install(m_replaced); }

private:
    std::shared_ptr<const platform::HeifDecoder> m_replaced;
};

/// The start of a HEIC file: enough for the readers to hand it to the decoder.
QByteArray heifTestsHeader() {
    return QByteArray("\0\0\0\x18" "ftypheic", 12) + QByteArray(20, '\0');
}

} // namespace

// This executable does not link the decoding module: asking for the decoder
// finds and loads it from the build tree.
TEST(HeifDecoderTests, TheDecodingModuleIsLoadedWhenTheDecoderIsAskedFor) {
    EXPECT_NE(platform::HeifDecoder::installed(), nullptr);
}

// Every reader of pictures hands HEIF to the installed decoder, and without
// one finds no picture, as in any file it cannot decode; other formats never
// reach it.
TEST(HeifDecoderTests, EveryReaderGoesThroughTheInstalledDecoder) {
    const testsupport::ScratchFolder folder;
    const QString path = testsupport::writtenFile(folder.filePath(QStringLiteral("photo.heic")), heifTestsHeader());
    ASSERT_FALSE(path.isEmpty());
    const struct {
        const char *reader;
        std::function<std::optional<platform::Image>()> read;
        int width;
    } cases[] = {
        {"imageWithData", [] { return platform::imageWithData(heifTestsHeader()); }, 6},
        {"imageWithContentsOfFile", [&] { return platform::imageWithContentsOfFile(path); }, 6},
        {"heifImageFitting",
         [] { return platform::heifImageFitting(heifTestsHeader(), [](QSize) { return 3; }); }, 3},
        {"bounded imageWithContentsOfFile",
         [&] { return platform::imageWithContentsOfFile(path, std::nullopt, 140.0); }, 3},
    };
    for (const auto &c : cases) {
        {
            const HeifDecoderTestsInstallation installed(std::make_shared<HeifDecoderTestsStandIn>());
            const std::optional<platform::Image> image = c.read();
            ASSERT_TRUE(image) << c.reader;
            EXPECT_EQ(image->width(), c.width) << c.reader;
            EXPECT_EQ(image->pixel(0, 0) & 0xFFFFFF, 0x123456u) << c.reader;
        }
        const HeifDecoderTestsInstallation none(nullptr);
        EXPECT_FALSE(c.read()) << c.reader;
    }
    const HeifDecoderTestsInstallation installed(std::make_shared<HeifDecoderTestsStandIn>());
    const std::optional<platform::Image> png = platform::imageWithData(
        platform::Image::filled(5, 5, 0xFF0000).pngData().value_or(QByteArray()));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}
