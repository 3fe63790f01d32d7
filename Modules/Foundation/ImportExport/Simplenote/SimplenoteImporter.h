#pragma once
#include <functional>
#include "ImportExport/Importer.h"
#include "OrvexFoundation/Archives/ZipArchiveLimits.h"

namespace ondrix {

/// Imports the plain-text export of a note service: one note per ".txt"
/// file, given alone or as a ZIP archive of such files. Each file becomes a
/// new project, or, imported into an existing project, its notes.
class SimplenoteImporter : public Importer {
public:
    /// The notes of one file's text. The importer reads each file with it;
    /// the Markdown reader takes this place once it is in the library.
    using TextConverter = std::function<QList<Section>(const QString &text)>;

    /// The key of a product's `info` that holds the URL of the file it came from.
    static const QString associatedURLInfoKey;

    SimplenoteImporter();
    ~SimplenoteImporter() override;

    void setTextConverter(TextConverter converter) { m_textConverter = std::move(converter); }
    /// Until the Markdown reader is wired in: one note, each line of the
    /// text a body paragraph.
    [[nodiscard]] static QList<Section> plainTextNotes(const QString &text);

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
    [[nodiscard]] Document projectOfText(const QByteArray &bytes) const;

    TextConverter m_textConverter;
    orvex::ZipArchiveLimits m_limits;
};

} // namespace ondrix
