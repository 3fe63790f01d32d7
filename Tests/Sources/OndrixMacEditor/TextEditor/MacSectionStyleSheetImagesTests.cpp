/*
 * Checks the pictures a MacSectionStyleSheet draws and the attributed text it wraps them in:
 * checkboxes, stars, reminder icons and token badges. The fixture gives the sheet an image cache
 * that records stored keys, so a key's name, size and tint tell what was drawn. Pictures are read
 * back from the text through their attachment cells. Keys pile up in drawing order during a test,
 * so a check on them depends on the calls before it. The last two tests call MacTextToken
 * directly.
 */
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "OndrixMacEditor/TextEditor/FileAttachmentCell.h"
#include "OndrixMacEditor/TextEditor/MacFileAttachment.h"
#include "OndrixMacEditor/TextEditor/MacTextToken.h"
#include "OndrixMacEditor/TextEditor/TextTokenAttachmentCell.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Images/QtImage.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "StyleKit/Graphics/PainterContext.h"
#include "StyleKit/StyleKit.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"
#include "TextTransformation/Tokens/TextToken.h"

using namespace ondrix;
using platform::Range;
namespace names = platform::TextAttributeName;

namespace {

/// An image cache that remembers the keys it was asked to keep.
class RecordingImageCache : public ScreenSectionStyleSheet::ImageCache {
public:
    // A picture served from the cache is not stored again, so a hit leaves no key. The call must
    // be passed on to the base class, or nothing would be kept and a repeated request would record
    // its key twice.
    void setValue(const platform::Image &value, const QString &key) override {
        keys.append(key);
        ScreenSectionStyleSheet::ImageCache::setValue(value, key);
    }
    // Purging the cache does not empty this list, so a test that wants a fresh count clears both.
    QStringList keys;
};

struct ImagesFixture : ::testing::Test {
    themetests::ScratchPreferences preferences;
    std::shared_ptr<MacSectionStyleSheet> sheet = std::make_shared<MacSectionStyleSheet>();
    std::shared_ptr<RecordingImageCache> cache = std::make_shared<RecordingImageCache>();

    void SetUp() override { sheet->setImageCache(cache); }

    // The result is null both when no attachment is at the index and when its cell is of another
    // class.
    [[nodiscard]] static std::shared_ptr<TextTokenAttachmentCell> cellAt(const platform::AttributedString &text,
                                                                         qsizetype index) {
        const auto attachment = platform::textAttachment(text.attribute(names::attachment, index));
        return attachment ? std::dynamic_pointer_cast<TextTokenAttachmentCell>(attachmentCell(*attachment)) : nullptr;
    }
};

QString imagesTestTintKey(const Color &color) { return MacSectionStyleSheet::imageCacheKey(StyleKitImage::tag, {1, 1}, color).mid(11); }

// The state is not set directly but follows from the fields: an unscheduled reminder has no
// calendar identifier, a deleted one has the hidden priority. completedBeforeDeletion gives a
// deleted reminder the completed flag as well.
CalendarManagerReminder imagesTestReminder(CalendarManagerReminder::State state, bool completedBeforeDeletion = false) {
    CalendarManagerReminder reminder;
    reminder.setTitle(QStringLiteral("Water the plants"));
    if (state != CalendarManagerReminder::State::unscheduled)
        reminder.setCalendarIdentifier(QStringLiteral("list"));
    // 86400 seconds are a day, so the due date lies three days back. The other states get no due
    // date.
    if (state == CalendarManagerReminder::State::overdue)
        reminder.setDueDate(platform::Date::withTimeIntervalSinceNow(-86400 * 3));
    if (state == CalendarManagerReminder::State::completed || completedBeforeDeletion)
        reminder.setIsCompleted(true);
    if (state == CalendarManagerReminder::State::deleted)
        reminder.setPriority(CalendarManagerReminderPriority::hidden);
    return reminder;
}

} // namespace

