/*
 * Turns the folders of a notes application into document products. An import checks the source and
 * destination categories, opens the application through the replaceable source factory, then
 * fetches the folders by position and converts each note body to a section with one shared
 * converter. Sections gather into projects, and the products are built only after the last folder
 * has been read, so an exception along the way leaves the caller with nothing partial.
 */
#include "ImportExport/AppleNotes/AppleNotesImporter.h"
#include "ImportExport/AppleNotes/AppleNotesSectionConverter.h"
#include "ImportExport/AppleNotes/AppleNotesSource.h"
#include "ImportExport/ImportError.h"
#include "Models/Document.h"

namespace ondrix {

const QString AppleNotesImporter::bundleIdentifier = QStringLiteral("com.apple.notes");

AppleNotesImporter::AppleNotesImporter() : m_sourceFactory(&makeDefaultAppleNotesSource) {}

AppleNotesImporter::~AppleNotesImporter() = default;

QList<ImportDestination::Category> AppleNotesImporter::destinationCategories(ImportSource::Category supportedFor) const {
    if (supportedFor == ImportSource::Category::application)
        return {ImportDestination::Category::documents};
    return {};
}

QList<PathExtension> AppleNotesImporter::pathExtensions(ImportSource::Category, ImportDestination::Category) const {
    return {};
}

QList<ImportProduct> AppleNotesImporter::import(const ImportSource &source, const ImportDestination &destination,
                                                const std::optional<QVariantMap> &) {
    reportProgress(0.0f);
    if (source.category() != ImportSource::Category::application ||
        destination.category() != ImportDestination::Category::documents)
        throw ImportError::unsupportedConfiguration(source.category(), destination.category());
    const std::unique_ptr<AppleNotesSource> application = m_sourceFactory(source.bundleIdentifier());
    if (!application)
        throw ImportError::applicationUnavailable(source.bundleIdentifier());
    // The count is taken once. A folder that has disappeared by its turn in the loop comes back as
    // none and ends the import with dataConversionFailure.
    const qsizetype folderCount = application->folderCount();
    AppleNotesSectionConverter converter;
    QList<Document> projects;
    for (qsizetype index = 0; index < folderCount; ++index) {
        // Each folder gets an equal share of the progress, however many notes it holds: with 4
        // folders, index 1 has base 0.25 and span 0.25.
        const float base = float(index) / float(folderCount);
        const float span = float(index + 1) / float(folderCount) - base;
        const std::optional<AppleNotesSource::Folder> folder = application->folder(index);
        if (!folder)
            throw ImportError(ImportError::Case::dataConversionFailure);
        const qsizetype noteCount = folder->notes.size();
        const bool numbered = noteCount > notesPerProject;
        int batchNumber = 1;
        // An empty folder skips this loop, so it yields no project and the division by noteCount
        // below never sees zero. A folder of 45 notes gives the batches 0 to 20, 20 to 40 and 40
        // to 45, numbered 1 to 3; one of exactly 20 keeps its plain name.
        for (qsizetype batchStart = 0; batchStart < noteCount; batchStart += notesPerProject) {
            const qsizetype batchEnd = qMin(batchStart + notesPerProject, noteCount);
            Document project;
            project.setTitle(numbered ? folder->name + QStringLiteral(" %1").arg(batchNumber) : folder->name);
            for (qsizetype position = batchStart; position < batchEnd; ++position) {
                const AppleNotesSource::Note &note = folder->notes.at(position);
                Section section = converter.convert(note.body);
                section.setTitle(note.name);
                section.setType(SectionType::regular);
                project.add(section);
            }
            projects.append(project);
            ++batchNumber;
            // With base and span 0.25, the first 20 of 45 notes bring the progress to about 0.36.
            reportProgress(base + span * float(batchEnd) / float(noteCount));
        }
        // Completes the share of an empty folder too, which reported nothing in the loop above.
        reportProgress(float(index + 1) / float(folderCount));
    }
    QList<ImportProduct> products;
    products.reserve(projects.size());
    for (const Document &project : projects)
        products.append(ImportProduct{ImportProduct::DocumentContent{project, std::nullopt}, nullptr, {source}, std::nullopt});
    reportProgress(1.0f);
    return products;
}

} // namespace ondrix
