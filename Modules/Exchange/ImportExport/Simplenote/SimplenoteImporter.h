#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Importer.h"
#include "OrvexFoundation/Archives/ZipArchiveLimits.h"

namespace ondrix {

/// Imports the plain-text export of a note service: one note per ".txt"
/// file, given alone or as a ZIP archive of such files. Each file is read as
/// Markdown (a leading level-1 heading becomes the title; "---" lines split
/// it into several notes) and becomes a new project, or, imported into an
/// existing project, its notes.
class ONDRIX_EXCHANGE_EXPORT SimplenoteImporter : public Importer {
public:
    /// The key of a product's `info` that holds the URL of the file it came from.
    static const QString associatedURLInfoKey;

    SimplenoteImporter();
    ~SimplenoteImporter() override;

    /// How far an archive's entries may inflate.
    void setLimits(const orvex::ZipArchiveLimits &limits) { m_limits = limits; }

    [[nodiscard]] QList<ImportDestination::Category> destinationCategories(ImportSource::Category supportedFor) const override;
    [[nodiscard]] QList<PathExtension> pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const override;
    using Importer::pathExtensions;

    /// Reports 0 first and 1 last, also when it throws: ImportError for an
    /// unsupported configuration or extension, SectionConversionError
    /// (`stringGenerationFailed`) for a file that is not UTF-8 (inside an
    /// archive this ends the whole import), and the file's or archive's
    /// reading error.
    QList<ImportProduct> import(const ImportSource &source, const ImportDestination &destination,
                                const std::optional<QVariantMap> &options = std::nullopt) override;

private:
    [[nodiscard]] static Document projectOfText(const QByteArray &bytes);

    orvex::ZipArchiveLimits m_limits;
};

} // namespace ondrix