TEST_F(ImagesFixture, ImagesAreCachedUnderTheirNameSizeAndTint) {
    EXPECT_EQ(MacSectionStyleSheet::imageCacheKey(StyleKitImage::checkboxUnchecked, QSizeF(16, 16), std::nullopt),
              QStringLiteral("checkboxUnchecked-16.0:16.0"));
    EXPECT_EQ(MacSectionStyleSheet::imageCacheKey(StyleKitImage::inlineStar, QSizeF(20, 16.5), Color(1, 0.5, 0, 1)),
              QStringLiteral("inlineStar-20.0:16.5-rgb 1.0 0.5 0.0 1.0"));

    const platform::Image first = sheet->image(StyleKitImage::checkboxUnchecked, QSizeF(16, 16), std::nullopt);
    const platform::Image again = sheet->image(StyleKitImage::checkboxUnchecked, QSizeF(16, 16), std::nullopt);
    EXPECT_EQ(cache->keys, QStringList{QStringLiteral("checkboxUnchecked-16.0:16.0")}) << "the second is the cached one";
    EXPECT_EQ(first.qImage(), again.qImage());
    EXPECT_EQ(MacSectionStyleSheet::displaySize(first), QSizeF(16, 16)) << "pixels carry their size in points";
    // At least two pixels are drawn per point, 32 for 16, while displaySize still reports points.
    EXPECT_GE(first.width(), 32);

    // A tint paints exactly the drawn part of the glyph.
    const platform::Image red = sheet->image(StyleKitImage::checkboxUnchecked, QSizeF(16, 16), Color(1, 0, 0, 1));
    // Smoothed edges fall between the two counts, so just the extremes are counted. A tint that
    // filled the whole square would leave no transparent pixel, and one that was ignored would
    // leave no red one.
    int reddish = 0;
    int transparent = 0;
    const QImage pixels = red.qImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor color = pixels.pixelColor(x, y);
            transparent += color.alpha() == 0 ? 1 : 0;
            reddish += color.alpha() == 255 && color.red() > 240 && color.green() < 15 && color.blue() < 15 ? 1 : 0;
        }
    EXPECT_GT(reddish, 10);
    EXPECT_GT(transparent, 10);
    // The tint is part of the key, so the red box is stored beside the untinted one.
    EXPECT_EQ(cache->keys.size(), 2);
}

TEST_F(ImagesFixture, TheCheckBoxPrefixIsAPictureAndATab) {
    platform::MutableAttributedString empty;
    EXPECT_EQ(sheet->insertCheckbox(empty, false), Range(0, 2));
    EXPECT_EQ(empty.string(), QStringLiteral("\uFFFC\t"));
    // The −3 sits in the text attribute and the cell's own offset is 0, unlike symbols and token
    // badges, whose offset is carried by the cell.
    EXPECT_DOUBLE_EQ(empty.attribute(names::baselineOffset, 0).toDouble(), -3);
    EXPECT_TRUE(empty.attributes(1).isEmpty()) << "an empty paragraph lends the prefix nothing";
    const auto cell = cellAt(empty, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->size(), QSizeF(16, 16));
    EXPECT_EQ(cell->baselineOffset(), 0);

    const platform::Font font(QStringLiteral("Avenir Next"), 14);
    platform::MutableAttributedString item(QStringLiteral("Buy milk"), {{names::font, QVariant::fromValue(font)}});
    sheet->insertCheckbox(item, true);
    EXPECT_EQ(item.string(), QStringLiteral("\uFFFC\tBuy milk"));
    EXPECT_EQ(item.attribute(names::font, 0).value<platform::Font>(), font);
    EXPECT_EQ(item.attribute(names::font, 1).value<platform::Font>(), font);
    // The two boxes differ in name and tint, so in their keys.
    ASSERT_EQ(cache->keys.size(), 2);
    EXPECT_TRUE(cache->keys.at(0).startsWith(QStringLiteral("checkboxUnchecked-16.0:16.0-")));
    EXPECT_EQ(cache->keys.at(1),
              QStringLiteral("checkboxChecked-16.0:16.0") + imagesTestTintKey(StyleKit::inspectorLightGrayTextColor()));

    sheet->setTextSize(TextSize::largest);
    platform::MutableAttributedString large;
    sheet->insertCheckbox(large, false);
    EXPECT_EQ(cellAt(large, 0)->size(), QSizeF(26, 26)) << "16 × 22/14, rounded up";
}

