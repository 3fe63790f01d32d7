#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include "ImportExport/ExportSource.h"
#include "ImportExport/PathExtension.h"

namespace ondrix {

class ExportContext;

/// Writes notes or projects to a file or folder. Exports run to completion
/// on the calling thread.
class ONDRIX_EXCHANGE_EXPORT Exporter {
public:
    using ProgressHandler = std::function<void(float)>;

    virtual ~Exporter();
    Exporter(const Exporter &) = delete;
    Exporter &operator=(const Exporter &) = delete;

    [[nodiscard]] const ProgressHandler &progressHandler() const { return m_progressHandler; }
    void setProgressHandler(ProgressHandler handler) { m_progressHandler = std::move(handler); }

    [[nodiscard]] virtual QList<ExportDestination::Category> destinationCategories(ExportSource::Category supportedFor) const = 0;
    [[nodiscard]] virtual std::optional<PathExtension> pathExtension(ExportSource::Category whenExportingFrom,
                                                                     ExportDestination::Category to) const = 0;
    /// Over every destination category of the source category, in order.
    [[nodiscard]] virtual QList<PathExtension> pathExtensions(ExportSource::Category supportedWhenExportingFrom) const;

    /// Throws ExportError, or the error of the file, archive or converter it calls.
    virtual QList<ExportProduct> exportSource(const ExportSource &source, const ExportDestination &destination,
                                              const std::optional<QVariantMap> &options = std::nullopt,
                                              const ExportContext *context = nullptr) = 0;

protected:
    Exporter() = default;
    void reportProgress(float fraction) const;

    // The frame of the exporters that write one file for a note, several
    // notes or one project, and nothing for several projects.

    /// A file for every source but `documents`.
    [[nodiscard]] static QList<ExportDestination::Category> singleFileDestinations(ExportSource::Category source);
    [[nodiscard]] static bool writesSingleFile(ExportSource::Category source, ExportDestination::Category destination);
    /// Throws `ExportError::unsupportedConfiguration` with both categories
    /// for any other pairing.
    static void checkWritesSingleFile(const ExportSource &source, const ExportDestination &destination);
    /// Replaces the file at the URL atomically: a failed write leaves what
    /// was there and throws orvex::Error under `domain`.
    static void writeFile(const QByteArray &data, const QUrl &url, const QString &domain);

private:
    ProgressHandler m_progressHandler;
};

} // namespace ondrix
