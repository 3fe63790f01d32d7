/*
 * Checks how widgets live as single attachment characters in a text: finding them, reading their
 * type and identifier, laying them out, hit testing them and moving the cursor around them. Two
 * doubles stand in for the real parts. The widget double records what the base class and the
 * layout pass to it, and the host double supplies the text and records the selection, focus and
 * first responder calls. A widget is located in a host's text through its associated attachment,
 * so the two must belong together for cursor moves to work.
 */
#include <QJsonObject>
#include <gtest/gtest.h>
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/WidgetData.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

using namespace ondrix;
using platform::Range;

namespace {

// Answers with plain stored values, so that a test sees the base class at work and not a real
// rule. Data and padding are public because tests read or change them directly.
class RuleWidget : public TextViewWidget {
public:
    using TextViewWidget::TextViewWidget;
    QByteArray data;
    TextViewWidgetPadding padding;
    int dataWrites = 0;
    QByteArray widgetData() const override { return data; }
    void setWidgetData(const QByteArray &widgetData) override {
        data = widgetData;
        ++dataWrites;
    }
    TextViewWidgetType type() const override { return TextViewWidgetType::horizontalRule; }
    QString widgetIdentifier() const override { return "W"; }
    TextViewWidgetPadding paddingAroundAttachmentArea() const override { return padding; }
    // Takes the left edge and width from the remaining area, the top from the line and a fixed
    // height of 7, so the result shows whether both rectangles arrived correctly.
    QRectF attachmentAreaInText(const QRectF &line, const QRectF &remaining, const std::optional<QVariantMap> &leading,
                                const std::optional<QVariantMap> &trailing) const override {
        lastLeading = leading;
        lastTrailing = trailing;
        return QRectF(remaining.left(), line.top(), remaining.width(), 7);
    }
    // Mutable because the const layout method records its arguments here. Each call overwrites
    // both, so they describe the latest call.
    mutable std::optional<QVariantMap> lastLeading, lastTrailing;
};

// Implements what the base class asks of a text view. The base's moveCursor works on the text
// returned here and reports back through setSelectedRange and makeFirstResponderInWindow, which is
// what the cursor test observes.
class Host : public WidgetHostingTextView {
public:
    platform::MutableAttributedString text;
    Range selection{0, 0};
    int focusReports = 0;
    int firstResponderRequests = 0;
    void setSelectedRange(Range range) override { selection = range; }
    bool isShowingEditableNote() const override { return true; }
    void widgetDidReceiveFocus() override { ++focusReports; }
    void widgetDidChange(TextViewWidget &, const std::shared_ptr<TextViewWidgetTextAttachment> &, const QSet<QString> &,
                         bool) override {}
    void widgetDidEndEditing(TextViewWidget &, const std::shared_ptr<TextViewWidgetTextAttachment> &) override {}
    const platform::AttributedString &hostedText() const override { return text; }
    void makeFirstResponderInWindow() override { ++firstResponderRequests; }
};

platform::MutableAttributedString ruleCharacter(const QString &identifier) {
    return widgetAttributedString(TextViewWidgetType::horizontalRule, HorizontalRuleWidgetModel(identifier, 14, "#CCCCCC"));
}

// Gives null when the character has a different kind of attachment, because the cast is a dynamic
// one.
std::shared_ptr<TextViewWidgetTextAttachment> attachmentAt(const platform::AttributedString &text, qsizetype at) {
    return std::dynamic_pointer_cast<TextViewWidgetTextAttachment>(
        platform::textAttachment(text.attribute(platform::TextAttributeName::attachment, at)));
}

} // namespace

