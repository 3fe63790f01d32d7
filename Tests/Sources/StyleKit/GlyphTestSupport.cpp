/*
 * Renders StyleKit draw methods off screen and reads the result back for the glyph tests. A test
 * looks a method up by name, builds its arguments from defaults or text tokens, renders it to an
 * image, then checks single pixels or the box of painted ones. Drawing uses a y-up canvas while
 * image rows run down, so the reading helpers need the same scale and canvas height as the render.
 */
#include "GlyphTestSupport.h"

#include <QPainter>
#include <QRegularExpression>
#include <cmath>

#include "StyleKit/Graphics/PainterContext.h"

using namespace ondrix;

namespace glyphtest {

QImage renderMethod(const StyleKit::MethodInfo &method, const MessageArguments &arguments, double scale,
                    std::optional<QColor> background) {
    const QSizeF canvas = method.canvasSize;
    // Rounded up, so a fractional canvas edge still gets its pixels: a width of 12.5 at scale 1
    // makes 13 columns.
    QImage image(static_cast<int>(std::ceil(canvas.width() * scale)), static_cast<int>(std::ceil(canvas.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it is filled even when no background is given.
    image.fill(background.value_or(QColor(Qt::transparent)));
    QPainter painter(&image);
    PainterContext::prepareCanvas(painter, canvas.height(), scale, false);
    PainterContext context(painter);
    // perform() takes no context argument; the glyph draws into whichever context is current, so
    // this must be in place before the call.
    CurrentGraphicsContext current(context);
    // Drawn as its image draws it: some images move the origin first.
    if (!method.imageOrigin.isNull())
        context.translate(method.imageOrigin.x(), method.imageOrigin.y());
    StyleKit::perform(method.messageName, arguments);
    return image;
}

QColor pixelAt(const QImage &image, double x, double y, double scale, double canvasHeight) {
    const int px = std::clamp(static_cast<int>(std::floor(x * scale)), 0, image.width() - 1);
    // Flips y before scaling. On a canvas 20 high at scale 1, y 2 lands in row 18, and y 0 gives
    // 20, which the clamp brings back to the last row, 19.
    const int py = std::clamp(static_cast<int>(std::floor((canvasHeight - y) * scale)), 0, image.height() - 1);
    // pixel() hands out premultiplied values for premultiplied images.
    return QColor::fromRgba(qUnpremultiply(image.pixel(px, py)));
}

MessageArguments defaultArguments(const StyleKit::MethodInfo &method) {
    MessageArguments arguments;
    for (QChar kind : method.parameterKinds) {
        switch (kind.toLatin1()) {
        case 'f': arguments.emplace_back(1.0); break;
        case 'c': arguments.emplace_back(StyleKit::accentColor()); break;
        case 's': arguments.emplace_back(QStringLiteral("12")); break;
        case 'b': arguments.emplace_back(true); break;
        }
    }
    return arguments;
}

const StyleKit::MethodInfo *methodNamed(const QString &name) {
    for (const auto &method : StyleKit::methods()) {
        if (method.name == name)
            return &method;
    }
    return nullptr;
}

std::optional<MessageArguments> parseArguments(const StyleKit::MethodInfo &method, const QStringList &tokens) {
    // A wrong count fails before parsing, which also keeps the index into parameterKinds in range.
    if (tokens.size() != method.parameterKinds.size())
        return std::nullopt;
    MessageArguments arguments;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens[i];
        switch (method.parameterKinds[i].toLatin1()) {
        case 'f': {
            if (token == QLatin1String("nan")) { arguments.emplace_back(std::nan("")); break; }
            if (token == QLatin1String("inf")) { arguments.emplace_back(INFINITY); break; }
            if (token == QLatin1String("-inf")) { arguments.emplace_back(-INFINITY); break; }
            bool ok = false;
            const double value = token.toDouble(&ok);
            if (!ok) return std::nullopt;
            arguments.emplace_back(value);
            break;
        }
        case 'c': {
            if (token == QLatin1String("clear")) { arguments.emplace_back(Color(0, 0, 0, 0)); break; }
            const Color *color = StyleKit::colorNamed(token);
            if (!color) return std::nullopt;
            arguments.emplace_back(*color);
            break;
        }
        case 's': {
            QString text = token;
            // The length test keeps a lone quote mark as text, since that one character both
            // starts and ends the token.
            if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) && text.size() >= 2)
                text = text.mid(1, text.size() - 2);
            arguments.emplace_back(text);
            break;
        }
        case 'b': arguments.emplace_back(token == QLatin1String("true")); break;
        }
    }
    return arguments;
}

// Scans every pixel for the extreme columns and rows, then turns them into a y-up box whose y is
// its lower edge. At scale 2 on a canvas 20 high, rows 10 to 13 give y = 20 - 14 / 2 = 13 and
// height 2.
QRectF inkBounds(const QImage &image, double scale, double canvasHeight, int threshold) {
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > threshold) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // maxX keeps its starting -1 only when no pixel passed the threshold.
    if (maxX < 0)
        return {};
    return QRectF(minX / scale, canvasHeight - (maxY + 1) / scale, (maxX - minX + 1) / scale, (maxY - minY + 1) / scale);
}

QString sourcePath(const QString &relative) {
    // The environment variable wins over the root compiled in; an empty value counts as unset.
    QString root = qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(ONDRIX_STYLEKIT_SOURCE_ROOT);
    return root + QLatin1Char('/') + relative;
}

} // namespace glyphtest
