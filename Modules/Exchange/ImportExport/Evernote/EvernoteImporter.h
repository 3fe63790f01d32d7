#pragma once
#include "OndrixExchangeExport.h"
#include <QStringList>
#include "ImportExport/Importer.h"

namespace ondrix {

/// Imports note-service exports (".enex") as notes of an existing project:
/// one product per note, all sharing the import's staging repository.
class ONDRIX_EXCHANGE_EXPORT EvernoteImporter : public Importer {
public:
    /// The key of a product's `info` that names the notes of its file that
    /// were skipped, when there were any.
    static const QString skippedNotesInfoKey;

    EvernoteImporter() = default;

    [[nodiscard]] QList<ImportDestination::Category> destinationCategories(ImportSource::Category supportedFor) const override;
    [[nodiscard]] QList<PathExtension> pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const override;
    using Importer::pathExtensions;

    /// Reports 0, then for several files 1/n after each, then 1. Throws
    /// ImportError for an unsupported configuration, an unreadable file
    /// (`fileNotReadable`) or a file that holds no export (`invalidFormat`).
    QList<ImportProduct> import(const ImportSource &source, const ImportDestination &destination,
                                const std::optional<QVariantMap> &options = std::nullopt) override;
    /// Hands the notes on as they are read, `batchSize` at a time (a file's
    /// last batch may be smaller); the notes of a batch share a staging
    /// folder of their own. The skipped notes of a file are named in the
    /// `info` of the products of its last batch.
    void importInBatches(const ImportSource &source, const ImportDestination &destination,
                         const std::optional<QVariantMap> &options, qsizetype batchSize,
                         const BatchHandler &handOn) override;

    /// The notes the last import skipped, as the log named them.
    [[nodiscard]] const QStringList &skippedNotes() const { return m_skippedNotes; }

private:
    void importFiles(const ImportSource &source, const ImportDestination &destination, qsizetype batchSize,
                     const BatchHandler &handOn);

    QStringList m_skippedNotes;
};

} // namespace ondrix
