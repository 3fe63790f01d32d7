/*
 * Holds what concrete exporters share: collecting path extensions, the rules for writing a single
 * file, the atomic write and progress reports. A subclass can answer destinationCategories() with
 * singleFileDestinations(), then call checkWritesSingleFile() before it writes.
 */
#include "ImportExport/Exporter.h"

#include <QFileDevice>
#include "ImportExport/ExportError.h"
#include "Platform/FileSystem/AtomicFileWrite.h"

namespace ondrix {

Exporter::~Exporter() = default;

QList<PathExtension> Exporter::pathExtensions(ExportSource::Category supportedWhenExportingFrom) const {
    QList<PathExtension> extensions;
    // A destination without an extension is skipped, so the result can be shorter than the list of
    // destinations and must not be matched to it by index.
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

// States the same rule as singleFileDestinations, so the two have to change together.
bool Exporter::writesSingleFile(ExportSource::Category source, ExportDestination::Category destination) {
    return source != ExportSource::Category::documents && destination == ExportDestination::Category::file;
}

void Exporter::checkWritesSingleFile(const ExportSource &source, const ExportDestination &destination) {
    if (!writesSingleFile(source.category(), destination.category()))
        throw ExportError::unsupportedConfiguration(source.category(), destination.category());
}

void Exporter::writeFile(const QByteArray &data, const QUrl &url, const QString &domain) {
    QString reason;
    if (!platform::writeFileAtomically(url.toLocalFile(), data, &reason))
        throw orvex::Error(domain, int(QFileDevice::WriteError), reason);
}

void Exporter::reportProgress(float fraction) const {
    // Calling an empty std::function would throw, and a handler is optional.
    if (m_progressHandler)
        m_progressHandler(fraction);
}

} // namespace ondrix
