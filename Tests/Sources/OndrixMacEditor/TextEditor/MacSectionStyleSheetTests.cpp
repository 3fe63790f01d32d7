/*
 * Checks the values a MacSectionStyleSheet hands out without drawing: fonts per style, inline
 * styles, list markers and lookups through its repositories. The sheet caches fonts and the empty
 * line height, so each test builds a sheet of its own and nothing carries over. Expected sizes are
 * for the standard text size, with a body of 14, unless a test sets another.
 */
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"

#include <gtest/gtest.h>
#include "Models/CalendarManagerReminder.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"

using namespace ondrix;
namespace names = platform::TextAttributeName;

TEST(MacSectionStyleSheetTests, FontTableFollowsTheTextSize) {
    // Sizes differ from the body by a fixed number of points and are not scaled: heading 1 is 1.5
    // above it, 15.5 and 23.5, and preformatted text 2 below, 12 and 20.
    const struct {
        TextSize size;
        QList<double> points;   // heading1…6, body, checklist, list, preformatted
    } cases[] = {
        {TextSize::standard, {15.5, 15.5, 14, 14, 13, 13, 14, 14, 14, 12}},
        {TextSize::largest, {23.5, 23.5, 22, 22, 21, 21, 22, 22, 22, 20}},
    };
    // Must keep the order of the points above, since the two lists are matched by index alone.
    const QList<FontStyle> order = {FontStyle::heading1, FontStyle::heading2, FontStyle::heading3, FontStyle::heading4,
                                    FontStyle::heading5, FontStyle::heading6, FontStyle::body,     FontStyle::checklist,
                                    FontStyle::list,     FontStyle::preformatted};
    for (const auto &c : cases) {
        const auto sheet = std::make_shared<MacSectionStyleSheet>();
        sheet->setTextSize(c.size);
        const QMap<FontStyle, platform::Font> fonts = sheet->fontsByStyle();
        for (qsizetype index = 0; index < order.size(); ++index)
            EXPECT_DOUBLE_EQ(fonts.value(order.at(index)).pointSize(), c.points.at(index)) << int(c.size) << " " << index;
        EXPECT_TRUE(fonts.value(FontStyle::heading1).traits().testFlag(platform::FontTrait::bold));
        EXPECT_TRUE(fonts.value(FontStyle::heading2).traits().testFlag(platform::FontTrait::italic));
        EXPECT_EQ(fonts.value(FontStyle::preformatted).family(), QStringLiteral("Menlo"));
    }
}

TEST(MacSectionStyleSheetTests, OnlyARealSizeChangeClearsTheCaches) {
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    // Fills the font cache, as the next line does for the line height, so that the later checks
    // have something to see kept or cleared.
    static_cast<void>(sheet->fontsByStyle());
    const double height = sheet->emptyLineHeight();
    EXPECT_GT(height, 0);
    sheet->setTextSize(TextSize::standard);
    EXPECT_TRUE(sheet->hasCachedFonts());
    EXPECT_TRUE(sheet->hasCachedEmptyLineHeight());
    sheet->setTextSpacing(TextSpacing(6));
    EXPECT_TRUE(sheet->hasCachedEmptyLineHeight()) << "spacing keeps the measured height";
    EXPECT_EQ(sheet->tableCellTextAreaMinimumHeight(), height);
    // After a real change, fontsByStyle builds the table again and gives 22 for the body instead
    // of a leftover 14.
    sheet->setTextSize(TextSize::largest);
    EXPECT_FALSE(sheet->hasCachedFonts());
    EXPECT_FALSE(sheet->hasCachedEmptyLineHeight());
    EXPECT_DOUBLE_EQ(sheet->fontsByStyle().value(FontStyle::body).pointSize(), 22);
    EXPECT_EQ(sheet->tableHighlightColor(), sheet->tableSelectionColor());
}

