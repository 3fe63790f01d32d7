// The mirror service's view of the IO manager's formats: one project written
// as one file, one file read back. Registered with the mirror service when
// the library is loaded, so the library manager need not include this layer.

#include <QFileInfo>
#include "ImportExport/ExportSource.h"
#include "ImportExport/Exporter.h"
#include "ImportExport/IOManager.h"
#include "ImportExport/Importer.h"
#include "ImportExport/OndrixFileImporter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/MirrorService/MirrorFormat.h"
#include "LibraryManager/Services/UIDatabase/ImportProduct.h"
#include "LibraryManager/Services/UIDatabase/RepositedDocument.h"

namespace ondrix {

namespace {

// Adapts one family's exporter and importer to the mirror service. Either may be null, which makes
// a format that only reads or only writes, so a caller asks canExport() or canImport() before
// exportDocument() or importFile().
class IOManagerMirrorFormat final : public MirrorFormat {
public:
    IOManagerMirrorFormat(std::shared_ptr<IOManager> ioManager, Exporter *exporter, Importer *importer)
        : m_ioManager(std::move(ioManager)), m_exporter(exporter), m_importer(importer) {}

    // An exporter that has no extension for writing one project to one file counts as unable to
    // export, since the mirror could not name the file.
    [[nodiscard]] bool canExport() const override { return m_exporter && !pathExtension().isEmpty(); }
    [[nodiscard]] bool canImport() const override { return m_importer && !importDestinations().isEmpty(); }

    [[nodiscard]] QString pathExtension() const override {
        if (!m_exporter)
            return {};
        const std::optional<PathExtension> extension =
            m_exporter->pathExtension(ExportSource::Category::document, ExportDestination::Category::file);
        return extension ? extension->rawValue() : QString();
    }

    // The suffix keeps its case here so that a case-sensitive candidate is compared exactly, while
    // the others ignore case: "Plan.MD" matches a case-insensitive "md". A name without a suffix
    // is turned down before any candidate is looked at.
    [[nodiscard]] bool acceptsFileName(const QString &name) const override {
        if (!m_importer)
            return false;
        const QString extension = QFileInfo(name).suffix();
        if (extension.isEmpty())
            return false;
        // One match under any destination the importer supports for files is enough.
        for (const ImportDestination::Category destination : importDestinations())
            for (const PathExtension &candidate : m_importer->pathExtensions(ImportSource::Category::file, destination))
                if (candidate.caseSensitive() ? candidate.rawValue() == extension
                                              : candidate.rawValue().compare(extension, Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    }

    // Uses the exporter unchecked, so canExport() must hold. The blob repository travels with the
    // document so that the exporter can reach the attachments' data.
    void exportDocument(const Document &document, const std::shared_ptr<BlobRepository> &blobRepository, const QUrl &to,
                        const std::optional<QVariantMap> &options) override {
        m_exporter->exportSource(ExportSource::document(RepositedDocument{document, blobRepository}),
                                 ExportDestination::file(to), options);
    }

    // Needs canImport() to hold. The products may be projects or notes; they are sorted into two
    // lists, each in the order the importer returned them.
    Imported importFile(const QUrl &url, const std::optional<QVariantMap> &options) override {
        // Projects are preferred: an importer that offers both documents and sections is asked for
        // documents, and one that offers just sections is asked for notes.
        const bool readsProjects = importDestinations().contains(ImportDestination::Category::documents);
        const ImportDestination destination =
            readsProjects ? ImportDestination::documents(std::nullopt) : ImportDestination::sections(QString());
        // The own format is read back with the identifiers it was written
        // with, so an edited file lands in the project it came from. The
        // shared importer keeps its own setting: another import may be
        // running with it.
        QList<ImportProduct> products;
        if (const auto *own = dynamic_cast<const OndrixFileImporter *>(m_importer)) {
            OndrixFileImporter keepingIdentifiers;
            // The separate importer starts with its own settings, so the limits of the shared one
            // are copied to hold for mirrored files too.
            keepingIdentifiers.setLimits(own->limits());
            keepingIdentifiers.setShouldReidentifyImportedValues(false);
            products = keepingIdentifiers.import(ImportSource::file(url), destination, options);
        } else {
            products = m_importer->import(ImportSource::file(url), destination, options);
        }
        Imported imported;
        for (const ImportProduct &product : products) {
            // Content that is not a project is taken to be a note; std::get would throw on any
            // other kind.
            if (const auto *project = std::get_if<ImportProduct::DocumentContent>(&product.content))
                imported.documents.append(project->document);
            else
                imported.sections.append(std::get<ImportProduct::SectionContent>(product.content).section);
            // A product without a staging repository leaves the one already found in place. Among
            // several the last is kept, which loses nothing as long as the products of one import
            // share theirs.
            if (product.stagingBlobRepository)
                imported.stagingBlobRepository = product.stagingBlobRepository;
        }
        return imported;
    }

private:
    // An empty list stands for a missing importer, so canImport() and importFile() can ask without
    // a check of their own.
    [[nodiscard]] QList<ImportDestination::Category> importDestinations() const {
        return m_importer ? m_importer->destinationCategories(ImportSource::Category::file)
                          : QList<ImportDestination::Category>();
    }

    // Keeps the components, and so the exporter and importer, alive.
    std::shared_ptr<IOManager> m_ioManager;
    Exporter *m_exporter;
    Importer *m_importer;
};

// The initializer installs the provider during static initialization; the value itself is not
// read. The provider looks the manager up at each call, so it always works with the library it is
// given.
[[maybe_unused]] const bool ioManagerMirrorFormatInstalled = [] {
    setMirrorFormatProvider([](LibraryManager &libraryManager, IOComponentType type) -> std::shared_ptr<MirrorFormat> {
        const std::shared_ptr<IOManager> ioManager = libraryManager.ioManager();
        if (!ioManager)
            return nullptr;
        Exporter *exporter = ioManager->exporter(type);
        Importer *importer = ioManager->importer(type);
        // One side is enough for a format. With neither there is nothing to mirror, and the caller
        // gets null as it does when the library has no IO manager.
        if (!exporter && !importer)
            return nullptr;
        return std::make_shared<IOManagerMirrorFormat>(ioManager, exporter, importer);
    });
    return true;
}();

} // namespace

} // namespace ondrix
