/*
 * Checks how a tree of views becomes a tree of frames, without any widget content. The tests build
 * views from fixed-size boxes or wrapping text, pass them to layout with an offered size, and look
 * the results up by role. Frames come out in the coordinates of the root, so the expected numbers
 * can be added up by hand from paddings, spacings and sizes. The last test also asks the laid-out
 * tree which link lies under a point.
 */
#include "OndrixWidgetKit/Display/Runtime/Layout.h"
#include "Support/TestSupport.h"

using namespace ondrix::widgetui;

namespace {

View box(double width, double height, const QString &role) {
    return View().frame(width, height).role(role);
}

QRectF frameOf(const LaidOutView &root, const QString &role) {
    // A missing role fails the test here but yields an empty rectangle, so the remaining checks
    // still run instead of reading through a null pointer.
    const LaidOutView *found = root.find(role);
    EXPECT_NE(found, nullptr) << role.toStdString();
    return found ? found->frame : QRectF();
}

} // namespace

TEST(LayoutTests, StacksPlaceChildrenWithTheirSpacingAndAlignment) {
    // The column hugs its children: 40 wide like the wider box, and 10 + 5 + 10 = 25 high. The
    // padding moves it to (10, 10), so "b" starts at 10 + 10 + 5 = 25.
    const View column = View::vStack(HorizontalAlignment::leading, 5.0, {box(40, 10, "a"), box(20, 10, "b")}).role("column");
    const LaidOutView root = layout(column.padding(10.0).frame(200, 100, {HorizontalAlignment::leading, VerticalAlignment::top}),
                                    QSizeF(200, 100));
    EXPECT_EQ(frameOf(root, "a"), QRectF(10, 10, 40, 10));
    EXPECT_EQ(frameOf(root, "b"), QRectF(10, 25, 20, 10));
    EXPECT_EQ(frameOf(root, "column"), QRectF(10, 10, 40, 25));

    // With nullopt as its spacing the stack falls back to the standard gap.
    const View row = View::hStack(VerticalAlignment::bottom, std::nullopt, {box(10, 30, "tall"), box(10, 10, "short")});
    const LaidOutView laidRow = layout(row, QSizeF(100, 100));
    EXPECT_DOUBLE_EQ(frameOf(laidRow, "short").left() - frameOf(laidRow, "tall").right(), View::standardSpacing);
    EXPECT_DOUBLE_EQ(frameOf(laidRow, "short").bottom(), frameOf(laidRow, "tall").bottom());
}

TEST(LayoutTests, ViewsBesideASpacerTakeAllButItsMinimum) {
    const QString words = QStringLiteral("one two three four five six seven eight nine ten");
    const View row = View::hStack(VerticalAlignment::center, 0.0,
                                  {View::spacer(10.0).role("gap"), View::text(words).font(FontSpec::system(13)).lineLimit(3).role("text")});
    const LaidOutView laid = layout(row.frame(120, 100), QSizeF(120, 100));
    EXPECT_GE(frameOf(laid, "gap").width(), 10.0);
    // The text may use up to 120 - 10 = 110, but it wraps between words and can end up narrower.
    // The gap takes what is left, so the two still add up to 120.
    EXPECT_GT(frameOf(laid, "text").width(), 80.0);
    EXPECT_DOUBLE_EQ(frameOf(laid, "gap").width() + frameOf(laid, "text").width(), 120.0);
}

TEST(LayoutTests, SpacersTakeTheRestButKeepTheirMinimum) {
    const View row = View::hStack(VerticalAlignment::center, 0.0, {box(30, 10, "left"), View::spacer(4.0).role("gap"), box(30, 10, "right")});
    const LaidOutView wide = layout(row.frame(100, 10), QSizeF(100, 10));
    EXPECT_EQ(frameOf(wide, "right").right(), 100.0);
    EXPECT_EQ(frameOf(wide, "gap").width(), 40.0);
    // The boxes and the minimum need 30 + 4 + 30 = 64, more than the 50 offered, so the row
    // overflows rather than squeezing the gap below 4.
    const LaidOutView narrow = layout(row, QSizeF(50, 10));
    EXPECT_EQ(frameOf(narrow, "gap").width(), 4.0);
}