TEST_F(ImagesFixture, ABoxBeforeATokenKeepsItsOwnPictureAndStaysOutOfTheToken) {
    platform::MutableAttributedString item(QStringLiteral("urgent call"));
    // The token must be there before the box: its badge then stands at index 0, exactly where the
    // prefix goes in, and its attributes are the ones that could spread to the prefix.
    sheet->addToken(TokenType::tag, item, orvex::StringAttribute(QStringLiteral("tag"), QStringLiteral("urgent")), Range(0, 6));
    // Kept now, because after the insert index 0 belongs to the box and the badge has moved to
    // index 2.
    const QVariant badge = item.attribute(names::attachment, 0);
    sheet->insertCheckbox(item, false);
    ASSERT_EQ(item.string(), QStringLiteral("\uFFFC\t\uFFFCurgent\uFFFC call"));
    EXPECT_NE(platform::textAttachment(item.attribute(names::attachment, 0)), platform::textAttachment(badge));
    EXPECT_TRUE(cellAt(item, 0)->image()) << "the box is drawn, not the badge";
    EXPECT_FALSE(item.attribute(TextToken::attributeName(), 0).isValid());
    EXPECT_FALSE(item.attribute(QStringLiteral("tag"), 1).isValid());
    EXPECT_TRUE(item.attribute(TextToken::attributeName(), 2).isValid());
}

TEST_F(ImagesFixture, PicturesSitFourScaledPointsBelowTheBaseline) {
    const platform::Image star = sheet->image(StyleKitImage::inlineStar, sheet->symbolImageSize(), std::nullopt);
    const auto cell = cellAt(sheet->attributedString(star), 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->size(), QSizeF(20, 16));
    EXPECT_EQ(cell->cellBaselineOffset(), QPointF(0, -4));
    sheet->setTextSize(TextSize::largest);
    // 4 × 22 / 14 × 0.9 is about 5.66 and rounds to 6; at the standard size the same sum gives
    // 3.6, which rounds to the 4 above. The star is the picture drawn earlier, so the offset
    // follows the sheet's current text size and not the image.
    EXPECT_EQ(cellAt(sheet->attributedString(star), 0)->baselineOffset(), std::round(4 * 22.0 / 14 * 0.9));
}

TEST_F(ImagesFixture, TheStarTakesTheHighlightColour) {
    const platform::AttributedString star = sheet->symbol(InlineMetadata::StandardTag::star);
    EXPECT_EQ(star.length(), 1);
    ASSERT_TRUE(cellAt(star, 0));
    ASSERT_EQ(cache->keys.size(), 1);
    const platform::Color highlight = sheet->tableHighlightColor();
    EXPECT_EQ(cache->keys.first(),
              QStringLiteral("inlineStar-20.0:16.0") +
                  imagesTestTintKey(Color(highlight.red(), highlight.green(), highlight.blue(), highlight.alpha())));
}

