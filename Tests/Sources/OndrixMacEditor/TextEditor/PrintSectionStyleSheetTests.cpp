#include "OndrixMacEditor/TextEditor/PrintSectionStyleSheet.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TextTokenAttachmentCell.h"
#include "OndrixMacEditor/Themes/MacPrintTheme.h"
#include "OndrixMacEditor/Themes/SystemColors.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "StyleKit/StyleKit.h"

using namespace ondrix;
using platform::Range;
namespace names = platform::TextAttributeName;

namespace {

/// An image cache that remembers the keys it was asked to keep.
class PrintRecordingImageCache : public ScreenSectionStyleSheet::ImageCache {
public:
    void setValue(const platform::Image &value, const QString &key) override {
        keys.append(key);
        ScreenSectionStyleSheet::ImageCache::setValue(value, key);
    }
    QStringList keys;
};

std::shared_ptr<TextTokenAttachmentCell> printCellAt(const platform::AttributedString &text, qsizetype index) {
    const auto attachment = platform::textAttachment(text.attribute(names::attachment, index));
    return attachment ? std::dynamic_pointer_cast<TextTokenAttachmentCell>(attachmentCell(*attachment)) : nullptr;
}

} // namespace

TEST(PrintSectionStyleSheetTests, PicturesAreRenderedLargeAndShownAtTextSize) {
    themetests::ScratchPreferences preferences;
    const auto print = std::make_shared<PrintSectionStyleSheet>();
    const auto cache = std::make_shared<PrintRecordingImageCache>();
    print->setImageCache(cache);
    EXPECT_EQ(print->checkboxImageSize(), QSizeF(128, 128));
    EXPECT_EQ(print->tokenBadgeImageSize(), QSizeF(128, 128));
    EXPECT_EQ(print->symbolImageSize(), QSizeF(160, 128));

    platform::MutableAttributedString item(QStringLiteral("Pack"));
    print->insertCheckbox(item, false);
    platform::MutableAttributedString tagged(QStringLiteral("trip"));
    print->addToken(TokenType::tag, tagged, orvex::StringAttribute(QStringLiteral("tag"), QStringLiteral("trip")), Range(0, 4));
    const platform::AttributedString star = print->symbol(InlineMetadata::StandardTag::star);
    ASSERT_EQ(cache->keys.size(), 3);
    EXPECT_TRUE(cache->keys.at(0).startsWith(QStringLiteral("checkboxUnchecked-128.0:128.0-")));
    EXPECT_TRUE(cache->keys.at(1).startsWith(QStringLiteral("tag-128.0:128.0-")));
    EXPECT_TRUE(cache->keys.at(2).startsWith(QStringLiteral("inlineStar-160.0:128.0-")));
    // Boxes and badges are shown at the text size; the star keeps its large size.
    EXPECT_EQ(printCellAt(item, 0)->size(), QSizeF(16, 16));
    EXPECT_EQ(printCellAt(tagged, 0)->size(), QSizeF(16, 16));
    EXPECT_EQ(printCellAt(star, 0)->size(), QSizeF(160, 128));
    EXPECT_GE(printCellAt(item, 0)->image()->width(), 256) << "drawn from the large rendering";

    // The screen's renderings live under other keys in a shared cache.
    const auto screen = std::make_shared<MacSectionStyleSheet>();
    screen->setImageCache(cache);
    platform::MutableAttributedString onScreen(QStringLiteral("Pack"));
    screen->insertCheckbox(onScreen, false);
    EXPECT_TRUE(cache->keys.last().startsWith(QStringLiteral("checkboxUnchecked-16.0:16.0-")));
}

TEST(PrintSectionStyleSheetTests, LinksCarryTheLinkColourOnlyOnPaper) {
    const auto print = std::make_shared<PrintSectionStyleSheet>();
    const auto screen = std::make_shared<MacSectionStyleSheet>();
    platform::MutableAttributedString printed(QStringLiteral("see example.com"));
    platform::MutableAttributedString shown(QStringLiteral("see example.com"));
    print->addLink(printed, Range(4, 11), QStringLiteral("https://example.com"));
    screen->addLink(shown, Range(4, 11), QStringLiteral("https://example.com"));
    EXPECT_EQ(printed.attribute(names::link, 5).toString(), QStringLiteral("https://example.com"));
    EXPECT_EQ(printed.attribute(names::foregroundColor, 5).value<platform::Color>(), toPlatformColor(StyleKit::linkColor()));
    EXPECT_FALSE(printed.attribute(names::link, 2).isValid());
    EXPECT_EQ(shown.attribute(names::link, 5).toString(), QStringLiteral("https://example.com"));
    EXPECT_FALSE(shown.attribute(names::foregroundColor, 5).isValid());
}

