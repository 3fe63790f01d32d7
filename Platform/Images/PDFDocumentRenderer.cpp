#include "Platform/Images/PDFDocumentRenderer.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

namespace {

/// Never destroyed: a worker thread may still render while the process ends.
OptionalModuleInstallation<PDFDocumentRenderer> &installedPDFDocumentRenderer() {
    static auto *installation =
        new OptionalModuleInstallation<PDFDocumentRenderer>("OndrixPDFRendering", "ondrixMakePDFDocumentRenderer");
    return *installation;
}

} // namespace

PDFDocumentRenderer::~PDFDocumentRenderer() = default;

std::shared_ptr<const PDFDocumentRenderer> PDFDocumentRenderer::installed() {
    return installedPDFDocumentRenderer().installed();
}

std::shared_ptr<const PDFDocumentRenderer> PDFDocumentRenderer::install(std::shared_ptr<const PDFDocumentRenderer> renderer) {
    return installedPDFDocumentRenderer().install(std::move(renderer));
}

} // namespace platform
