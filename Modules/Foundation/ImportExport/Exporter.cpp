#include "ImportExport/Exporter.h"

#include <QSaveFile>
#include "ImportExport/ExportError.h"

namespace ondrix {

Exporter::~Exporter() = default;

QList<PathExtension> Exporter::pathExtensions(ExportSource::Category supportedWhenExportingFrom) const {
    QList<PathExtension> extensions;
    for (const ExportDestination::Category destination : destinationCategories(supportedWhenExportingFrom))
        if (const std::optional<PathExtension> extension = pathExtension(supportedWhenExportingFrom, destination))
            extensions.append(*extension);
    return extensions;
}

QList<ExportDestination::Category> Exporter::singleFileDestinations(ExportSource::Category source) {
    if (source != ExportSource::Category::documents)
        return {ExportDestination::Category::file};
    return {};
}

bool Exporter::writesSingleFile(ExportSource::Category source, ExportDestination::Category destination) {
    return source != ExportSource::Category::documents && destination == ExportDestination::Category::file;
}

void Exporter::checkWritesSingleFile(const ExportSource &source, const ExportDestination &destination) {
    if (!writesSingleFile(source.category(), destination.category()))
        throw ExportError::unsupportedConfiguration(source.category(), destination.category());
}

void Exporter::writeFile(const QByteArray &data, const QUrl &url, const QString &domain) {
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw orvex::Error(domain, int(file.error()), file.errorString());
}

void Exporter::reportProgress(float fraction) const {
    if (m_progressHandler)
        m_progressHandler(fraction);
}

} // namespace ondrix