TEST(PrintSectionStyleSheetTests, AttachmentTitlesAreFixedAndTheFontTableFollowsTheSize) {
    const auto print = std::make_shared<PrintSectionStyleSheet>();
    for (const TextSize size : {TextSize::extraSmall, TextSize::standard, TextSize::largest}) {
        print->setTextSize(size);
        EXPECT_EQ(print->attachmentTitleFont(), platform::Font(QStringLiteral("Avenir Next"), 13));
        EXPECT_EQ(print->attachmentTitleColor(), toPlatformColor(systemColor(SystemColorName::secondaryLabel, false)));
    }
    static_cast<void>(print->fontsByStyle());
    EXPECT_TRUE(print->hasCachedFonts());
    print->setTextSize(TextSize::standard);
    EXPECT_FALSE(print->hasCachedFonts()) << "a size change clears the table as on screen";
    EXPECT_DOUBLE_EQ(print->fontsByStyle().value(FontStyle::heading1).pointSize(), 15.5);
}

// A note styled for paper, drawn by the text view onto white: black text,
// a blue link, a crisp check box and a filled tag.
TEST(PrintSectionStyleSheetTests, APrintedNoteShowsItsDecorations) {
    themetests::ScratchPreferences preferences;
    const auto print = std::make_shared<PrintSectionStyleSheet>();
    print->setTheme(std::make_shared<MacPrintTheme>());
    platform::MutableAttributedString text;
    platform::MutableAttributedString item(QStringLiteral("Pack the tent\n"));
    print->applyVisualAttributes(item, ParagraphStyle::checklist(0, false));
    print->insertCheckbox(item, false);
    print->updateIndentation(item, ParagraphStyle::checklist(0, false));
    text.append(item);
    platform::MutableAttributedString line(QStringLiteral("Read WWWWWWWW about camping"));
    print->applyVisualAttributes(line, ParagraphStyle::body(0));
    print->addLink(line, Range(5, 8), QStringLiteral("https://example.com"));
    print->addToken(TokenType::tag, line, orvex::StringAttribute(QStringLiteral("tag"), QStringLiteral("camping")),
                    Range(20, 7));
    text.append(line);

    SectionTextView view;
    view.setTextContainerInset(QSizeF(10, 10));
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    view.setPalette(palette);
    view.setAttributedString(text);
    view.resize(420, 140);
    view.setSelectedTextRange(Range(text.length(), 0));
    QImage page(view.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    view.render(&page);
    const auto pixels = [&](Range range) {
        QRectF rect = view.mirror().boundingRect(range.location);
        for (qsizetype index = range.location + 1; index < range.end(); ++index)
            rect = rect.united(view.mirror().boundingRect(index));
        return rect.translated(view.textContainerOrigin()).toAlignedRect();
    };
    const auto share = [&](const QRect &rect, const QColor &wanted) {
        int near = 0;
        int all = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor pixel = page.pixelColor(x, y);
                ++all;
                near += std::abs(pixel.red() - wanted.red()) + std::abs(pixel.green() - wanted.green()) +
                                    std::abs(pixel.blue() - wanted.blue()) < 60
                            ? 1
                            : 0;
            }
        return all ? double(near) / all : 0.0;
    };
    const qsizetype link = item.length() + 5;
    EXPECT_GT(share(pixels(Range(link, 8)), toQColor(StyleKit::linkColor())), 0.1) << "the link's colour";
    EXPECT_GT(share(pixels(Range(item.length() + 20, 9)), QColor(255, 128, 43)), 0.35) << "the tag's fill";
    const QRect box = view.mirror().objectRect(0).translated(view.textContainerOrigin()).toAlignedRect();
    EXPECT_NEAR(box.width(), 16, 1);
    EXPECT_GT(share(box, Qt::black), 0.05) << "the box in black";
    const QString keep = qEnvironmentVariable("ONDRIX_TEXTVIEW_SCREENSHOT");
    if (!keep.isEmpty()) {
        EXPECT_TRUE(page.save(QString(keep).replace(QStringLiteral(".png"), QStringLiteral("-print.png"))));
    }
}
