/*
 * Ties PDFDocumentRenderer to the OndrixPDFRendering module and its ondrixMakePDFDocumentRenderer
 * entry point.
 */
#include "Platform/Images/PDFDocumentRenderer.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

ONDRIX_OPTIONAL_MODULE_INTERFACE(PDFDocumentRenderer, "OndrixPDFRendering", "ondrixMakePDFDocumentRenderer")

} // namespace platform
