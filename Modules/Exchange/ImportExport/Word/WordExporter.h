#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/RichText/RichTextExporter.h"

namespace ondrix {

/// Writes what the rich-text exporter writes as one Word (".doc") file.
class ONDRIX_EXCHANGE_EXPORT WordExporter : public RichTextExporter {
public:
    explicit WordExporter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet);
    ~WordExporter() override;

    /// "doc" for files, whatever the attachment presentation.
    [[nodiscard]] std::optional<PathExtension> pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const override;

protected:
    [[nodiscard]] RichTextSectionConverter &converter() override;
};

} // namespace ondrix
