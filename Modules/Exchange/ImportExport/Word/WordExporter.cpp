/*
 * Specialises the rich-text exporter for Word by changing two things, the file extension and the
 * converter that produces the content.
 */
#include "ImportExport/Word/WordExporter.h"

#include "ImportExport/Word/WordSectionConverter.h"

namespace ondrix {

WordExporter::WordExporter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet)
    : RichTextExporter(std::move(styleSheet)) {}

WordExporter::~WordExporter() = default;

std::optional<PathExtension> WordExporter::pathExtension(ExportSource::Category whenExportingFrom,
                                                         ExportDestination::Category to) const {
    // The base decides which combinations give one file; the others have no extension.
    if (!writesSingleFile(whenExportingFrom, to))
        return std::nullopt;
    return PathExtension::doc;
}

RichTextSectionConverter &WordExporter::converter() {
    // Built on first use from the style sheet and presentation held at that moment, then reused
    // while m_converter is set.
    if (!m_converter)
        m_converter = std::make_unique<WordSectionConverter>(styleSheet(), attachmentPresentation());
    return *m_converter;
}

} // namespace ondrix
