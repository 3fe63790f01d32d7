#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>
#include <future>
#include <gtest/gtest.h>
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Images/QtImage.h"
#include "Support/TestSupport.h"
#include "TextTransformation/Attachments/AttachmentVisualContent.h"
#include "TextTransformation/Attachments/PDFPageRenderer.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

using namespace ondrix;
using Availability = PDFPageRenderer::Availability;

namespace {

QString writePDF(const testsupport::ScratchFolder &folder, const QString &name) {
    const QString path = folder.filePath(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(300, 400), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRectF(20, 20, 200, 300), Qt::red);
    painter.end();
    return path;
}

/// The shared renderer as a window uses it, its worker held until the test
/// lets it go; back to rendering on the spot afterwards.
class HeldBackgroundRenderer {
public:
    HeldBackgroundRenderer() {
        m_queue->async([opened = m_gate.get_future().share()] { opened.wait(); });
        renderer().removeAllPictures();
        renderer().setRenderQueue(m_queue);
        renderer().setRendersInBackground(true);
        renderer().didRender.subscribe(this, [this](const QString &path) { announced.append(path); });
    }
    ~HeldBackgroundRenderer() {
        release();
        renderer().waitUntilIdle();
        platform::DispatchQueue::main()->runUntilIdle();
        renderer().didRender.unsubscribe(this);
        renderer().setRendersInBackground(false);
        renderer().setRenderQueue(nullptr);
        renderer().removeAllPictures();
    }
    static PDFPageRenderer &renderer() { return PDFPageRenderer::shared(); }
    void release() {
        if (!m_released)
            m_gate.set_value();
        m_released = true;
    }
    /// Runs the main queue until `count` renders were announced.
    bool waitForAnnouncements(qsizetype count) {
        return platform::DispatchQueue::main()->runUntil([&] { return announced.size() >= count; },
                                                         std::chrono::milliseconds(20000));
    }

    QStringList announced;

private:
    platform::DispatchQueuePtr m_queue = platform::DispatchQueue::create(QStringLiteral("held PDF renders"));
    std::promise<void> m_gate;
    bool m_released = false;
};

} // namespace

// A window must not wait seconds for a PDF's first page: asked in the
// background, the renderer answers at once and renders on a worker; once
// done it says so on the main queue, and the page is the very picture a
// render on the spot gives.
TEST(PDFPageRendererTests, ABackgroundRenderAnswersAtOnceThenGivesTheSamePage) {
    const testsupport::ScratchFolder folder;
    const QString path = writePDF(folder, QStringLiteral("page.pdf"));
    const std::optional<platform::Image> onTheSpot = PDFPageRenderer::shared().picture(path, std::nullopt, 140.0).picture;
    ASSERT_TRUE(onTheSpot) << "rendered on the asking thread by default";

    HeldBackgroundRenderer held;
    PDFPageRenderer &renderer = HeldBackgroundRenderer::renderer();
    const quint64 before = renderer.generation();
    const PDFPageRenderer::Answer first = renderer.picture(path, std::nullopt, 140.0);
    EXPECT_EQ(first.availability, Availability::rendering);
    EXPECT_FALSE(first.picture);
    EXPECT_EQ(renderer.picture(path, std::nullopt, 140.0).availability, Availability::rendering)
        << "asked again while it renders";
    EXPECT_EQ(renderer.generation(), before);

    held.release();
    ASSERT_TRUE(held.waitForAnnouncements(1));
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(held.announced, QStringList{path}) << "one render, announced once";
    EXPECT_EQ(renderer.generation(), before + 1);
    const PDFPageRenderer::Answer done = renderer.picture(path, std::nullopt, 140.0);
    ASSERT_EQ(done.availability, Availability::ready);
    EXPECT_EQ(done.picture->qImage(), onTheSpot->qImage()) << "the same page, pixel for pixel";
    EXPECT_EQ(renderer.picture(path, std::nullopt, 70.0).availability, Availability::rendering)
        << "another size is another picture";
}

// What a card shows follows the render: the file's icon while the page
// renders (and for a document that renders nothing), the page once it is there.
TEST(PDFPageRendererTests, ACardShowsTheFileIconUntilThePageIsRendered) {
    const testsupport::ScratchFolder folder;
    const QString path = writePDF(folder, QStringLiteral("Report.pdf"));
    QFile broken(folder.filePath(QStringLiteral("Broken.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("%PDF-1.4 and then nothing a reader understands");
    broken.close();

    HeldBackgroundRenderer held;
    const auto card = [](const QString &file) {
        return std::make_shared<const AttachmentDisplayInfo>(QStringLiteral("title"), QUrl::fromLocalFile(file),
                                                             Attachment::DisplayStyle::thumbnailWithDetails,
                                                             Attachment::DisplaySize::large, false, false);
    };
    const AttachmentVisualContent waiting = AttachmentVisualContent::forDisplayInfo(card(path));
    EXPECT_FALSE(waiting.isImage());
    EXPECT_EQ(waiting.fileExtension(), QStringLiteral("pdf"));
    EXPECT_FALSE(AttachmentVisualContent::forDisplayInfo(card(broken.fileName())).isImage());

    held.release();
    ASSERT_TRUE(held.waitForAnnouncements(2));
    const AttachmentVisualContent rendered = AttachmentVisualContent::forDisplayInfo(card(path));
    ASSERT_TRUE(rendered.isImage());
    EXPECT_EQ(rendered.provider()->imageForDisplay()->height(), 140);
    const AttachmentVisualContent unreadable = AttachmentVisualContent::forDisplayInfo(card(broken.fileName()));
    EXPECT_FALSE(unreadable.isImage());
    EXPECT_EQ(unreadable.fileExtension(), QStringLiteral("pdf"));
}
