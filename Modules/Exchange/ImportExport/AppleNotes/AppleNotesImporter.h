#pragma once
#include "OndrixExchangeExport.h"
#include <functional>
#include <memory>
#include "ImportExport/Importer.h"

namespace ondrix {

class AppleNotesSource;

/// Imports the folders of the notes application as projects: each group of
/// up to 20 notes of a folder becomes one project named after the folder
/// (numbered when the folder holds more than 20 notes).
class ONDRIX_EXCHANGE_EXPORT AppleNotesImporter : public Importer {
public:
    /// Opens the application with a bundle identifier; throws ImportError
    /// (`applicationUnavailable`) when it cannot.
    using SourceFactory = std::function<std::unique_ptr<AppleNotesSource>(const QString &bundleIdentifier)>;

    /// "com.apple.notes": what callers build the application source with.
    static const QString bundleIdentifier;
    static constexpr qsizetype notesPerProject = 20;

    AppleNotesImporter();
    ~AppleNotesImporter() override;

    void setSourceFactory(SourceFactory factory) { m_sourceFactory = std::move(factory); }

    [[nodiscard]] QList<ImportDestination::Category> destinationCategories(ImportSource::Category supportedFor) const override;
    [[nodiscard]] QList<PathExtension> pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const override;
    using Importer::pathExtensions;

    /// Reports 0, the progress of each folder within its share, then 1. Any
    /// error ends the whole import without products or a final 1.
    QList<ImportProduct> import(const ImportSource &source, const ImportDestination &destination,
                                const std::optional<QVariantMap> &options = std::nullopt) override;

private:
    SourceFactory m_sourceFactory;
};

} // namespace ondrix