TEST_F(ImagesFixture, ReminderIconsFollowTheState) {
    const auto theme = std::make_shared<MacOndrixLightTheme>();
    // The expected tints are read from this same theme object, apart from the overdue one, which
    // comes from StyleKit.
    sheet->setTheme(theme);
    using State = CalendarManagerReminder::State;
    const struct {
        const char *label;
        CalendarManagerReminder reminder;
        const char *image;
        Color tint;
    } cases[] = {
        {"unscheduled", imagesTestReminder(State::unscheduled), "inlineReminderUnscheduled", theme->unscheduledReminderColor()},
        {"scheduled", imagesTestReminder(State::scheduled), "inlineReminder", theme->accentColor()},
        {"overdue", imagesTestReminder(State::overdue), "inlineReminder", StyleKit::dueColor()},
        {"completed", imagesTestReminder(State::completed), "inlineReminderCompleted", theme->completedReminderColor()},
        {"deleted", imagesTestReminder(State::deleted), "inlineReminderDeleted", theme->completedReminderColor()},
        {"deleted after completion", imagesTestReminder(State::deleted, true), "inlineReminderCompleted",
         theme->completedReminderColor()},
    };
    for (const auto &c : cases) {
        // Both must be emptied for each row. The last row asks for the same image, size and tint
        // as the completed one, so with a filled cache it would be a hit, no key would be recorded
        // and the count of 1 below would fail.
        cache->keys.clear();
        cache->purgeAllEntries();
        const platform::AttributedString icon = sheet->reminderIcon(c.reminder);
        ASSERT_EQ(icon.length(), 1) << c.label;
        EXPECT_TRUE(cellAt(icon, 0)) << c.label;
        ASSERT_EQ(cache->keys.size(), 1) << c.label;
        EXPECT_EQ(cache->keys.first(), QLatin1String(c.image) + QStringLiteral("-20.0:16.0") + imagesTestTintKey(c.tint))
            << c.label;
        const QString toolTip = icon.attribute(names::toolTip, 0).toString();
        EXPECT_TRUE(toolTip.contains(QStringLiteral("Water the plants"))) << c.label;
        EXPECT_TRUE(toolTip.contains(MacSectionStyleSheet::reminderStatusText(c.reminder))) << c.label;
    }
    EXPECT_NE(MacSectionStyleSheet::reminderStatusText(imagesTestReminder(State::scheduled)),
              MacSectionStyleSheet::reminderStatusText(imagesTestReminder(State::overdue)))
        << "a due date is shown; a reminder without one says so";

    // A dark theme draws the dark siblings.
    sheet->setTheme(std::make_shared<MacOndrixDarkTheme>());
    // Clearing the list is enough here: the dark image has another name, hence another key, and
    // cannot be a hit on what the light rows left behind.
    cache->keys.clear();
    static_cast<void>(sheet->reminderIcon(imagesTestReminder(State::scheduled)));
    ASSERT_EQ(cache->keys.size(), 1);
    EXPECT_TRUE(cache->keys.first().startsWith(QStringLiteral("inlineReminder_dark-20.0:16.0")));
}

