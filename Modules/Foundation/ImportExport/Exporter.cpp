#include "ImportExport/Exporter.h"

namespace ondrix {

Exporter::~Exporter() = default;

QList<PathExtension> Exporter::pathExtensions(ExportSource::Category supportedWhenExportingFrom) const {
    QList<PathExtension> extensions;
    for (const ExportDestination::Category destination : destinationCategories(supportedWhenExportingFrom))
        if (const std::optional<PathExtension> extension = pathExtension(supportedWhenExportingFrom, destination))
            extensions.append(*extension);
    return extensions;
}

void Exporter::reportProgress(float fraction) const {
    if (m_progressHandler)
        m_progressHandler(fraction);
}

} // namespace ondrix
