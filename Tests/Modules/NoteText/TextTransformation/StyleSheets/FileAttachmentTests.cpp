/*
 * Checks how a file attachment picks its caching identifier, size and drawing from its content,
 * display style, title and backing scale, and how drawn images pass through a cache. A temporary
 * folder supplies one real picture and one text file, and a subclass supplies a plain icon, so
 * results don't depend on installed file types. The caching tests draw an image and then look it
 * up in the cache under the attachment's identifier, with the cell size appended for full-width
 * pictures.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Images/PlatformImage.h"
#include "TextTransformation/Attachments/AttachmentRepresentation.h"
#include "TextTransformation/Attachments/AttachmentVisualContent.h"
#include "TextTransformation/StyleSheets/FileAttachment.h"
#include "TextTransformation/Attachments/PlatformImageCache.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

using namespace ondrix;
using Style = Attachment::DisplayStyle;

namespace {

/// An attachment whose file-type icons are one grey square.
class IconFileAttachment : public FileAttachment {
public:
    using FileAttachment::FileAttachment;
    // Mutable because the icon hook is const; it lets a test see that drawing went through the
    // hook.
    mutable QStringList askedIcons;
    std::optional<platform::Image> iconProvider(const QString &forIconIdentifier) const override {
        askedIcons.append(forIconIdentifier);
        return platform::Image::filled(32, 32, 0x808080);
    }
};

AttachmentAppearance fileAttachmentAppearance() {
    return AttachmentAppearance(platform::Font(), platform::Color::black(), platform::Color::deviceRGB(1, 1, 1),
                                platform::Color::deviceRGB(0, 0, 1), platform::Color::deviceRGB(0, 1, 0), false);
}

/// A folder with a picture and a document that is no picture.
class AttachmentFiles {
public:
    // Both files are closed when the constructor's locals go out of scope, so their contents are
    // written out before an attachment opens them.
    AttachmentFiles() {
        QFile picture(m_folder.filePath("IMG_2041.png"));
        (void)picture.open(QIODevice::WriteOnly);
        picture.write(platform::Image::filled(400, 200, 0xFF0000).pngData().value_or(QByteArray()));
        QFile text(m_folder.filePath("Notes.txt"));
        (void)text.open(QIODevice::WriteOnly);
        text.write("notes");
    }
    [[nodiscard]] QUrl url(const QString &name) const { return QUrl::fromLocalFile(m_folder.filePath(name)); }
    [[nodiscard]] QString path(const QString &name) const { return m_folder.filePath(name); }

private:
    // Deletes the folder on destruction, so this object must outlive every attachment that still
    // reads from its URLs. The tests declare it first for that reason.
    QTemporaryDir m_folder;
};

std::shared_ptr<IconFileAttachment> attachment(const QString &title, std::optional<QUrl> url, Style style,
                                               double scale = 2) {
    auto info = std::make_shared<AttachmentDisplayInfo>(title, std::move(url), style, Attachment::DisplaySize::large,
                                                        false, false);
    auto made = std::make_shared<IconFileAttachment>(info, fileAttachmentAppearance());
    // Setting the scale explicitly keeps identifiers and pixel sizes the same on machines with
    // different screens.
    made->setBackingScale(scale);
    return made;
}

/// Screens of scale 2 for the display info's own identifiers.
struct ScaleTwoScreens {
    ScaleTwoScreens() { platform::setScreenBackingScalesOverride(QList<double>{2.0}); }
    // The override is global. Clearing it in a destructor also covers a test that a failed
    // assertion leaves early, so later tests don't inherit it.
    ~ScaleTwoScreens() { platform::setScreenBackingScalesOverride(std::nullopt); }
};

} // namespace

TEST(FileAttachmentTests, CachingIdentifiersFollowContentStyleTitleAndScale) {
    ScaleTwoScreens screens;
    AttachmentFiles files;
    const QString title = QStringLiteral("Holiday");
    const QString hash = orvex::contract(orvex::sha1(title), 6, QString());
    // Without a file the base is a fixed name. Thumbnail and inline pictures share one suffix
    // because they share one drawing, and the title's digest appears only in the style that shows
    // details. The scale is written with a decimal, so 2 becomes "~2.0" and 1.5 becomes "~1.5".
    const struct {
        const char *name;
        std::optional<QString> file;
        Style style;
        double scale;
        QString expected; // "{base}" is the display info's caching identifier
    } cases[] = {
        {"no file, a thumbnail", std::nullopt, Style::thumbnail, 2, "Missing-icon~2.0"},
        {"no file, with details", std::nullopt, Style::thumbnailWithDetails, 2, "Missing-icon-" + hash + "~2.0"},
        {"picture across the column", "IMG_2041.png", Style::fullWidth, 2, "{base}-fullwidth~2.0"},
        {"picture as a thumbnail", "IMG_2041.png", Style::thumbnail, 1.5, "{base}-thumbnail~1.5"},
        {"picture inline", "IMG_2041.png", Style::inline_, 2, "{base}-thumbnail~2.0"},
        {"picture with details", "IMG_2041.png", Style::thumbnailWithDetails, 2, "{base}-details-" + hash + "~2.0"},
        {"document icon", "Notes.txt", Style::thumbnail, 2, "{base}-txt~2.0"},
        {"document icon with details", "Notes.txt", Style::thumbnailWithDetails, 3, "{base}-txt-" + hash + "~3.0"},
    };
    for (const auto &c : cases) {
        const auto made = attachment(title, c.file ? std::optional(files.url(*c.file)) : std::nullopt, c.style, c.scale);
        QString expected = c.expected;
        // Rows without a file have no placeholder and stay as they are. The "?" makes a file row
        // fail visibly if the display info has no identifier.
        expected.replace("{base}", made->displayInfo()->cachingIdentifier().value_or("?"));
        EXPECT_EQ(made->cachingIdentifier(), expected) << c.name;
    }
    // Two titles of one picture differ only in the title's digest.
    const auto holiday = attachment("Holiday", files.url("IMG_2041.png"), Style::thumbnailWithDetails);
    const auto beach = attachment("Beach", files.url("IMG_2041.png"), Style::thumbnailWithDetails);
    const QString a = holiday->cachingIdentifier();
    const QString b = beach->cachingIdentifier();
    ASSERT_EQ(a.size(), b.size());
    // The marker "-details-" is 9 characters long, so this compares everything up to and including
    // it. The last 4 characters, "~2.0", are compared next, which leaves the digest as the only
    // place where the two can differ.
    EXPECT_EQ(a.left(a.indexOf("-details-") + 9), b.left(b.indexOf("-details-") + 9));
    EXPECT_EQ(a.right(4), b.right(4));
    EXPECT_NE(a, b);
}

TEST(FileAttachmentTests, PresentationFollowsContentAndStyle) {
    AttachmentFiles files;
    const auto picture = attachment("Picture", files.url("IMG_2041.png"), Style::fullWidth);
    EXPECT_TRUE(picture->visualContent().isImage());
    const auto document = attachment("Notes", files.url("Notes.txt"), Style::thumbnailWithDetails);
    EXPECT_FALSE(document->visualContent().isImage());
    EXPECT_EQ(document->visualContent().fileExtension(), QStringLiteral("txt"));
    const auto missing = attachment("Gone", std::nullopt, Style::fullWidth);
    EXPECT_EQ(missing->visualContent().fileExtension(), std::nullopt);

    // The available width of 500 doesn't stretch thumbnails: the document stays at 170 by 70 with
    // its title, and the icon at 60 by 70 even though full width was asked for.
    EXPECT_EQ(document->bounds(500), QRectF(0, 0, 170, 70)) << "a titled thumbnail";
    EXPECT_EQ(missing->bounds(500), QRectF(0, 0, 60, 70)) << "an icon is a thumbnail whatever the style";
    const QRectF wide = picture->bounds(500);
    EXPECT_EQ(wide.topLeft(), QPointF(0, 0));
    EXPECT_GT(wide.width(), 70);

    // Drawing is what requests the icon, so it has to come before the check of the recorded
    // requests.
    ASSERT_TRUE(document->image(QSizeF(170, 70)));
    EXPECT_FALSE(document->askedIcons.isEmpty()) << "icons come from the attachment";
    const std::optional<platform::Image> drawn = picture->image(QSizeF(300, 150));
    ASSERT_TRUE(drawn);
    // 300 points at the helper's default scale of 2 give 600 pixels.
    EXPECT_EQ(drawn->width(), 600) << "the cell's width in pixels at the backing scale";
}

TEST(FileAttachmentTests, FullWidthPicturesAreCachedAtTheirLatestCellSizeOnly) {
    AttachmentFiles files;
    const auto picture = attachment("Picture", files.url("IMG_2041.png"), Style::fullWidth);
    auto cache = std::make_shared<FileAttachment::ImageCache>();
    picture->setImageCache(cache);
    const QString identifier = picture->cachingIdentifier();

    ASSERT_TRUE(picture->image(QSizeF(300.7, 120.2)));
    // The key uses the cell size cut down to whole numbers, so 300.7 by 120.2 is stored under
    // "300x120".
    EXPECT_TRUE(cache->value(identifier + "-300x120"));
    // Plants a one-pixel image under the same key. A fresh drawing would be about 600 pixels wide,
    // so a width of 1 can only come from the cache.
    cache->setValue(platform::Image::filled(1, 1, 0), identifier + "-300x120");
    EXPECT_EQ(picture->image(QSizeF(300.7, 120.2))->width(), 1) << "a cached picture is not drawn again";

    ASSERT_TRUE(picture->image(QSizeF(400, 150)));
    EXPECT_TRUE(cache->value(identifier + "-400x150"));
    EXPECT_FALSE(cache->value(identifier + "-300x120")) << "the other size is purged";

    // Sizes that make no whole-number key are drawn without the cache.
    for (const QSizeF size : {QSizeF(qQNaN(), 100), QSizeF(qInf(), 100), QSizeF(300, 1e300)}) {
        (void)picture->image(size);
        // NaN and infinity have no integer value, and 1e300 is beyond the range of integer types.
        // The entry for the last valid size must survive, so such a size may not trigger the purge
        // either.
        EXPECT_TRUE(cache->value(identifier + "-400x150")) << size.width() << "×" << size.height();
    }
}

TEST(FileAttachmentTests, OnlyThumbnailsArePersisted) {
    AttachmentFiles files;
    // Declared before the cache, so the folder still exists for as long as the cache uses it.
    QTemporaryDir folder;
    auto cache = std::make_shared<PlatformImageCache>(folder.path());
    const auto thumbnail = attachment("Picture", files.url("IMG_2041.png"), Style::thumbnail);
    const auto wide = attachment("Picture", files.url("IMG_2041.png"), Style::fullWidth);
    thumbnail->setImageCache(cache);
    wide->setImageCache(cache);
    ASSERT_TRUE(thumbnail->image(QSizeF(60, 70)));
    ASSERT_TRUE(wide->image(QSizeF(300, 150)));

    // A second cache on the same folder finds only what the first one wrote to disk, which
    // separates persisted images from those merely held in memory.
    PlatformImageCache reopened(folder.path());
    EXPECT_TRUE(reopened.value(thumbnail->cachingIdentifier()));
    // A full-width image is stored under its cell size, so the lookup has to append "-300x150";
    // the bare identifier would miss in any case and prove nothing.
    EXPECT_FALSE(reopened.value(wide->cachingIdentifier() + "-300x150"));
}

TEST(FileAttachmentTests, BackingScaleIsReadOnceAndKept) {
    auto info = std::make_shared<AttachmentDisplayInfo>();
    FileAttachment made(info, fileAttachmentAppearance());
    // The value depends on the machine running the test, so only a lower bound of 1 is required.
    const double first = made.backingScale();
    EXPECT_TRUE(first == 2.0 || first >= 1.0) << "2 without a screen, else the main screen's";
    // An explicit scale replaces the one that was already read and kept.
    made.setBackingScale(3);
    EXPECT_EQ(made.backingScale(), 3.0);
}
