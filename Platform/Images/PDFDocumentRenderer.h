#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <memory>
#include <optional>
#include "Platform/Images/Image.h"

namespace platform {

/// Opens PDF documents and draws their first page for `hasFirstPDFPage` and
/// `firstPDFPageImage`. The renderer brings poppler, so it lives in a module
/// of its own (OndrixPDFRendering) that is loaded the first time a renderer is
/// asked for: a program that never shows a PDF page never loads poppler.
/// Where the module is missing, documents have no page, as one that does not
/// open.
class ONDRIX_PLATFORM_EXPORT PDFDocumentRenderer {
public:
    PDFDocumentRenderer() = default;
    PDFDocumentRenderer(const PDFDocumentRenderer &) = delete;
    PDFDocumentRenderer &operator=(const PDFDocumentRenderer &) = delete;
    virtual ~PDFDocumentRenderer();

    /// What `hasFirstPDFPage` answers.
    [[nodiscard]] virtual bool hasFirstPage(const QString &path) const = 0;
    /// What `firstPDFPageImage` answers.
    [[nodiscard]] virtual std::optional<Image> firstPageImage(const QString &path) const = 0;

    /// The installed renderer, the module's unless another was installed;
    /// null when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const PDFDocumentRenderer> installed();
    /// Installs a renderer (null removes it) and returns the one it replaces,
    /// the module's if none was installed before.
    static std::shared_ptr<const PDFDocumentRenderer> install(std::shared_ptr<const PDFDocumentRenderer> renderer);
};

} // namespace platform
