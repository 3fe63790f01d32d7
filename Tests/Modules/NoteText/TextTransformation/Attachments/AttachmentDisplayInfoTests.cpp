/*
 * Checks how an attachment's file, style, size and scale decide its cache key, whether it can be
 * shown as a picture, and the bounds of the image made for it. The fixture writes real files into
 * a scratch folder and fixes the screen scales, and its helper builds the display info under test.
 * The info looks in its image cache under its key before making a new image, and the visual
 * content built from it falls back to a file icon. The last test covers the image cache that
 * persists its entries in a folder.
 */
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QUrl>
#include <gtest/gtest.h>
#include "OrvexFoundation/Caching/Cache.h"
#include "Platform/Images/PlatformImage.h"
#include "Support/TestSupport.h"
#include "TextTransformation/Attachments/AttachmentVisualContent.h"
#include "TextTransformation/Attachments/OndrixDrawing.h"
#include "TextTransformation/Attachments/PlatformImageCache.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

using namespace ondrix;
using Style = Attachment::DisplayStyle;
using Size = Attachment::DisplaySize;

namespace {

class AttachmentDisplayInfoTests : public ::testing::Test {
protected:
    // The override lives outside the fixture, so it has to be cleared in TearDown or it would leak
    // into later tests. With scales 1.0 and 2.0 the larger one ends up in the keys.
    void SetUp() override { platform::setScreenBackingScalesOverride(QList<double>{1.0, 2.0}); }
    void TearDown() override { platform::setScreenBackingScalesOverride(std::nullopt); }

    QUrl file(const QString &name, const QByteArray &content) const {
        QFile file(folder.filePath(name));
        // ASSERT_TRUE cannot be used in this helper, since it returns without a value and the
        // function returns a URL.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The QFile closes when it goes out of scope, so the bytes are on disk before the caller
        // uses the URL.
        return QUrl::fromLocalFile(file.fileName());
    }
    QUrl picture(const QString &name, int width, int height) const {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = folder.filePath(name);
        // The format is named explicitly, so the file is a PNG whatever its name says.
        EXPECT_TRUE(QImageWriter(path, "png").write(image));
        return QUrl::fromLocalFile(path);
    }
    static AttachmentDisplayInfo info(const std::optional<QUrl> &url, Style style, Size size = Size::large,
                                      bool dark = false, bool lowResolution = false) {
        return AttachmentDisplayInfo(QStringLiteral("title"), url, style, size, dark, lowResolution);
    }

    testsupport::ScratchFolder folder;
};

} // namespace

TEST_F(AttachmentDisplayInfoTests, CacheKeysNameTheFileStyleSizeAndScale) {
    // No file exists at this path; the keys come from the URL and the settings alone.
    const QUrl photo = QUrl::fromLocalFile(QStringLiteral("/nowhere/IMG_2041.heic"));
    // The key is the name without its extension, then the size in percent, then the scale. Large
    // gives 100, medium 75, small 50 and tiny 25, and a low-resolution request adds -lowres.
    EXPECT_EQ(info(photo, Style::fullWidth).cachingIdentifier(), "IMG_2041@100~2.0");
    EXPECT_EQ(info(photo, Style::fullWidth, Size::small, false, true).cachingIdentifier(), "IMG_2041@50~2.0-lowres");
    // These three styles share one key. Size, scale and low resolution drop out of it, and the
    // dark theme does not show either, because a photo does not adapt to the theme.
    for (const Style style : {Style::thumbnail, Style::thumbnailWithDetails, Style::inline_})
        EXPECT_EQ(info(photo, style, Size::small, true, true).cachingIdentifier(), "IMG_2041_thumbnail");
    const QUrl sketch = QUrl::fromLocalFile(QStringLiteral("/nowhere/Sketch.ondrixdrawing"));
    EXPECT_EQ(info(sketch, Style::thumbnail, Size::large, true).cachingIdentifier(), "Sketch_dark_thumbnail");
    // A drawing's extension in capitals still counts as displayable but not as adapting to the
    // theme, so its key lacks the _dark part.
    const QUrl upper = QUrl::fromLocalFile(QStringLiteral("/nowhere/Sketch.ONDRIXDRAWING"));
    EXPECT_EQ(info(upper, Style::thumbnail, Size::large, true).cachingIdentifier(), "Sketch_thumbnail");
    EXPECT_FALSE(info(upper, Style::thumbnail).imageAdaptsToTheme());
    EXPECT_TRUE(AttachmentDisplayInfo::canDisplayImage(upper));
    // Without a URL there is no name to build a key from, so the key is empty rather than a
    // placeholder.
    EXPECT_FALSE(info(std::nullopt, Style::fullWidth).cachingIdentifier());
    EXPECT_FALSE(info(std::nullopt, Style::fullWidth).hasImageForDisplay());

    // An empty list of scales falls back to 1.0.
    platform::setScreenBackingScalesOverride(QList<double>{});
    EXPECT_EQ(info(photo, Style::fullWidth, Size::tiny, false, true).cachingIdentifier(), "IMG_2041@25~1.0-lowres");
    platform::setScreenBackingScalesOverride(QList<double>{1.5});
    EXPECT_EQ(info(photo, Style::fullWidth, Size::medium).cachingIdentifier(), "IMG_2041@75~1.5");
    EXPECT_EQ(info(photo, Style::fullWidth).maximumImageDimensionsForDisplay().first, 1875);
}

