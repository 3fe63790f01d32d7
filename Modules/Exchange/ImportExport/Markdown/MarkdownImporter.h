#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Importer.h"

namespace ondrix {

/// Reads Markdown files into notes of an existing project: each file may
/// hold several notes split at "---" lines. Untitled notes are named after
/// their file.
class ONDRIX_EXCHANGE_EXPORT MarkdownImporter : public Importer {
public:
    MarkdownImporter() = default;

    [[nodiscard]] QList<ImportDestination::Category> destinationCategories(ImportSource::Category supportedFor) const override;
    [[nodiscard]] QList<PathExtension> pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const override;
    using Importer::pathExtensions;

    /// Reports 0, then 1 ÷ n after each of n files, then 1. The first file
    /// that fails ends the import: ImportError for a missing or unreadable
    /// file, SectionConversionError (`stringGenerationFailed`) for one that
    /// is not UTF-8.
    QList<ImportProduct> import(const ImportSource &source, const ImportDestination &destination,
                                const std::optional<QVariantMap> &options = std::nullopt) override;
};

} // namespace ondrix
