/*
 * Implements PDFDocumentRenderer with poppler. Both methods open the document afresh through
 * openPDF, so no state is kept between calls. Drawing takes the page size in points, asks
 * pdfPageImageSize for the target size, renders at the matching resolution and paints the result
 * onto an opaque white image.
 */
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <cmath>
#include <memory>
#include <poppler/qt6/poppler-qt6.h>
#include "Platform/Images/PDFDocumentRenderer.h"
#include "Platform/Images/PlatformImage.h"
#include "Platform/Images/QtImage.h"

namespace platform {

namespace {

std::unique_ptr<Poppler::Document> openPDF(const QString &path) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A document that still needs a password counts as one that does not open.
    if (!document || document->isLocked() || document->numPages() < 1)
        return nullptr;
    return document;
}

/// PDF documents through poppler.
class PopplerDocumentRenderer final : public PDFDocumentRenderer {
public:
    [[nodiscard]] bool hasFirstPage(const QString &path) const override {
        const std::unique_ptr<Poppler::Document> document = openPDF(path);
        return document && document->page(0) != nullptr;
    }

    [[nodiscard]] std::optional<Image> firstPageImage(const QString &path) const override {
        const std::unique_ptr<Poppler::Document> document = openPDF(path);
        if (!document)
            return std::nullopt;
        const std::unique_ptr<Poppler::Page> page = document->page(0);
        if (!page)
            return std::nullopt;
        const QSizeF points = page->pageSizeF();
        // Written as a negated test so that a NaN size is refused too. The upper bound applies to
        // each side separately.
        if (!(points.width() > 0 && points.height() > 0) || points.width() > 20000 || points.height() > 20000)
            return std::nullopt;
        const auto [width, height] = pdfPageImageSize(points.width(), points.height());
        // At 72 dots per inch one point is one pixel. A 612 × 792 page has a target width of about
        // 772.7, which gives about 90.9. One value serves both axes because the target keeps the
        // page's proportions.
        const double resolution = 72.0 * width / points.width();
        // Render hints belong to the document and must be set before the page is rendered.
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        const QImage rendered = page->renderToImage(resolution, resolution);
        if (rendered.isNull())
            return std::nullopt;
        // Whole pixels are needed here, so 772.7 × 1000 becomes 773 × 1000.
        QImage image(int(std::lround(width)), int(std::lround(height)), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawImage(QRectF(0, 0, width, height), rendered);
        // The painter must finish before the image it draws on is handed out.
        painter.end();
        return Image(image);
    }
};

} // namespace

} // namespace platform

/// What the platform calls when it loads this module, the first time a PDF
/// document's page is asked for.
extern "C" Q_DECL_EXPORT platform::PDFDocumentRenderer *ondrixMakePDFDocumentRenderer() {
    // Handed over as a bare pointer; nothing here frees it. The C linkage keeps the function's
    // name plain, so it can be found by name.
    return new platform::PopplerDocumentRenderer;
}
