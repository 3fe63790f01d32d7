/*
 * Checks the horizontal rule widget from its attributes to its pixels. Attributes carry the
 * encoded model. The constructor and the data setter both decode it, but a failed decode falls
 * back to a default rule in the constructor and keeps the current model in the setter. The model
 * then supplies the height for the layout area and the colour for the drawn line.
 */
#include <QImage>
#include <QJsonObject>
#include <cstdlib>
#include <QPainter>
#include <gtest/gtest.h>
#include "TextTransformation/Widgets/HorizontalRuleWidget.h"
#include "TextTransformation/Widgets/WidgetData.h"

using namespace ondrix;

namespace {

// Takes a QVariant and not a byte array, so that a test can also pass the data as a QString and
// see that the stored type matters.
QVariantMap ruleAttributes(const QVariant &data) {
    return {{WidgetAttributeName::widgetType, QStringLiteral("horizontalRule")}, {WidgetAttributeName::widgetData, data}};
}

} // namespace

TEST(HorizontalRuleWidgetTests, UnreadableDataGivesTheDefaultRule) {
    const struct {
        const char *name;
        QVariantMap attributes;
    } cases[] = {
        {"no data", {{WidgetAttributeName::widgetType, QStringLiteral("horizontalRule")}}},
        {"not JSON", ruleAttributes(QByteArray("rule"))},
        {"no value member", ruleAttributes(QByteArray(R"({"widgetIdentifier":"R","height":3,"colorHexString":"#FF0000"})"))},
        {"height missing", ruleAttributes(widgetData(QJsonObject{{"widgetIdentifier", "R"}, {"colorHexString", "#FF0000"}}))},
        {"data as text", ruleAttributes(QString(R"({"value":{"widgetIdentifier":"R","height":3,"colorHexString":"#FF0000"}})"))},
    };
    // Whatever makes the data unreadable, the result is the same: height 20, black and a non-empty
    // identifier. Values that could have been read, such as height 3 or the red colour, are not
    // mixed into the default.
    for (const auto &c : cases) {
        const HorizontalRuleWidget widget(c.attributes);
        EXPECT_EQ(widget.model().height(), 20) << c.name;
        EXPECT_EQ(widget.model().color(), orvex::Color(0, 0, 0)) << c.name;
        EXPECT_FALSE(widget.widgetIdentifier().isEmpty()) << c.name;
        EXPECT_EQ(widget.attributes(), c.attributes) << c.name << ": the base keeps the attributes";
    }
    EXPECT_NE(HorizontalRuleWidget({}).widgetIdentifier(), HorizontalRuleWidget({}).widgetIdentifier())
        << "each default rule has an identifier of its own";
}

TEST(HorizontalRuleWidgetTests, ReadsItsModelAndAnUnreadableColourIsBlack) {
    HorizontalRuleWidget widget(ruleAttributes(HorizontalRuleWidgetModel("R1", 14, "#336699").attributeWidgetData()));
    EXPECT_EQ(widget.widgetIdentifier(), "R1");
    EXPECT_EQ(widget.type(), TextViewWidgetType::horizontalRule);
    EXPECT_EQ(widget.model().height(), 14);
    EXPECT_EQ(widget.model().color().hexString(), "#336699");
    // A colour name is not a hex string, so it falls back to black while the model itself is still
    // built.
    EXPECT_EQ(HorizontalRuleWidgetModel("R", 1, "blue").color(), orvex::Color(0, 0, 0));
}

TEST(HorizontalRuleWidgetTests, WidgetDataSetterKeepsTheModelForSameOrUnreadableData) {
    HorizontalRuleWidget widget(ruleAttributes(HorizontalRuleWidgetModel("R1", 14, "#336699").attributeWidgetData()));
    const QByteArray own = widget.widgetData();
    widget.setWidgetData(own);
    EXPECT_EQ(widget.widgetData(), own);

    widget.setWidgetData("{not json");
    EXPECT_EQ(widget.model(), HorizontalRuleWidgetModel("R1", 14, "#336699")) << "a decoding error keeps the model";

    widget.setWidgetData(HorizontalRuleWidgetModel("R2", 8, "#FFFFFF").attributeWidgetData());
    EXPECT_EQ(widget.widgetIdentifier(), "R2");
    EXPECT_EQ(widget.model().height(), 8);
}

TEST(HorizontalRuleWidgetTests, TakesTheWholeLineWidthAtItsOwnHeight) {
    const HorizontalRuleWidget widget(ruleAttributes(HorizontalRuleWidgetModel("R", 14, "#000000").attributeWidgetData()));
    // The area takes its width from the whole line (500), not from what remains after x = 100
    // (430), and its height from the model (14), not from the line (22). Its origin is 0,0 and not
    // the line's 30,70.
    EXPECT_EQ(widget.attachmentAreaInText(QRectF(30, 70, 500, 22), QRectF(100, 70, 430, 22), std::nullopt, std::nullopt),
              QRectF(0, 0, 500, 14));
    EXPECT_EQ(widget.paddingAroundAttachmentArea(), TextViewWidgetPadding());
}

TEST(HorizontalRuleWidgetTests, DrawsAThinLineAtHalfHeightStoppingShortOfTheRightEdge) {
    HorizontalRuleWidget widget(ruleAttributes(HorizontalRuleWidgetModel("R", 20, "#FF0000").attributeWidgetData()));
    widget.setFrame(QRectF(0, 0, 300, 20));
    QImage image(300, 20, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the white checks below need this fill.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved or read.
        QPainter painter(&image);
        widget.draw(painter, widget.bounds());
    }
    // Saving is optional and its result is ignored, so a folder that does not exist leaves the
    // test unaffected.
    if (const char *folder = std::getenv("ONDRIX_TEST_IMAGES"))
        image.save(QString::fromLocal8Bit(folder) + "/horizontal-rule.png");
    // The green limit of 230 lets a blended pixel count: half red over white still has green near
    // 128. That is also why rows 9 and 10 are both accepted.
    const auto reddish = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        return pixel.red() > 200 && pixel.green() < 230 && pixel != QColor(Qt::white);
    };
    const auto white = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); };
    EXPECT_TRUE(reddish(1, 10) || reddish(1, 9)) << "the line starts at the left edge, at half height";
    EXPECT_TRUE(reddish(280, 10) || reddish(280, 9));
    // The line ends at 300 - 15 = 285, so x = 280 is still coloured and x = 290 is white.
    EXPECT_TRUE(white(290, 10) && white(290, 9)) << "15 points short of the right edge";
    EXPECT_TRUE(white(150, 2) && white(150, 17)) << "only the middle is drawn";

    QPainter inactive;
    widget.draw(inactive, widget.bounds());  // no context: nothing happens
}
