// A shared PDF's card is in the note as soon as Insert is clicked, showing
// the file's icon while the first page renders on a worker; the page
// replaces the icon once rendered, with no key pressed.
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <future>
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "TextTransformation/Attachments/PDFPageRenderer.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

/// A page that is mostly a red block, easy to tell from any icon.
QString writeRedPDF(const QString &path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(300, 400), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 300, 400), QColor(220, 0, 0));
    painter.end();
    return path;
}

qsizetype redPixels(const QImage &image) {
    qsizetype count = 0;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = pixels.pixelColor(x, y);
            if (colour.red() > 180 && colour.green() < 60 && colour.blue() < 60)
                ++count;
        }
    return count;
}

} // namespace

TEST(ShareWindowPDFCard, TheCardShowsAtOnceAndItsPageWhenRendered) {
    ShareHarness harness;
    const QString pdf = writeRedPDF(harness.m_folder.filePath(QStringLiteral("Quarterly report.pdf")));
    // The render worker waits until the test has looked at the placeholder.
    const platform::DispatchQueuePtr renders = platform::DispatchQueue::create(QStringLiteral("held PDF renders"));
    std::promise<void> gate;
    renders->async([opened = gate.get_future().share()] { opened.wait(); });
    PDFPageRenderer::shared().removeAllPictures();
    PDFPageRenderer::shared().setRenderQueue(renders);
    struct Restore {
        std::promise<void> &gate;
        bool released = false;
        void release() {
            if (!std::exchange(released, true))
                gate.set_value();
        }
        ~Restore() {
            release();
            PDFPageRenderer::shared().waitUntilIdle();
            PDFPageRenderer::shared().setRenderQueue(nullptr);
            PDFPageRenderer::shared().removeAllPictures();
        }
    } restore{gate};

    OnScreen screen(harness, {itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(pdf))})});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    ASSERT_TRUE(screen.showSeededNote());
    window.moveInsertionPointToEndOfBody();
    const quint64 rendersBefore = PDFPageRenderer::shared().generation();
    clickCentre(window.insertButton());
    // The file is copied into the store in the background first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.controller().hasInsertedContent(); }, patience));
    EXPECT_EQ(window.bodyView()->string().count(QChar(0xFFFC)), 1) << "the card is in the note";

    // Drawn at once: the card with the file's icon, no page yet.
    QApplication::processEvents();
    const QImage placeholder = window.grab().toImage();
    EXPECT_TRUE(placeholder.save(screenshotPath(QStringLiteral("share-window-pdf-placeholder.png"))));
    EXPECT_EQ(PDFPageRenderer::shared().generation(), rendersBefore) << "Insert did not wait for the page";
    EXPECT_EQ(redPixels(placeholder), 0);

    restore.release();
    // The page arrives by itself: nothing but the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return redPixels(window.grab().toImage()) > 1000; }, patience));
    const QImage rendered = window.grab().toImage();
    EXPECT_TRUE(rendered.save(screenshotPath(QStringLiteral("share-window-pdf-rendered.png"))));
    EXPECT_GT(PDFPageRenderer::shared().generation(), rendersBefore);
}
