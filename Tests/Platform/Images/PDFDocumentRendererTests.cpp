#include "Platform/Images/PDFDocumentRenderer.h"

#include <gtest/gtest.h>
#include <utility>
#include "Platform/Images/PlatformImage.h"

namespace {

/// Has a first page for every path and draws it in a colour of its own.
class PDFDocumentRendererTestsStandIn final : public platform::PDFDocumentRenderer {
public:
    [[nodiscard]] bool hasFirstPage(const QString &) const override { return true; }
    [[nodiscard]] std::optional<platform::Image> firstPageImage(const QString &) const override {
        return platform::Image::filled(4, 6, 0x654321);
    }
};

/// Installs a renderer for one test and puts the one it replaced back.
class PDFDocumentRendererTestsInstallation {
public:
    explicit PDFDocumentRendererTestsInstallation(std::shared_ptr<const platform::PDFDocumentRenderer> renderer)
        : m_replaced(platform::PDFDocumentRenderer::install(std::move(renderer))) {}
    PDFDocumentRendererTestsInstallation(const PDFDocumentRendererTestsInstallation &) = delete;
    PDFDocumentRendererTestsInstallation &operator=(const PDFDocumentRendererTestsInstallation &) = delete;
    ~PDFDocumentRendererTestsInstallation() { platform::PDFDocumentRenderer::install(m_replaced); }

private:
    std::shared_ptr<const platform::PDFDocumentRenderer> m_replaced;
};

} // namespace

// This executable does not link the rendering module: asking for the renderer
// finds and loads it from the build tree.
TEST(PDFDocumentRendererTests, TheRenderingModuleIsLoadedWhenTheRendererIsAskedFor) {
    EXPECT_NE(platform::PDFDocumentRenderer::installed(), nullptr);
}

// The first page comes from the installed renderer; without one no document
// has a page, as when it does not open.
TEST(PDFDocumentRendererTests, FirstPagesComeFromTheInstalledRenderer) {
    const QString path = QStringLiteral("/nowhere/document.pdf");
    {
        const PDFDocumentRendererTestsInstallation installed(std::make_shared<PDFDocumentRendererTestsStandIn>());
        EXPECT_TRUE(platform::hasFirstPDFPage(path));
        const std::optional<platform::Image> page = platform::firstPDFPageImage(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->height(), 6);
        EXPECT_EQ(page->pixel(0, 0) & 0xFFFFFF, 0x654321u);
    }
    const PDFDocumentRendererTestsInstallation none(nullptr);
    EXPECT_FALSE(platform::hasFirstPDFPage(path));
    EXPECT_FALSE(platform::firstPDFPageImage(path));
}
