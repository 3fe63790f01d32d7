#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Exporter.h"

namespace ondrix {

/// Writes one project, one note or a list of notes as one pretty-printed
/// JSON project. Attachment records are written, their files are not.
class ONDRIX_EXCHANGE_EXPORT JSONExporter : public Exporter {
public:
    JSONExporter() = default;

    [[nodiscard]] QList<ExportDestination::Category> destinationCategories(ExportSource::Category supportedFor) const override;
    [[nodiscard]] std::optional<PathExtension> pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const override;
    /// Replaces an existing file only once the new one is complete.
    QList<ExportProduct> exportSource(const ExportSource &source, const ExportDestination &destination,
                                      const std::optional<QVariantMap> &options = std::nullopt,
                                      const ExportContext *context = nullptr) override;
};

} // namespace ondrix
