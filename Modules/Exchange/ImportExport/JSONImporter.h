#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Importer.h"

namespace ondrix {

/// Reads a JSON project file back as one project. Attachment records come
/// back; their files are not in the file.
class ONDRIX_EXCHANGE_EXPORT JSONImporter : public Importer {
public:
    JSONImporter() = default;

    /// When set (the default), the imported project and everything in it get
    /// fresh identifiers, so an older copy of a project that still lives in
    /// the library arrives beside it instead of overwriting its newer notes.
    /// Cleared, the identifiers written in the file are kept.
    [[nodiscard]] bool shouldReidentifyImportedValues() const { return m_shouldReidentifyImportedValues; }
    void setShouldReidentifyImportedValues(bool value) { m_shouldReidentifyImportedValues = value; }

    [[nodiscard]] QList<ImportDestination::Category> destinationCategories(ImportSource::Category supportedFor) const override;
    [[nodiscard]] QList<PathExtension> pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const override;
    using Importer::pathExtensions;

    /// Reports 0.0 first and 1.0 last, also when it throws.
    QList<ImportProduct> import(const ImportSource &source, const ImportDestination &destination,
                                const std::optional<QVariantMap> &options = std::nullopt) override;

private:
    bool m_shouldReidentifyImportedValues = true;
};

} // namespace ondrix
