#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "LibraryManager/IOComponentType.h"
#include "Models/Document.h"
#include "Models/Section.h"

namespace ondrix {

class BlobRepository;
class LibraryManager;
class StagingBlobRepository;

/// The format of a mirror as the mirror service uses it: the exporter and
/// importer of one format family, reduced to writing one project into one
/// file and reading one file back. The import and export layer supplies it
/// (see `setMirrorFormatProvider`), which keeps the library manager below
/// that layer.
class ONDRIX_LIBRARY_EXPORT MirrorFormat {
public:
    /// What one file gave.
    struct Imported {
        /// Whole projects, with the identifiers the file carries.
        QList<Document> documents;
        /// Notes, for a format that reads notes only (no project, no
        /// identifiers of their own).
        QList<Section> sections;
        /// The attachment files read, waiting for a store; none without.
        std::shared_ptr<StagingBlobRepository> stagingBlobRepository;
    };

    virtual ~MirrorFormat();

    [[nodiscard]] virtual bool canExport() const = 0;
    [[nodiscard]] virtual bool canImport() const = 0;
    /// The extension of the file one project is written to, without the dot.
    [[nodiscard]] virtual QString pathExtension() const = 0;
    /// Whether the importer takes a file of this name.
    [[nodiscard]] virtual bool acceptsFileName(const QString &name) const = 0;

    /// Writes the project into the file at `to`. Throws what the exporter throws.
    virtual void exportDocument(const Document &document, const std::shared_ptr<BlobRepository> &blobRepository,
                                const QUrl &to, const std::optional<QVariantMap> &options) = 0;
    /// Reads the file. Throws what the importer throws (a file that is not
    /// UTF-8 or not of the format included).
    virtual Imported importFile(const QUrl &url, const std::optional<QVariantMap> &options) = 0;

protected:
    MirrorFormat() = default;
};

using MirrorFormatProvider = std::function<std::shared_ptr<MirrorFormat>(LibraryManager &, IOComponentType)>;

/// Installs the process's provider (the import and export layer does so when
/// it is loaded).
ONDRIX_LIBRARY_EXPORT void setMirrorFormatProvider(MirrorFormatProvider provider);
/// The format of the family in the library, or null when the library has no
/// component for it or no provider is installed.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::shared_ptr<MirrorFormat> mirrorFormat(LibraryManager &libraryManager, IOComponentType type);

} // namespace ondrix
