#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <memory>
#include <optional>
#include "Platform/Images/Image.h"

namespace platform {

/// Opens PDF documents and draws their first page for `hasFirstPDFPage` and
/// `firstPDFPageImage`. The renderer brings poppler, so it lives in a library
/// of its own that installs it when it is loaded: a program linking that
/// library shows PDF documents as their first page, any other finds no page
/// in them, as in a document that does not open.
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

    /// The installed renderer; null when none is. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const PDFDocumentRenderer> installed();
    /// Installs a renderer (null removes it) and returns the one it replaces.
    static std::shared_ptr<const PDFDocumentRenderer> install(std::shared_ptr<const PDFDocumentRenderer> renderer);
};

} // namespace platform
