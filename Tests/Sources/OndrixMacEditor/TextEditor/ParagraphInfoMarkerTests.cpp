/*
 * Checks the mark beside a paragraph: a dot level with the first line, a line below it if there is
 * room, and a stronger segment for a selection. The helpers place their rectangles 100 points
 * down, while the marker's results count from the paragraph's top. One test renders the picture,
 * and the last checks how the line anchors are found.
 */
#include <QImage>
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/ParagraphInfoMarker.h"
#include "OndrixMacEditor/TextEditor/TextRangeAnchors.h"

using namespace ondrix;

namespace {

/// A paragraph at y = 100 of the given height, its first and last lines'
/// middles `first` and `last` below its top.
TextRangeAnchors markerParagraph(qreal height, qreal first, qreal last) {
    return TextRangeAnchors{QRectF(0, 100, 300, height), 100 + first, 100 + last};
}

// Both values count from the paragraph's top. The line middles are 0, as the rectangle alone gives
// the extent.
TextRangeAnchors markerSelection(qreal top, qreal bottom) {
    return TextRangeAnchors{QRectF(0, 100 + top, 50, bottom - top), 0, 0};
}

} // namespace

TEST(ParagraphInfoMarker, OneLineParagraphGetsOnlyADot) {
    const auto marker = ParagraphInfoMarker::make(markerParagraph(20, 10, 10), std::nullopt);
    EXPECT_EQ(marker.imageSize, QSizeF(11, 24));
    EXPECT_EQ(marker.dotTop, 6);        // 5.5 rounds away from zero
    EXPECT_EQ(marker.bottomMargin, 7);  // 6.5 likewise
    EXPECT_FALSE(marker.paragraphLine.has_value());
    EXPECT_FALSE(marker.dotFilledWithColor);
    // 7 wide in an image of 11, the dot has 2 on each side and its middle at x 5.5, where the
    // lines run too.
    EXPECT_EQ(marker.dotRect(), QRectF(2, 6, 7, 7));
}

TEST(ParagraphInfoMarker, LineAppearsOnlyAboveTheThreshold) {
    // h − dotTop − bottom − 4 must exceed 17.5.
    struct Case {
        qreal height;
        bool line;
    };
    // 34 leaves 17, just short of 17.5, and 35 leaves 18, so the two enclose the threshold.
    for (const Case c : {Case{34, false}, Case{35, true}, Case{100, true}}) {
        const auto marker = ParagraphInfoMarker::make(markerParagraph(c.height, 10, c.height - 10), std::nullopt);
        // dotTop 6, bottom margin 7: the room is h − 17.
        EXPECT_EQ(marker.paragraphLine.has_value(), c.line) << c.height;
    }
    const auto tall = ParagraphInfoMarker::make(markerParagraph(100, 10, 90), std::nullopt);
    ASSERT_TRUE(tall.paragraphLine);
    // The dot ends at 6 + 7 = 13 and the line starts 4 below that.
    EXPECT_EQ(*tall.paragraphLine, QLineF(5.5, 17, 5.5, 91));
}

TEST(ParagraphInfoMarker, SelectionDrawsAStrongerSegmentWhenLongEnough) {
    const auto shortSelection = ParagraphInfoMarker::make(markerParagraph(100, 10, 90), markerSelection(20, 30));
    EXPECT_TRUE(shortSelection.dotFilledWithColor);
    EXPECT_TRUE(shortSelection.paragraphLine.has_value());
    EXPECT_FALSE(shortSelection.selectionLine.has_value());

    const auto longSelection = ParagraphInfoMarker::make(markerParagraph(100, 10, 90), markerSelection(0, 60));
    ASSERT_TRUE(longSelection.selectionLine);
    // Starts no higher than the paragraph line.
    EXPECT_EQ(*longSelection.selectionLine, QLineF(5.5, 17, 5.5, 60));

    // A one-line paragraph never gets a segment, but the dot is filled.
    const auto oneLine = ParagraphInfoMarker::make(markerParagraph(20, 10, 10), markerSelection(0, 20));
    EXPECT_FALSE(oneLine.selectionLine.has_value());
    EXPECT_TRUE(oneLine.dotFilledWithColor);
}

TEST(ParagraphInfoMarker, DotIsFilledWithTheColourOnlyWithASelection) {
    const Color red(1, 0, 0);
    const auto centre = [&](const std::optional<TextRangeAnchors> &selection) {
        const QImage pixels = ParagraphInfoMarker::make(markerParagraph(20, 10, 10), selection).image(red)->render(4).convertToFormat(QImage::Format_ARGB32);
        // At 4 pixels per point the dot's centre, 5.5 and 9.5, is pixel 22, 38.
        return pixels.pixelColor(int(5.5 * 4), int(9.5 * 4));
    };
    const QColor filled = centre(markerSelection(0, 20));
    EXPECT_GT(filled.red(), 200);
    EXPECT_GT(filled.alpha(), 200);
    const QColor open = centre(std::nullopt);
    EXPECT_NEAR(open.alpha(), 51, 10);  // white at 20 per cent
}

TEST(TextRangeAnchors, BlocksPutTheMarksFifteenPointsInside) {
    const QRectF first(0, 10, 200, 20);
    const QRectF last(0, 200, 200, 120);
    const auto plain = TextRangeAnchors::make(QRectF(0, 10, 200, 310), first, last, false, false);
    EXPECT_EQ(plain.firstLine, 20);
    // The last line runs from 200 to 320, so its middle is 260. For blocks the marks are 10 + 15
    // and 320 − 15.
    EXPECT_EQ(plain.lastLine, 260);
    const auto blocks = TextRangeAnchors::make(QRectF(0, 10, 200, 310), first, last, true, true);
    EXPECT_EQ(blocks.firstLine, 25);
    EXPECT_EQ(blocks.lastLine, 305);
}
