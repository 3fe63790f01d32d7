#pragma once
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
class Exporter {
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

private:
    ProgressHandler m_progressHandler;
};

} // namespace ondrix