TEST(LayoutTests, FillingFramesTakeTheWholeOfferAndAlignTheirContent) {
    const View filled = box(20, 20, "content").frameFilling({HorizontalAlignment::trailing, VerticalAlignment::bottom}).role("frame");
    const LaidOutView root = layout(filled, QSizeF(120, 80));
    EXPECT_EQ(frameOf(root, "frame"), QRectF(0, 0, 120, 80));
    // Bottom trailing puts the box at 120 - 20 = 100 across and 80 - 20 = 60 down.
    EXPECT_EQ(frameOf(root, "content"), QRectF(100, 60, 20, 20));
    const LaidOutView offset = layout(box(20, 20, "moved").offset(3, -1), QSizeF(20, 20));
    EXPECT_EQ(frameOf(offset, "moved"), QRectF(3, -1, 20, 20));
}

TEST(LayoutTests, HigherPriorityTextGetsItsLinesFirst) {
    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    const View first = View::text(words).font(FontSpec::system(13)).lineLimit(3).role("first");
    const View second = View::text(words).font(FontSpec::system(13)).lineLimit(4).role("second");
    const auto lineCounts = [&](const View &a, const View &b, double height) {
        const LaidOutView root = layout(View::vStack(HorizontalAlignment::leading, 0.0, {a, b}).frame(90, height), QSizeF(90, height));
        // Both roles must be in the tree, as the pointers are used unchecked.
        return std::pair{root.find("first")->text.lines.size(), root.find("second")->text.lines.size()};
    };
    // Room for five lines: each text keeps at least one.
    const auto [plainFirst, plainSecond] = lineCounts(first, second, 80);
    const auto [favouredFirst, favouredSecond] = lineCounts(first.layoutPriority(1), second, 80);
    // Served first, the favoured text reaches its own limit of three lines; without the priority
    // it has to share and gets fewer.
    EXPECT_EQ(favouredFirst, 3);
    EXPECT_GE(favouredSecond, 1);
    EXPECT_LT(plainFirst, favouredFirst);
    EXPECT_GE(plainSecond, favouredSecond);
}

TEST(LayoutTests, AGeometryReaderBuildsItsContentForTheOfferedSize) {
    QSizeF seen;
    const View reader = View::geometryReader([&](QSizeF size) {
        // The closure runs inside layout and writes through a reference, so the size can be read
        // once layout returns.
        seen = size;
        return box(size.width() / 2, 10, "half");
    });
    const LaidOutView root = layout(reader, QSizeF(300, 50));
    EXPECT_EQ(seen, QSizeF(300, 50));
    EXPECT_EQ(frameOf(root, "half").width(), 150.0);
}

TEST(LayoutTests, AClickOpensTheInnermostLinkElseTheWidgetURL) {
    const QUrl outer("ondrix://note/OUTER");
    const QUrl inner("ondrix://note/INNER");
    const QUrl widget("ondrix://note/WIDGET");
    const View tree = View::vStack(HorizontalAlignment::leading, 0.0,
                                   {View::vStack(HorizontalAlignment::leading, 0.0, {box(50, 20, "in").link(inner), box(50, 20, "around")}).link(outer),
                                    box(50, 20, "plain")})
                          .frame(100, 100, {HorizontalAlignment::leading, VerticalAlignment::top})
                          .widgetURL(widget);
    const LaidOutView root = layout(tree, QSizeF(100, 100));
    // The boxes are 20 high and stacked without gaps, so y = 10, 30 and 50 hit "in", "around" and
    // "plain" in turn. The widget URL is only the fallback and adds no link area, which leaves
    // two.
    EXPECT_EQ(urlAt(root, QPointF(10, 10)), inner);
    EXPECT_EQ(urlAt(root, QPointF(10, 30)), outer);
    EXPECT_EQ(urlAt(root, QPointF(10, 50)), widget);
    EXPECT_EQ(linkAreas(root).size(), 2);
    const LaidOutView bare = layout(box(10, 10, "x"), QSizeF(10, 10));
    EXPECT_EQ(urlAt(bare, QPointF(5, 5)), std::nullopt);
}