TEST(MacSectionStyleSheetTests, InlineStylesChangeFontsAndAttributes) {
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    const platform::Font body = sheet->fontsByStyle().value(FontStyle::body);
    EXPECT_TRUE(sheet->font(InlineStyle::bold, body).traits().testFlag(platform::FontTrait::bold));
    EXPECT_TRUE(sheet->font(InlineStyle::italic, body).traits().testFlag(platform::FontTrait::italic));
    // The size passed in is dropped: 30 goes in and Menlo 12 comes out, the same as preformatted
    // text at this text size.
    EXPECT_EQ(sheet->font(InlineStyle::fixedWidth, body.withSize(30)), platform::Font(QStringLiteral("Menlo"), 12));
    EXPECT_EQ(sheet->font(InlineStyle::underline, body), body);
    EXPECT_EQ(sheet->visualAttributes(InlineStyle::strikethrough),
              QList<orvex::StringAttribute>({orvex::StringAttribute(names::strikethroughStyle, 1)}));
    // Bold is carried by the font, so it adds no attribute; strikethrough works the other way
    // round.
    EXPECT_EQ(sheet->visualAttributes(InlineStyle::bold), QList<orvex::StringAttribute>());
    const auto superscript = sheet->visualAttributes(InlineStyle::superscript);
    const auto subscript = sheet->visualAttributes(InlineStyle::subscriptStyle);
    ASSERT_EQ(superscript.size(), 1);
    ASSERT_EQ(subscript.size(), 1);
    EXPECT_DOUBLE_EQ(superscript.first().value().toDouble(), -subscript.first().value().toDouble());
}

TEST(MacSectionStyleSheetTests, ListMarkers) {
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    platform::MutableAttributedString numbered(QStringLiteral("1.\tItem"));
    // The range covers "1." without the tab. The number gets 12 points, 2 less than the body,
    // while the checklist marker below gets the full 14.
    sheet->applyListMarkerAttributes(numbered, platform::Range(0, 2), ParagraphStyle::list(ListStyle::numbered, 0));
    EXPECT_DOUBLE_EQ(numbered.attribute(names::font, 0).value<platform::Font>().pointSize(), 12);

    platform::MutableAttributedString checked(QStringLiteral("x\tDone"));
    // Strikes everything through first, so that the call has something to remove at 0 and 1. Index
    // 3 lies in the word behind the marker and must keep it.
    checked.addAttribute(names::strikethroughStyle, 1, checked.wholeRange());
    sheet->applyListMarkerAttributes(checked, platform::Range(0, 2), ParagraphStyle::checklist(0, true));
    EXPECT_DOUBLE_EQ(checked.attribute(names::font, 0).value<platform::Font>().pointSize(), 14);
    EXPECT_FALSE(checked.attribute(names::strikethroughStyle, 0).isValid()) << "the marker is never struck through";
    EXPECT_TRUE(checked.attribute(names::strikethroughStyle, 3).isValid());

    platform::MutableAttributedString item(QStringLiteral("done"));
    sheet->applyCheckedListItemAttributes(item);   // the default checked style adds nothing
    EXPECT_FALSE(item.attribute(names::strikethroughStyle, 0).isValid());
    EXPECT_FALSE(item.attribute(names::foregroundColor, 0).isValid());
}

TEST(MacSectionStyleSheetTests, AGoneRepositoryAnswersNothing) {
    struct Blobs : ReadableBlobRepository {
        std::optional<QUrl> fileURL(const QString &name) override { return QUrl::fromLocalFile(u'/' + name); }
    };
    // This pointer is the sole owner. The sheet must not keep the repository alive, so after the
    // reset the same lookup gives an empty optional.
    auto blobs = std::make_shared<Blobs>();
    const auto sheet = std::make_shared<MacSectionStyleSheet>(std::weak_ptr<CalendarRepository>(), blobs);
    EXPECT_EQ(sheet->fileURL(QStringLiteral("b")), QUrl::fromLocalFile(QStringLiteral("/b")));
    blobs.reset();
    EXPECT_FALSE(sheet->fileURL(QStringLiteral("b")).has_value());
    EXPECT_FALSE(sheet->scheduledReminder(CalendarManagerReminder(), QStringLiteral("t")).has_value());
}
