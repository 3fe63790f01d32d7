#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Exporter.h"

namespace ondrix {

/// Writes one note, several notes or one project's notes as one Markdown
/// file. Attachments are not written.
class ONDRIX_EXCHANGE_EXPORT MarkdownExporter : public Exporter {
public:
    MarkdownExporter() = default;

    [[nodiscard]] QList<ExportDestination::Category> destinationCategories(ExportSource::Category supportedFor) const override;
    [[nodiscard]] std::optional<PathExtension> pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const override;
    using Exporter::pathExtensions;

    /// Reports 0, 0.5 and 1. The file is replaced atomically: a failed
    /// write leaves what was there.
    QList<ExportProduct> exportSource(const ExportSource &source, const ExportDestination &destination,
                                      const std::optional<QVariantMap> &options = std::nullopt,
                                      const ExportContext *context = nullptr) override;
};

} // namespace ondrix
