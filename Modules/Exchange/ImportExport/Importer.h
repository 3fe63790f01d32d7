#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include "ImportExport/PathExtension.h"
#include "LibraryManager/Services/UIDatabase/ImportProduct.h"
#include "LibraryManager/Services/UIDatabase/ImportSource.h"

namespace ondrix {

/// Reads outside material into import products. A caller asks what an
/// importer supports, then imports; the products go into the library through
/// the UI database. Imports run to completion on the calling thread.
class ONDRIX_EXCHANGE_EXPORT Importer {
public:
    using ProgressHandler = std::function<void(float)>;

    virtual ~Importer();
    Importer(const Importer &) = delete;
    Importer &operator=(const Importer &) = delete;

    [[nodiscard]] const ProgressHandler &progressHandler() const { return m_progressHandler; }
    void setProgressHandler(ProgressHandler handler) { m_progressHandler = std::move(handler); }

    [[nodiscard]] virtual QList<ImportDestination::Category> destinationCategories(ImportSource::Category supportedFor) const = 0;
    /// True exactly when `destinationCategories` lists something for it.
    [[nodiscard]] virtual bool canImport(ImportSource::Category category) const;
    [[nodiscard]] virtual QList<PathExtension> pathExtensions(ImportSource::Category whenImportingFrom,
                                                              ImportDestination::Category to) const = 0;
    /// Over every destination category of the source category, in order; duplicates stay.
    [[nodiscard]] virtual QList<PathExtension> pathExtensions(ImportSource::Category supportedWhenImportingFrom) const;
    /// Over every source category in declaration order; duplicates stay.
    [[nodiscard]] virtual QList<PathExtension> allPathExtensions() const;

    /// Throws ImportError, or the error of the file or parser it calls.
    virtual QList<ImportProduct> import(const ImportSource &source, const ImportDestination &destination,
                                        const std::optional<QVariantMap> &options = std::nullopt) = 0;

    using BatchHandler = std::function<void(QList<ImportProduct> &&)>;
    /// Imports as `import` does, but hands the products on in batches of
    /// about `batchSize` as they are read and keeps none of them afterwards,
    /// so an import holds one batch at a time however large its files are.
    /// A batch's products share a staging folder no other batch uses, so
    /// each batch can be added and its folder emptied before the next. On
    /// an error the batches handed on before it stay handed on. An importer
    /// that cannot read in parts hands everything on as one batch.
    virtual void importInBatches(const ImportSource &source, const ImportDestination &destination,
                                 const std::optional<QVariantMap> &options, qsizetype batchSize,
                                 const BatchHandler &handOn);

protected:
    Importer() = default;
    /// Calls the progress handler, read afresh, when there is one.
    void reportProgress(float fraction) const;

private:
    ProgressHandler m_progressHandler;
};

} // namespace ondrix