TEST(TextViewWidgetTests, WidgetRangesListOnlyWidgetCharactersInOrder) {
    EXPECT_TRUE(widgetRanges(platform::AttributedString()).isEmpty());
    platform::MutableAttributedString text(QStringLiteral("a"));
    text.append(ruleCharacter("R1"));
    text.append(platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
    text.append(ruleCharacter("R2"));
    const auto ranges = widgetRanges(text);
    // The characters are "a" at 0, R1 at 1, the plain attachment at 2 and R2 at 3. The plain
    // attachment is skipped but still takes up a position, hence 1 and 3.
    ASSERT_EQ(ranges.size(), 2) << "a file attachment is no widget";
    EXPECT_EQ(ranges.at(0).range, Range(1, 1));
    EXPECT_EQ(ranges.at(1).range, Range(3, 1));
    EXPECT_NE(ranges.at(0).attachment, ranges.at(1).attachment);
}

TEST(TextViewWidgetTests, TypeAndIdentifierFromAttributes) {
    const QVariantMap attributes = ruleCharacter("R1").attributes(0);
    EXPECT_EQ(widgetTypeAndIdentifier(attributes), std::pair(TextViewWidgetType::horizontalRule, QString("R1")));

    QVariantMap preferred = attributes;
    preferred.insert(WidgetAttributeName::widgetIdentifier, "outside");
    EXPECT_EQ(widgetTypeAndIdentifier(preferred)->second, QStringLiteral("outside")) << "the identifier key wins";

    QVariantMap fromData = attributes;
    // Without the separate key the identifier is decoded from the widget data, so both sources
    // have to name the same widget in ordinary text.
    fromData.remove(WidgetAttributeName::widgetIdentifier);
    EXPECT_EQ(widgetTypeAndIdentifier(fromData)->second, QStringLiteral("R1"));

    // The type must match exactly, so "table " with its trailing space is refused. An identifier
    // somewhere in the data is not enough either: the table row has one, but its data lacks the
    // shape that its type needs.
    const struct {
        const char *name;
        QVariantMap attributes;
    } refused[] = {
        {"trailing space", {{WidgetAttributeName::widgetType, "table "}, {WidgetAttributeName::widgetIdentifier, "T"}}},
        {"no type", {{WidgetAttributeName::widgetIdentifier, "T"}}},
        {"no identifier, no data", {{WidgetAttributeName::widgetType, "table"}}},
        {"data of another shape",
         {{WidgetAttributeName::widgetType, "table"},
          {WidgetAttributeName::widgetData, widgetData(QJsonObject{{"widgetIdentifier", "T"}})}}},
        {"not JSON", {{WidgetAttributeName::widgetType, "horizontalRule"}, {WidgetAttributeName::widgetData, QByteArray("{")}}},
    };
    for (const auto &c : refused)
        EXPECT_EQ(widgetTypeAndIdentifier(c.attributes), std::nullopt) << c.name;
}

TEST(TextViewWidgetTests, WidgetDataEnvelope) {
    // 12.5 has an exact binary form, so the height can be compared with plain equality after the
    // trip through JSON.
    const HorizontalRuleWidgetModel model("R1", 12.5, "#112233");
    const auto decoded = HorizontalRuleWidgetModel::withAttributeWidgetData(model.attributeWidgetData());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->widgetIdentifier(), QStringLiteral("R1"));
    EXPECT_EQ(decoded->height(), 12.5);
    // The model has to sit under the expected member; a well-formed model under another name is
    // not found.
    EXPECT_EQ(modelInWidgetData(R"({"other": {"widgetIdentifier": "R1"}})"), std::nullopt);
    EXPECT_EQ(modelInWidgetData("not json"), std::nullopt);
}

TEST(TextViewWidgetTests, AttributesReapplyTheirWidgetData) {
    RuleWidget widget;
    widget.setAttributes({{WidgetAttributeName::widgetType, "horizontalRule"}});
    // The setter runs even though the new attributes have no data. Without that call a widget
    // would go on showing the data of its previous attributes.
    EXPECT_EQ(widget.dataWrites, 1);
    EXPECT_TRUE(widget.data.isEmpty()) << "attributes without data give empty data";
    widget.setAttributes(ruleCharacter("R1").attributes(0));
    EXPECT_FALSE(widget.data.isEmpty());
}

