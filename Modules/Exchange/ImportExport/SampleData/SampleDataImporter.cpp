/*
 * Adds the bundled sample documents that the library lacks, under a category of their own. The
 * templates named in m_sampleDocumentFilenames are loaded once to learn their identifiers, and
 * those found neither in the database nor among the cloud identifiers count as missing.
 * importMissingSampleDocuments makes a document from each missing template, writes it with its
 * category relationship and then copies its attachments into the store. templateNamesByIdentifier
 * fills both the identifier map and the ordered identifier list, so it must have run before that
 * list is read. Errors during the import are logged and not passed to the caller.
 */
#include "ImportExport/SampleData/SampleDataImporter.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSet>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Core/Error.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

namespace {

// The string table the sample templates take their texts from.
const orvex::LocalizationTable &welcomeSamplesTable() {
    static const orvex::LocalizationTable table(QStringLiteral("WelcomeSamples"));
    return table;
}

// Reads the named JSON resource of the main bundle; a resource that is not there is reported as
// sampleDataFileNotFound with its name.
Template sampleDataTemplate(const QString &named) {
    const std::optional<QByteArray> data = platform::Bundle::main().data(named, QStringLiteral("json"));
    if (!data)
        throw SampleDataImporter::Error(SampleDataImporter::Error::Case::sampleDataFileNotFound, named);
    return Template::withJSON(*data, welcomeSamplesTable(), platform::Bundle::main());
}

// Prefers the description of a platform::Error; the what() text of other exceptions is read as
// UTF-8.
QString sampleErrorDescription(const std::exception &error) {
    if (const auto *described = dynamic_cast<const platform::Error *>(&error))
        return described->description();
    return QString::fromUtf8(error.what());
}

void saveSamples(UIDatabase &database) {
    SaveContext context;
    // weak_from_this gives a usable pointer only for an object owned by a shared_ptr, as the
    // importer's database is.
    context.setSource(database.weak_from_this());
    database.save(context);
}

/// Copies a bundle resource into a store. A compiled-in bundle's resources
/// are no files the store can copy, so their bytes go through a temporary
/// file first.
void importSampleBlob(StoreManager &storeManager, const QString &storeIdentifier, const QString &resourcePath,
                      const QString &blobFilename) {
    // A leading ":" marks a path in Qt's resource system, which is not a file on disk.
    if (!resourcePath.startsWith(QLatin1Char(':'))) {
        storeManager.importBlob(storeIdentifier, QUrl::fromLocalFile(resourcePath), blobFilename);
        return;
    }
    // The folder and the copy in it are removed when this function returns, so the copy exists for
    // the whole importBlob call below.
    QTemporaryDir folder;
    QFile resource(resourcePath);
    const QString copy = folder.filePath(blobFilename);
    // Validity is checked first, so no copy is tried when the temporary folder could not be made.
    if (!folder.isValid() || !resource.copy(copy))
        throw platform::Error(QStringLiteral("SampleDataImporter"), 0,
                              QStringLiteral("The sample attachment ") + resourcePath +
                                  QStringLiteral(" could not be copied out of the bundle"));
    storeManager.importBlob(storeIdentifier, QUrl::fromLocalFile(copy), blobFilename);
}

} // namespace

const QString SampleDataImporter::sampleCategoryIdentifier = QStringLiteral("Samples");

SampleDataImporter::Error::~Error() = default;
QString SampleDataImporter::Error::domain() const { return QStringLiteral("SampleDataImporter.Error"); }
// The code is the enumerator's own value, so renumbering the cases changes the codes callers see.
int SampleDataImporter::Error::code() const { return int(m_case); }
QString SampleDataImporter::Error::description() const {
    return m_case == Case::sampleDataFileNotFound ? QStringLiteral("sampleDataFileNotFound(filename: ") + m_filename + u')'
                                                  : QStringLiteral("failedToCreateDocument");
}

SampleDataImporter::SampleDataImporter(std::shared_ptr<UIDatabase> uiDatabase) : m_uiDatabase(std::move(uiDatabase)) {}

SampleDataImporter::~SampleDataImporter() = default;

// Loads each template on the first call and keeps the result. The map is sorted by identifier, as
// QMap does, while m_sampleDocumentIdentifiers keeps the order of the file names; the import
// relies on that second order.
const QMap<QString, QString> &SampleDataImporter::templateNamesByIdentifier() {
    if (m_templateNamesByIdentifier)
        return *m_templateNamesByIdentifier;
    QMap<QString, QString> names;
    for (const QString &filename : m_sampleDocumentFilenames) {
        try {
            const Template loaded = sampleDataTemplate(filename);
            names.insert(loaded.identifier(), filename);
            m_sampleDocumentIdentifiers.append(loaded.identifier());
        } catch (const std::exception &error) {
            // A file that cannot be loaded is logged and left out, and the others still load. As
            // the map is kept, the file is not tried again on later calls.
            orvex::Log().error([&] { return QStringLiteral("Could not load sample data file: ") + sampleErrorDescription(error); });
        }
    }
    m_templateNamesByIdentifier = names;
    return *m_templateNamesByIdentifier;
}

