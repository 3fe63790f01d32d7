#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Exporter.h"

namespace ondrix {

/// Writes the own archive: a ZIP file holding "Archive/Data.json" (the notes
/// or the project, and the export context when given) and the blob files of
/// their attachments under "Archive/Attachments/".
class ONDRIX_EXCHANGE_EXPORT OndrixFileExporter : public Exporter {
public:
    OndrixFileExporter() = default;

    [[nodiscard]] QList<ExportDestination::Category> destinationCategories(ExportSource::Category supportedFor) const override;
    [[nodiscard]] std::optional<PathExtension> pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const override;
    /// Reports 0.0, 0.1, 0.5 and 1.0. An existing file at the destination is
    /// replaced only once the new archive is complete; a blob file that cannot
    /// be read fails the export before anything is written.
    QList<ExportProduct> exportSource(const ExportSource &source, const ExportDestination &destination,
                                      const std::optional<QVariantMap> &options = std::nullopt,
                                      const ExportContext *context = nullptr) override;
};

} // namespace ondrix
