/*
 * Checks the sizes and drawn pixels of the two ways an attachment appears in a note: a full-width
 * picture and a thumbnail card with an optional title. Each representation takes its picture or
 * icon, a set of colours and a backing scale, reports its size in points and draws an image in
 * pixels. The tests feed it flat-coloured pictures and distinct layer colours, so a single pixel
 * tells which layer was painted there.
 */
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "TextTransformation/Attachments/FullWidthImageRepresentation.h"
#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"

using namespace ondrix;

namespace {

// Serves a fixed picture from memory, so no file or decoder takes part. An empty optional stands
// for an attachment without a picture, and hasImageForDisplay() follows from it.
class FixedPicture : public AttachmentImageProvider {
public:
    explicit FixedPicture(std::optional<platform::Image> image) : m_image(std::move(image)) {}
    bool hasImageForDisplay() const override { return m_image.has_value(); }
    std::optional<platform::Image> imageForDisplay() const override { return m_image; }
    bool imageAdaptsToTheme() const override { return false; }

private:
    std::optional<platform::Image> m_image;
};

AttachmentAppearance appearance() {
    // The order of the colours matters: red is expected behind images and icons, and green as the
    // container background behind a title. Swapping them would make the pixel checks fail.
    return AttachmentAppearance(platform::Font(), platform::Color::black(), platform::Color::deviceRGB(1, 0, 0),
                                platform::Color::deviceRGB(0, 0, 1), platform::Color::deviceRGB(0, 1, 0), false);
}

std::shared_ptr<FixedPicture> pictureOf(int width, int height) {
    return std::make_shared<FixedPicture>(platform::Image::filled(width, height, 0x000000));
}

} // namespace

TEST(FullWidthImageRepresentationTests, CellsScaleWithTheDisplaySizeButNeverGrow) {
    struct Case {
        int width, height;
        Attachment::DisplaySize size;
        double available;
        std::pair<double, double> expected;
    };
    // At 700 points the large picture gets 660, and its height follows as 660 × 2000 / 3000 = 440;
    // tiny is a quarter of both, 165 by 110. A 200 by 100 picture keeps its size. The minimum of
    // 30 applies to each side, so with 20 points available the 3:2 picture becomes a square cell.
    const QList<Case> cases{
        {3000, 2000, Attachment::DisplaySize::large, 700, {660, 440}},
        {3000, 2000, Attachment::DisplaySize::tiny, 700, {165, 110}},
        {200, 100, Attachment::DisplaySize::large, 700, {200, 100}},
        {10, 10, Attachment::DisplaySize::large, 700, {30, 30}},
        {3000, 2000, Attachment::DisplaySize::large, 20, {30, 30}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FullWidthImageRepresentation(pictureOf(c.width, c.height), appearance(), c.size, 2).size(c.available),
                  c.expected)
            << c.width << "×" << c.height << " in " << c.available;
    // Without a picture the cell takes the minimum size, and a backing scale of 0.5 is raised to
    // 1.0.
    const FullWidthImageRepresentation none(std::make_shared<FixedPicture>(std::nullopt), appearance(),
                                            Attachment::DisplaySize::large, 0.5);
    // The extra brackets keep the comma inside the pair's type from splitting the macro's
    // arguments.
    EXPECT_EQ(none.size(700), (std::pair<double, double>(30, 30)));
    EXPECT_EQ(none.backingScale(), 1.0);
}

TEST(FullWidthImageRepresentationTests, ASmallPictureSitsOnTheBehindColour) {
    const FullWidthImageRepresentation representation(pictureOf(10, 10), appearance(), Attachment::DisplaySize::large, 2);
    const std::optional<platform::Image> image = representation.image(700, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 60) << "30 points at scale 2";
    // The mask drops the alpha byte. The picture is only 10 pixels wide, so finding it at pixel 10
    // shows that it is drawn in points, at scale 2.
    EXPECT_EQ(image->pixel(10, 10) & 0xFFFFFF, 0x000000u) << "the picture, top left";
    EXPECT_EQ(image->pixel(50, 50) & 0xFFFFFF, 0xFF0000u) << "the behind-image colour around it";
    // Shifting by 24 leaves the alpha byte alone, and 0 means fully transparent.
    EXPECT_EQ(image->pixel(0, 59) >> 24, 0u) << "the rounded corner stays clear";
}

TEST(ThumbnailAttachmentRepresentationTests, SizesAndIconsFollowTheContent) {
    // The cloud icon differs from the others in both size and colour.
    const auto icon = [](const QString &identifier) -> std::optional<platform::Image> {
        return identifier == "attachmentCloud" ? std::optional(platform::Image::filled(64, 64, 0x00FFFF))
                                               : std::optional(platform::Image::filled(128, 128, 0xFFFF00));
    };
    const ThumbnailAttachmentRepresentation untitled(AttachmentVisualContent::icon(QStringLiteral("zip")), std::nullopt,
                                                     appearance(), 2, icon);
    // The card does not shrink to the 10 points available; 60 by 70 is its size without a title.
    EXPECT_EQ(untitled.size(10), (std::pair<double, double>(60, 70)));
    EXPECT_EQ(untitled.iconIdentifier(), "attachmentArchive");
    const std::optional<platform::Image> image = untitled.image(500, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 120);
    EXPECT_EQ(image->pixel(60, 70) & 0xFFFFFF, 0xFFFF00u) << "a 128-pixel icon at scale 2 spans 64 points, centred";
    // The card is 70 points high and the icon 64, which leaves 3 points above it, or 6 pixels at
    // scale 2. Row 4 therefore still shows the background.
    EXPECT_EQ(image->pixel(60, 4) & 0xFFFFFF, 0xFF0000u) << "behind colour above the icon";

    const ThumbnailAttachmentRepresentation titled(AttachmentVisualContent::icon(std::nullopt), QStringLiteral("Report"),
                                                   appearance(), 1, icon);
    // A title widens the card to 170 points, and even 10000 available points do not stretch it
    // further.
    EXPECT_EQ(titled.size(10000), (std::pair<double, double>(170, 70)));
    EXPECT_EQ(titled.iconIdentifier(), "attachmentCloud");
    // An empty extension means a file of unknown type, while a missing one means the cloud.
    EXPECT_EQ(ThumbnailAttachmentRepresentation(AttachmentVisualContent::icon(QString()), std::nullopt, appearance(), 1, icon)
                  .iconIdentifier(),
              "attachmentFile");
    const std::optional<platform::Image> card = titled.image(10, true);
    ASSERT_TRUE(card);
    // Column 120 lies beyond the 60 points that a card without a title takes, so it belongs to the
    // title's part.
    EXPECT_EQ(card->pixel(120, 35) & 0xFFFFFF, 0x00FF00u) << "the container background behind the title";

    const ThumbnailAttachmentRepresentation empty(
        AttachmentVisualContent::image(std::make_shared<FixedPicture>(std::nullopt)), std::nullopt, appearance(), 1);
    // An image is still returned for a missing picture, but its centre stays transparent, without
    // even the behind colour.
    EXPECT_EQ(empty.image(10, true)->pixel(30, 35) >> 24, 0u) << "no picture, nothing drawn";
}
