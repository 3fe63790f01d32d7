#include <QFontMetricsF>
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/QtTextMeasurer.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"

using namespace ondrix;

TEST(QtTextMeasurer, MeasuresLinesWithTheDrawingFontsWithinTheParagraphLimits) {
    const platform::Font font(QStringLiteral("Avenir Next"), 18);
    const platform::Attributes attributes{{platform::TextAttributeName::font, QVariant::fromValue(font)}};
    const QFontMetricsF metrics(TextDocumentMirror::qFontForAttributes(attributes));
    const QtTextMeasurer measurer;

    const auto one = measurer.size(platform::AttributedString(QStringLiteral("Shopping list"), attributes));
    EXPECT_NEAR(one.height, metrics.lineSpacing(), 0.01);
    EXPECT_NEAR(one.width, std::ceil(metrics.horizontalAdvance(QStringLiteral("Shopping list"))), 0.01);
    const auto two = measurer.size(platform::AttributedString(QStringLiteral("Shopping\nlist"), attributes));
    EXPECT_NEAR(two.height, 2 * metrics.lineSpacing(), 0.01) << "every paragraph is a line of its own";
    EXPECT_LT(two.width, one.width);

    platform::TextParagraphStyle tall;
    tall.minimumLineHeight = 40;
    platform::Attributes withStyle = attributes;
    withStyle.insert(platform::TextAttributeName::paragraphStyle, QVariant::fromValue(tall));
    EXPECT_NEAR(measurer.size(platform::AttributedString(QStringLiteral("x"), withStyle)).height, 40, 0.01)
        << "the paragraph's minimum line height holds";
    EXPECT_GT(measurer.size(platform::AttributedString()).height, 0) << "an empty text is one empty line";
}