TEST_F(AttachmentDisplayInfoTests, WhatCanBeShownAsAPicture) {
    // A known picture extension is enough, in either case; the file need not exist.
    EXPECT_TRUE(AttachmentDisplayInfo::canDisplayImage(QUrl::fromLocalFile("/nowhere/photo.JPG")));
    EXPECT_FALSE(AttachmentDisplayInfo::canDisplayImage(QUrl::fromLocalFile("/nowhere/archive.zip")));
    // The PDF size limit is exclusive: 9999999 bytes pass and 10000000 do not.
    EXPECT_TRUE(AttachmentDisplayInfo::canDisplayImage(file("big.pdf", QByteArray(9999999, ' '))));
    EXPECT_FALSE(AttachmentDisplayInfo::canDisplayImage(file("bigger.pdf", QByteArray(10000000, ' '))));
    // Without an extension the content decides: plain text is refused, while a PNG copied to the
    // name "bare" is accepted.
    EXPECT_FALSE(AttachmentDisplayInfo::canDisplayImage(file("notes", "plain text")));
    const QUrl png = picture("image.png", 8, 8);
    ASSERT_TRUE(QFile::copy(png.toLocalFile(), folder.filePath("bare")));
    EXPECT_TRUE(AttachmentDisplayInfo::canDisplayImage(QUrl::fromLocalFile(folder.filePath("bare"))));
    // A file whose size cannot be read counts as not below the limit.
    EXPECT_FALSE(info(QUrl::fromLocalFile(folder.filePath("missing.pdf")), Style::thumbnail).fileSizeIsBelowLimit());
}

TEST_F(AttachmentDisplayInfoTests, DisplayImagesAreBoundedAndCachedUnderTheirKey) {
    const QUrl photo = picture("photo.png", 1000, 500);
    auto cache = std::make_shared<orvex::Cache<QString, platform::Image>>();
    AttachmentDisplayInfo thumbnail = info(photo, Style::thumbnail);
    thumbnail.attachmentImageCache = cache;
    // The 1000 by 500 picture is scaled by 0.28 to a height of 140, which keeps its 2:1 shape and
    // gives a width of 280.
    const std::optional<platform::Image> small = thumbnail.imageForDisplay();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->height(), 140);
    EXPECT_EQ(small->width(), 280);
    EXPECT_TRUE(cache->value(QStringLiteral("photo_thumbnail")));

    AttachmentDisplayInfo lowResolution = info(photo, Style::thumbnail, Size::large, false, true);
    lowResolution.attachmentImageCache = cache;
    EXPECT_EQ(lowResolution.imageForDisplay()->height(), 140) << "the first image cached serves both";

    // No cache is set on this info, so the image is made directly; the low-resolution bound brings
    // the width from 1000 down to 750.
    const std::optional<platform::Image> full = info(photo, Style::fullWidth, Size::large, false, true).imageForDisplay();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 750);
    // The .png extension passes the displayable check, but decoding fails and the result is empty.
    EXPECT_FALSE(info(file("broken.png", "not a png"), Style::thumbnail).imageForDisplay());

    const QUrl drawingPath = QUrl::fromLocalFile(folder.filePath("Sketch.ondrixdrawing"));
    OndrixDrawing drawing(QByteArray("data"), std::nullopt);
    drawing.setPreviewImage(platform::Image::filled(30, 20, 0xFFFFFF));
    drawing.write(drawingPath.toLocalFile());
    // The picture comes from the preview stored in the archive. At 30 by 20 it is below the
    // thumbnail bound and is not enlarged.
    const std::optional<platform::Image> preview = info(drawingPath, Style::thumbnail, Size::large, true).imageForDisplay();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width(), 30);
}

TEST_F(AttachmentDisplayInfoTests, UndecodablePicturesShowTheirFileTypeIcon) {
    // The extension promises a picture, so only the failed decoding can lead to the icon, which
    // then keeps the extension jpg.
    const auto broken = std::make_shared<AttachmentDisplayInfo>(info(file("broken.jpg", "not a jpeg"), Style::thumbnail));
    const AttachmentVisualContent content = AttachmentVisualContent::forDisplayInfo(broken);
    EXPECT_FALSE(content.isImage());
    EXPECT_EQ(content.fileExtension(), "jpg");
    const auto photo = std::make_shared<AttachmentDisplayInfo>(info(picture("fine.png", 4, 4), Style::thumbnail));
    EXPECT_TRUE(AttachmentVisualContent::forDisplayInfo(photo).isImage());
    const auto remote = std::make_shared<AttachmentDisplayInfo>(info(std::nullopt, Style::thumbnail));
    // An attachment without a URL has no extension at all, which is not the same as an empty one.
    EXPECT_FALSE(AttachmentVisualContent::forDisplayInfo(remote).fileExtension());
}

TEST(PlatformImageCacheTests, WideImagesPersistAsJPEGAndOthersAsPNG) {
    // JPEG starts when the width exceeds 1300 pixels; exactly 1300 is still PNG. The leading bytes
    // are the usual signatures of the two formats.
    EXPECT_TRUE(PlatformImageCache::encoded(platform::Image::filled(1301, 2, 0x808080)).startsWith("\xFF\xD8\xFF"));
    EXPECT_TRUE(PlatformImageCache::encoded(platform::Image::filled(1300, 2, 0x808080)).startsWith("\x89PNG"));
    const testsupport::ScratchFolder folder;
    {
        // The inner scope destroys the first cache before the second one opens the folder, so the
        // value found later must come from disk and not from memory.
        PlatformImageCache cache(folder.path());
        cache.setValue(platform::Image::filled(10, 5, 0xFF0000), QStringLiteral("IMG_1@100~2.0"));
    }
    PlatformImageCache later(folder.path());
    const std::optional<platform::Image> found = later.value(QStringLiteral("IMG_1@100~2.0"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->width(), 10);
    EXPECT_FALSE(later.value(QStringLiteral("other")));
}
