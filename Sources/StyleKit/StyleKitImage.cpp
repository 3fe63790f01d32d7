/*
 * Turns a glyph's numeric value into its name, size, drawing and cached images. The value is an
 * index into the catalogue's parallel tables, so the enum and those tables must keep the same
 * order. An image request builds a text key, looks in the shared cache, and on a miss creates an
 * image whose handler calls drawScaled. The cache is reached without a lock, so requests belong on
 * the main thread.
 */
#include "StyleKit/StyleKitImage.h"

#include <QHash>
#include <QLocale>

#include "StyleKit/Graphics/GraphicsContext.h"
#include "StyleKit/StyleKitCache.h"
#include "StyleKit/StyleKitCatalogueData.h"

namespace ondrix {

std::optional<StyleKitImage> StyleKitImage::fromRawValue(QStringView rawValue) {
    // Callers resolve names often (every dark theme lookup): one hash, built once.
    static const QHash<QString, std::uint16_t> lookup = [] {
        QHash<QString, std::uint16_t> result;
        const auto &names = styleKitImageTable().names;
        for (size_t i = 0; i < names.size(); ++i)
            result.insert(QString::fromLatin1(names[i]), static_cast<std::uint16_t>(i));
        return result;
    }();
    const auto found = lookup.constFind(rawValue.toString());
    if (found == lookup.constEnd())
        return std::nullopt;
    return StyleKitImage(static_cast<Value>(*found));
}

const std::vector<StyleKitImage> &StyleKitImage::allCases() {
    static const std::vector<StyleKitImage> cases = [] {
        std::vector<StyleKitImage> result;
        const size_t count = styleKitImageTable().names.size();
        for (size_t i = 0; i < count; ++i)
            result.push_back(StyleKitImage(static_cast<Value>(i)));
        return result;
    }();
    return cases;
}

QString StyleKitImage::rawValue() const { return QString::fromLatin1(styleKitImageTable().names[m_value]); }

QSizeF StyleKitImage::canvasSize() const {
    const auto &table = styleKitImageTable();
    return QSizeF(table.widths[m_value], table.heights[m_value]);
}

void StyleKitImage::draw() const { styleKitImageTable().drawers[m_value](); }

QString cacheKeyNumber(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 32 prints as "32" and becomes "32.0", while 0.5, 1e+20, inf and nan stay as printed.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf")) &&
        !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

QString StyleKitImage::cacheKey(QSizeF size, bool isTemplate, ResizingBehavior behavior) const {
    return rawValue() + QLatin1String(" | ") + cacheKeyNumber(size.width()) + QLatin1String(" x ") +
           cacheKeyNumber(size.height()) + QLatin1Char(' ') + (isTemplate ? QLatin1String("| template") : QLatin1String("")) +
           QLatin1String(" | ") + ondrix::rawValue(behavior);
}

ImagePtr StyleKitImage::cachedImage(QSizeF size, bool isTemplate, ResizingBehavior behavior) const {
    const QSizeF canvas = canvasSize();
    // Resolved before the key is made, so a zero size and the canvas size share one entry. Both
    // sides must be zero for this; 0 x 20 is kept as given.
    if (size.width() == 0 && size.height() == 0)
        size = canvas;
    auto &images = StyleKitCache::shared().images;
    const QString key = cacheKey(size, isTemplate, behavior);
    if (!images.isEmpty()) {
        const auto found = images.constFind(key);
        if (found != images.constEnd())
            return *found;
    }
    const StyleKitImage self = *this;
    // The handler captures copies, so it does not depend on this object still existing when it
    // runs.
    ImagePtr image = Image::withSize(size, false, [self, canvas, size, behavior](const QRectF &) {
        return self.drawScaled(canvas, size, behavior);
    });
    image->setTemplate(isTemplate);
    images.insert(key, image);
    return image;
}

ImagePtr StyleKitImage::image(QSizeF size, bool isTemplate, ResizingBehavior behavior) const {
    return cachedImage(size, isTemplate, behavior);
}

// The tinted image is not stored here, but the plain one it starts from does enter the cache.
ImagePtr StyleKitImage::image(QSizeF size, const Color &colored, ResizingBehavior behavior) const {
    return cachedImage(size, false, behavior)->coloredVariant(colored, CompositingOperation::sourceAtop);
}

bool StyleKitImage::drawScaled(QSizeF canvasSize, QSizeF targetSize, ResizingBehavior behavior) const {
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return false;
    context->saveGState();
    if (canvasSize.width() != targetSize.width() || canvasSize.height() != targetSize.height()) {
        // Translating before scaling keeps the offset in target points. A 32 x 32 canvas put into
        // 64 x 48 by aspectFit gives x 8, y 0 and factor 1.5. Outward rounding can make the
        // factors differ: 30 x 20 into 50 x 50 gives 50 x 34, so about 1.667 and 1.7. The canvas
        // sides must be non-zero, as they divide.
        const QRectF r = resizedRect(behavior, QRectF(QPointF(0, 0), canvasSize), QRectF(QPointF(0, 0), targetSize));
        context->translate(r.x(), r.y());
        context->scale(r.width() / canvasSize.width(), r.height() / canvasSize.height());
    }
    draw();
    context->restoreGState();
    return true;
}

} // namespace ondrix
