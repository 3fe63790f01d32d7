#include "Platform/Images/PDFDocumentRenderer.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

struct InstalledPDFDocumentRenderer {
    std::mutex mutex;
    std::shared_ptr<const PDFDocumentRenderer> renderer;
};

/// Never destroyed: a worker thread may still render while the process ends.
InstalledPDFDocumentRenderer &installedPDFDocumentRenderer() {
    static auto *slot = new InstalledPDFDocumentRenderer;
    return *slot;
}

} // namespace

PDFDocumentRenderer::~PDFDocumentRenderer() = default;

std::shared_ptr<const PDFDocumentRenderer> PDFDocumentRenderer::installed() {
    InstalledPDFDocumentRenderer &slot = installedPDFDocumentRenderer();
    const std::lock_guard lock(slot.mutex);
    return slot.renderer;
}

std::shared_ptr<const PDFDocumentRenderer> PDFDocumentRenderer::install(std::shared_ptr<const PDFDocumentRenderer> renderer) {
    InstalledPDFDocumentRenderer &slot = installedPDFDocumentRenderer();
    const std::lock_guard lock(slot.mutex);
    return std::exchange(slot.renderer, std::move(renderer));
}

} // namespace platform
