#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "StyleKit/Graphics/RecordingContext.h"
#include "StyleKit/StyleKit.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

namespace {

// Arguments each method is exercised with: the defaults, all-zero numbers,
// NaN numbers and large numbers, and empty and long texts.
std::vector<MessageArguments> sweeps(const StyleKit::MethodInfo &method) {
    std::vector<MessageArguments> result{glyphtest::defaultArguments(method)};
    if (method.parameterKinds.isEmpty())
        return result;
    for (const double value : {0.0, std::nan(""), 0.5, 31.0, -1.0, 1e6}) {
        MessageArguments arguments = glyphtest::defaultArguments(method);
        for (qsizetype i = 0; i < method.parameterKinds.size(); ++i)
            if (method.parameterKinds[i] == QLatin1Char('f'))
                arguments[static_cast<size_t>(i)] = value;
        result.push_back(arguments);
    }
    for (const QString &text : {QString(), QStringLiteral("Wednesday, 31 September and more")}) {
        MessageArguments arguments = glyphtest::defaultArguments(method);
        for (qsizetype i = 0; i < method.parameterKinds.size(); ++i)
            if (method.parameterKinds[i] == QLatin1Char('s'))
                arguments[static_cast<size_t>(i)] = text;
        result.push_back(arguments);
    }
    return result;
}

} // namespace

// After a drawing returns, the transform, alpha, blend mode and clip are
// those before it, and every save and layer is closed.
TEST(GlyphInvariantTests, EveryDrawingLeavesTheStateAsItFoundIt) {
    for (const auto &method : StyleKit::methods()) {
        for (const auto &arguments : sweeps(method)) {
            RecordingContext context;
            context.translate(3, 5);
            context.setAlpha(0.75);
            const GraphicsStateSnapshot before = context.snapshot();
            {
                CurrentGraphicsContext current(context);
                ASSERT_TRUE(StyleKit::perform(method.messageName, arguments)) << method.name.toStdString();
            }
            EXPECT_EQ(context.snapshot(), before) << method.name.toStdString();
            EXPECT_EQ(context.unmatchedCalls(), 0) << method.name.toStdString();
            int depth = 0, deepest = 0;
            for (const auto &command : context.commands()) {
                deepest = std::max(deepest, command.state.saveDepth);
                if (command.name == QLatin1String("save")) ++depth;
                if (command.name == QLatin1String("restore")) --depth;
            }
            EXPECT_EQ(depth, 0) << method.name.toStdString();
        }
    }
}

// Knock-outs and holes clear only the glyph's own paint: drawn over magenta
// every pixel is exactly the transparent rendering composited over magenta.
TEST(GlyphInvariantTests, DrawingOverABackgroundOnlyAddsTheGlyph) {
    const QColor magenta(255, 0, 255);
    for (const auto &method : StyleKit::methods()) {
        if (!method.isDrawn)
            continue;
        const MessageArguments arguments = glyphtest::defaultArguments(method);
        const QImage alone = glyphtest::renderMethod(method, arguments, 2).convertToFormat(QImage::Format_ARGB32);
        const QImage over = glyphtest::renderMethod(method, arguments, 2, magenta);
        int worst = 0;
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                const QRgb a = alone.pixel(x, y);
                const double alpha = qAlpha(a) / 255.0;
                const int expected[3] = {static_cast<int>(qRed(a) * alpha + 255 * (1 - alpha) + 0.5),
                                         static_cast<int>(qGreen(a) * alpha + 0.5),
                                         static_cast<int>(qBlue(a) * alpha + 255 * (1 - alpha) + 0.5)};
                const QRgb o = over.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(o) - expected[0]), std::abs(qGreen(o) - expected[1]),
                                  std::abs(qBlue(o) - expected[2])});
            }
        }
        EXPECT_LE(worst, 4) << method.name.toStdString();
    }
}

// The shape does not depend on the scale of the context. Text is laid out by
// the font system, whose rasteriser places large glyphs a little differently
// at one pixel per point, so text glyphs get a looser bound.
TEST(GlyphInvariantTests, TwiceTheScaleGivesTheSameShape) {
    for (const auto &method : StyleKit::methods()) {
        if (!method.isDrawn)
            continue;
        const MessageArguments arguments = glyphtest::defaultArguments(method);
        RecordingContext recorder;
        {
            CurrentGraphicsContext current(recorder);
            StyleKit::perform(method.messageName, arguments);
        }
        const bool drawsText = std::any_of(recorder.commands().begin(), recorder.commands().end(),
                                           [](const auto &command) { return command.name == QLatin1String("text"); });
        const QImage one = glyphtest::renderMethod(method, arguments, 1);
        const QImage twice = glyphtest::renderMethod(method, arguments, 2)
                                 .scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double total = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x)
                total += std::abs(qAlpha(one.pixel(x, y)) - qAlpha(twice.pixel(x, y)));
        EXPECT_LT(total / (one.width() * one.height()), drawsText ? 12.0 : 8.0) << method.name.toStdString();
        EXPECT_EQ(glyphtest::renderMethod(method, arguments, 1), one) << method.name.toStdString();
    }
}