TEST(TextViewWidgetTests, ClicksInThePaddingFallThrough) {
    Host host;
    auto widget = std::make_shared<RuleWidget>();
    // The frame spans x from 100 to 300 and y from 50 to 90. Until the widget has a host, even a
    // point well inside it hits nothing.
    widget->setFrame(QRectF(100, 50, 200, 40));
    EXPECT_EQ(widget->hitTest(QPointF(150, 60)), nullptr) << "not placed in a host";
    widget->setWidgetHostingTextView(&host);
    EXPECT_EQ(widget->hitTest(QPointF(299, 60)), widget.get());
    // Right padding of 35 moves the end of the clickable area from 300 to 265, so x = 280 now
    // misses and x = 250 still hits.
    widget->padding.right = 35;
    EXPECT_EQ(widget->hitTest(QPointF(280, 60)), nullptr);
    EXPECT_EQ(widget->hitTest(QPointF(250, 60)), widget.get());
    EXPECT_EQ(widget->hitTest(QPointF(50, 60)), nullptr);

    EXPECT_TRUE(widget->becomeFirstResponder());
    EXPECT_EQ(host.focusReports, 1);
}

TEST(TextViewWidgetTests, TheLineAsksTheViewWithItsNeighbours) {
    platform::MutableAttributedString text(QStringLiteral("a"));
    text.append(ruleCharacter("R1"));
    const auto attachment = attachmentAt(text, 1);
    // These small bounds are the fallback while no view is associated. Their size of 3 by 3 cannot
    // be confused with the view's answer below.
    attachment->setBounds(QRectF(0, 0, 3, 3));
    const QRectF line(0, 20, 400, 20);
    EXPECT_EQ(attachmentBounds(*attachment, &text, line, QPointF(8, 0), 1), QRectF(0, 0, 3, 3)) << "no view";

    auto view = std::make_shared<RuleWidget>();
    attachment->setAssociatedView(view);
    // The position 8 leaves 400 - 8 = 392 of the line. The top 20 comes from the line and the
    // height 7 from the view.
    EXPECT_EQ(attachmentBounds(*attachment, &text, line, QPointF(8, 0), 1), QRectF(8, 20, 392, 7));
    EXPECT_TRUE(view->lastLeading.has_value());
    EXPECT_FALSE(view->lastTrailing.has_value()) << "the last character has nothing after it";
    (void)attachmentBounds(*attachment, &text, line, QPointF(0, 0), 0);
    // At index 0 there is no character before, so the leading attributes recorded by the previous
    // call must be replaced by nothing.
    EXPECT_FALSE(view->lastLeading.has_value());
}

TEST(TextViewWidgetTests, CursorMovesAroundTheWidgetCharacter) {
    Host host;
    host.text.append(ruleCharacter("R1"));
    host.text.append(platform::AttributedString(QStringLiteral("\nx")));
    auto widget = std::make_shared<RuleWidget>();
    widget->setAssociatedAttachment(attachmentAt(host.text, 0));
    const struct {
        RelativeCursorLocation to;
        // The text is the widget at 0, a line break at 1 and "x" at 2. Above stays at 0 because no
        // line precedes the widget, and below skips the line break to reach 2.
        qsizetype expected;
    } cases[] = {{RelativeCursorLocation::front, 0}, {RelativeCursorLocation::behind, 1},
                 {RelativeCursorLocation::above, 0}, {RelativeCursorLocation::below, 2}};
    for (const auto &c : cases) {
        host.moveCursor(c.to, *widget);
        EXPECT_EQ(host.selection, Range(c.expected, 0)) << int(c.to);
    }
    EXPECT_EQ(host.firstResponderRequests, 4);

    Host other;
    other.text.append(platform::AttributedString(QStringLiteral("abc")));
    other.text.append(ruleCharacter("R2"));
    // The widget now belongs to the other text. There it is the last character of four, so moving
    // below stops at the end, position 4.
    widget->setAssociatedAttachment(attachmentAt(other.text, 3));
    other.moveCursor(RelativeCursorLocation::below, *widget);
    EXPECT_EQ(other.selection, Range(4, 0)) << "never beyond the text";

    // The widget's attachment is now in the other text, so this host cannot find it. The selection
    // starts at 1 because a wrong match with the character at 0 would move it to 0.
    host.selection = Range(1, 0);
    host.moveCursor(RelativeCursorLocation::front, *widget);
    EXPECT_EQ(host.selection, Range(1, 0)) << "a widget not in the text changes nothing";
}
