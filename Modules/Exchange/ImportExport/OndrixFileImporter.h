#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Importer.h"
#include "OrvexFoundation/Archives/ZipArchiveLimits.h"

namespace ondrix {

/// Reads the own archive into import products: the notes for an existing
/// project, or one project for a category. Attachment files go into one
/// staging repository that all products of the import share.
class ONDRIX_EXCHANGE_EXPORT OndrixFileImporter : public Importer {
public:
    /// The key of a product's `info` that lists the attachment entries that
    /// were skipped (unsafe names, unreadable), when there were any.
    static const QString skippedEntriesInfoKey;

    OndrixFileImporter() = default;

    /// When set (the default), every imported project and note gets fresh
    /// identifiers; cleared, the identifiers written in the archive are kept.
    [[nodiscard]] bool shouldReidentifyImportedValues() const { return m_shouldReidentifyImportedValues; }
    void setShouldReidentifyImportedValues(bool value) { m_shouldReidentifyImportedValues = value; }

    /// How far the archive's entries may inflate.
    [[nodiscard]] const orvex::ZipArchiveLimits &limits() const { return m_limits; }
    void setLimits(const orvex::ZipArchiveLimits &limits) { m_limits = limits; }

    [[nodiscard]] QList<ImportDestination::Category> destinationCategories(ImportSource::Category supportedFor) const override;
    [[nodiscard]] QList<PathExtension> pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const override;
    using Importer::pathExtensions;

    /// Reports 0.0 at the start and 1.0 before returning. On failure the
    /// staging folder is removed and nothing of the import remains.
    QList<ImportProduct> import(const ImportSource &source, const ImportDestination &destination,
                                const std::optional<QVariantMap> &options = std::nullopt) override;

private:
    bool m_shouldReidentifyImportedValues = true;
    orvex::ZipArchiveLimits m_limits;
};

} // namespace ondrix