TEST_F(ImagesFixture, TokensCarryBadgeLabelAndSpacer) {
    const auto theme = std::make_shared<MacOndrixLightTheme>();
    sheet->setTheme(theme);
    // The default style returns in the third row after light in the second, so a style remembered
    // from an earlier token would show as a wrong label colour.
    const struct {
        TokenStylePreference style;
        TokenType type;
        Color color;
    } cases[] = {
        {TokenStylePreference::default_, TokenType::tag, Color(255 / 255.0, 128 / 255.0, 43 / 255.0, 1)},
        {TokenStylePreference::light, TokenType::person, Color(81 / 255.0, 174 / 255.0, 203 / 255.0, 1)},
        {TokenStylePreference::default_, TokenType::attachment, Color(124 / 255.0, 197 / 255.0, 132 / 255.0, 1)},
    };
    for (const auto &c : cases) {
        save(c.style);
        const bool light = c.style == TokenStylePreference::light;
        platform::MutableAttributedString text(QStringLiteral("see urgent now"));
        // Range(4, 6) is the word "urgent". The badge goes in at 4 and pushes the label to 5 to
        // 10, and the spacer follows at 11; the probes below at 4, 6 and 11 rest on this.
        sheet->addToken(c.type, text, orvex::StringAttribute(QStringLiteral("tag"), QStringLiteral("urgent")), Range(4, 6));
        ASSERT_EQ(text.string(), QStringLiteral("see \uFFFCurgent\uFFFC now"));
        const auto token = platform::identityObjectAs<MacTextToken>(text.attribute(TextToken::attributeName(), 4));
        ASSERT_TRUE(token);
        EXPECT_EQ(token->backgroundColor(), c.color);
        EXPECT_EQ(MacSectionStyleSheet::tokenColor(c.type), c.color);
        // The label: 2 points below the body, in the token colour when light.
        EXPECT_DOUBLE_EQ(text.attribute(names::font, 6).value<platform::Font>().pointSize(), 12);
        EXPECT_EQ(text.attribute(names::foregroundColor, 6).value<platform::Color>(),
                  toPlatformColor(light ? c.color : theme->tokenTextColor()));
        EXPECT_DOUBLE_EQ(text.attribute(names::baselineOffset, 6).toDouble(), 0);
        // The badge sits a quarter of its height below the baseline; the spacer is 4 × 12.
        const auto badge = cellAt(text, 4);
        const auto spacer = cellAt(text, 11);
        ASSERT_TRUE(badge && spacer);
        EXPECT_EQ(badge->size(), QSizeF(16, 16));
        EXPECT_EQ(badge->baselineOffset(), 4);
        EXPECT_EQ(spacer->size(), QSizeF(4, 12));
        EXPECT_FALSE(spacer->image());
        // The badge has the label's colour, so the last key stored must end in the same tint as
        // the text.
        EXPECT_TRUE(cache->keys.last().endsWith(imagesTestTintKey(light ? c.color : theme->tokenTextColor())));
    }
}

TEST(MacTextTokenTests, BadgesAreLoweredByAQuarterOfTheirHeight) {
    // Halves round up: 14 / 4 is 3.5 and gives 4, 26 / 4 is 6.5 and gives 7, while 13 / 4 is 3.25
    // and gives 3.
    const struct {
        double height;
        double offset;
    } cases[] = {{16, 4}, {13, 3}, {14, 4}, {26, 7}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(MacTextToken::badgeBaselineOffset(c.height), c.offset) << c.height;
}

TEST(MacTextTokenTests, TheCapsuleIsFilledOrOutlined) {
    themetests::ScratchPreferences preferences;
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    MacTextToken token(sheet, orvex::StringAttribute(QStringLiteral("tag"), QStringLiteral("x")), {}, platform::Image(), 0,
                       Color(1, 0, 0, 1));
    token.drawBackground(QRectF(2, 2, 36, 16));   // no graphics context: nothing happens
    for (const TokenStylePreference style : {TokenStylePreference::default_, TokenStylePreference::light}) {
        // The token is made once and drawn under each style, so drawBackground has to read the
        // saved style when it draws, not when the token is made.
        save(style);
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The three objects are destroyed in reverse order at the end of the block, which ends
            // the painting before the pixels are read.
            QPainter painter(&image);
            PainterContext context(painter);
            const CurrentGraphicsContext current(context);
            token.drawBackground(QRectF(2.5, 2.5, 35, 15));
        }
        const QColor centre = image.pixelColor(20, 10);
        // Row 2 spans y 2 to 3 and the capsule begins at 2.5, so a smoothed fill covers about half
        // the pixel, an alpha near 128; hence the limit of 100. Red is still 255, because
        // pixelColor undoes the premultiplication.
        const QColor edge = image.pixelColor(20, 2);
        EXPECT_EQ(edge.red(), 255) << int(style);
        EXPECT_GT(edge.alpha(), 100) << int(style);
        if (style == TokenStylePreference::light)
            EXPECT_EQ(centre.alpha(), 0) << "only an outline";
        else
            EXPECT_EQ(centre, QColor(255, 0, 0)) << "filled";
    }
}