// The call fills the list if this is the first use; its map is not needed here.
const QStringList &SampleDataImporter::sampleDocumentIdentifiers() {
    (void)templateNamesByIdentifier();
    return m_sampleDocumentIdentifiers;
}

bool SampleDataImporter::someSampleDocumentsNeedImporting() { return !missingSampleDocumentIdentifiers().isEmpty(); }

QStringList SampleDataImporter::missingSampleDocumentIdentifiers() {
    QStringList missing;
    for (const QString &identifier : templateNamesByIdentifier().keys()) {
        QHash<QString, Document> found;
        try {
            // A failed lookup leaves found empty, so the sample is treated like one the database
            // does not hold.
            m_uiDatabase->performAndWaitThrowingError(
                [&] { found = documents(*m_uiDatabase, QStringList{identifier}, DocumentParts::document); });
        } catch (const std::exception &) {
        }
        if (found.contains(identifier))
            continue;
        // A sample known to be in the cloud is not missing even if the database lacks it. Without
        // a set of cloud identifiers the database alone decides.
        if (m_cloudDocumentIdentifiers && m_cloudDocumentIdentifiers->contains(identifier))
            continue;
        missing.append(identifier);
    }
    return missing;
}

// The document takes over the template's identifier, which is how missingSampleDocumentIdentifiers
// finds it in the database once it is imported.
Document SampleDataImporter::loadTemplate(const QString &named) {
    const Template loaded = sampleDataTemplate(named);
    std::optional<Document> project = loaded.makeDocument(loaded.identifier(), DocumentParts::all);
    if (!project)
        throw Error(Error::Case::failedToCreateDocument);
    return *project;
}

void SampleDataImporter::importMissingSampleDocuments() {
    // Must come before the loop below, since this call fills m_sampleDocumentIdentifiers.
    const QStringList missing = missingSampleDocumentIdentifiers();
    QStringList toImport;
    // The missing identifiers come sorted by the map; going through the list instead restores the
    // order of the file names, which decides the priorities.
    for (const QString &identifier : m_sampleDocumentIdentifiers)
        if (missing.contains(identifier))
            toImport.append(identifier);
    // Leaves before the category is written, so nothing is touched when no sample is missing.
    if (toImport.isEmpty())
        return;
    try {
        Category category(sampleCategoryIdentifier,
                          foundationBundle().localizedString(QStringLiteral("welcome.sampleCategoryName")));
        category.setColor(QStringLiteral("#43bfbb"));
        m_uiDatabase->performAndWaitThrowingError([&] { update(*m_uiDatabase, category); });
        // Counted before the loop, as each import lowers the number of missing samples. With five
        // file names and two samples missing the base is 3, and the two get priorities 4 and 5,
        // after the samples already there.
        const qsizetype base = m_sampleDocumentFilenames.size() - missingSampleDocumentIdentifiers().size();
        for (qsizetype index = 0; index < toImport.size(); ++index) {
            const auto name = templateNamesByIdentifier().constFind(toImport.at(index));
            if (name == templateNamesByIdentifier().constEnd())
                continue;
            const Document project = loadTemplate(*name);
            importSample(project, category, float(base + index + 1));
        }
        saveSamples(*m_uiDatabase);
        // Reached only if no import threw. A failure ends the loop and skips this flag, but
        // samples imported before it stay, since importSample saves each one, and a later call
        // takes up only the rest.
        m_samplesWereImported = true;
    } catch (const std::exception &error) {
        orvex::Log().error([&] { return QStringLiteral("Failed to import sample templates: ") + sampleErrorDescription(error); });
    }
}

// Writes and saves the document and its relationship first and copies the attachments afterwards.
// An exception from either part ends in the handler of importMissingSampleDocuments.
void SampleDataImporter::importSample(const Document &project, const Category &category, float priority) {
    UIDatabase &database = *m_uiDatabase;
    database.performAndWaitThrowingError([&] {
        database.libraryManager().performSuppressingUndoRegistration([&] {
            insertDocument(database, project, project.propertyDictionaryExcludingChildren(), project.sections());
            removeCategory(database, project);
            update(database, CategoryRelationship(category, project, priority));
            saveSamples(database);
        });
    });
    const std::shared_ptr<StoreManager> storeManager = database.storeManager();
    for (const Section &section : project.sections()) {
        // Starts empty for each section: an attachment used by two paragraphs of one section is
        // copied once, one used in two sections once for each.
        QSet<QString> seen;
        for (const Paragraph &paragraph : section.paragraphs())
            for (const Attachment &attachment : paragraph.attachments()) {
                if (seen.contains(attachment.identifier()))
                    continue;
                seen.insert(attachment.identifier());
                const std::optional<QString> original = attachment.originalFilename();
                if (!original)
                    continue;
                // The resource is found by the attachment's name and the last extension of its
                // original file name, so "photo.final.png" looks for a "png".
                const std::optional<QString> path =
                    platform::Bundle::main().path(attachment.name(), QFileInfo(*original).suffix());
                // An attachment without a bundled resource is passed over without an error, and
                // without a store manager none is copied; the document itself stays imported.
                if (!path || !storeManager)
                    continue;
                importSampleBlob(*storeManager, project.identifier(), *path, attachment.blobFilename());
            }
    }
    saveSamples(database);
}

} // namespace ondrix
