// Own archive and JSON exchange of a generated library of 2,000 notes (one in
// five with an attachment), beside a plain libzip write of the same data file
// and blob files with the same compression as the baseline.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>
#include "ImportExport/JSONExporter.h"
#include "ImportExport/JSONImporter.h"
#include "ImportExport/OndrixFileExporter.h"
#include "ImportExport/OndrixFileImporter.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"
#include "Platform/Values/AttributedString.h"

using namespace ondrix;

namespace {

// Finds blobs by file name in one folder: "BLOB-5" becomes "BLOB-5.bin" there, and an identifier
// without such a file gives nullopt.
class FolderRepository : public BlobRepository {
public:
    explicit FolderRepository(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QUrl> fileURL(const QString &identifier) override {
        const QString path = QDir(m_folder).filePath(identifier + QStringLiteral(".bin"));
        return QFile::exists(path) ? std::optional(QUrl::fromLocalFile(path)) : std::nullopt;
    }
    // Takes in nothing, whatever the URL. The blob files come from GeneratedLibrary, which writes
    // them straight into the folder.
    std::optional<QString> addBlob(const QUrl &) override { return std::nullopt; }

private:
    QString m_folder;
};

// Holds the same blobs in two forms: the exporters get the project with its repository, while the
// zip baseline walks blobPaths. Both must describe the same files, or the two sides would no
// longer do comparable work. The whole is 16,000 paragraphs and 400 blobs of 64 KiB, which makes
// 25 MiB of blob data.
struct GeneratedLibrary {
    QTemporaryDir folder;
    Document project;
    std::shared_ptr<FolderRepository> repository;
    QStringList blobPaths;

    GeneratedLibrary() {
        const QString blobs = folder.filePath(QStringLiteral("blobs"));
        QDir().mkpath(blobs);
        repository = std::make_shared<FolderRepository>(blobs);
        // The fixed seed gives the same bytes in every run, so results from different runs can be
        // compared.
        QRandomGenerator random(42);
        QList<Section> notes;
        for (int index = 0; index < 2000; ++index) {
            Section note;
            note.setTitle(QStringLiteral("Note %1").arg(index));
            QList<Paragraph> paragraphs;
            for (int line = 0; line < 8; ++line) {
                Paragraph paragraph;
                paragraph.setContentText(platform::AttributedString(
                    QStringLiteral("Line %1 of note %2 with #tag%3 and some ordinary words to fill it").arg(line).arg(index).arg(line % 5)));
                paragraphs.append(paragraph);
            }
            // Notes 0, 5, 10 and so on up to 1995 get an attachment, 400 in all.
            if (index % 5 == 0) {
                const QString blob = QStringLiteral("BLOB-%1").arg(index);
                QByteArray bytes(64 * 1024, Qt::Uninitialized);
                // Random bytes barely compress, so the archives stay about as large as the blobs
                // they hold. The bound 256 is exclusive, which gives values from 0 to 255.
                for (char &byte : bytes)
                    byte = char(random.bounded(256));
                const QString path = QDir(blobs).filePath(blob + QStringLiteral(".bin"));
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
                blobPaths.append(path);
                // The attachment carries the identifier without a suffix, while the file on disk
                // ends in ".bin". FolderRepository::fileURL() adds the same suffix, so the two
                // places must change together.
                paragraphs[0].setAttachments({Attachment(QStringLiteral("ATT-%1").arg(index), blob, std::nullopt, std::nullopt)});
            }
            note.setParagraphs(paragraphs);
            notes.append(note);
        }
        project.setSections(notes);
    }
};

// Whichever benchmark runs first generates the library, before its timing loop, and the others
// reuse it until the process ends. They also write their output into its folder, so each benchmark
// uses a file name of its own.
GeneratedLibrary &library() {
    static GeneratedLibrary *generated = new GeneratedLibrary;
    return *generated;
}

// Linux gives ru_maxrss in KiB, so 204,800 is reported as 200 MiB. It is the highest value of the
// whole process so far and never falls: a benchmark that runs later shows at least the peak of
// those before it, the generated library included. To see the peak of one benchmark, run it alone
// with a filter.
void reportPeakMemory(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_OwnArchiveExport(benchmark::State &state) {
    GeneratedLibrary &generated = library();
    const QString path = generated.folder.filePath(QStringLiteral("export.ondrix"));
    for (auto _ : state)
        OndrixFileExporter().exportSource(ExportSource::document({generated.project, generated.repository}),
                                          ExportDestination::file(QUrl::fromLocalFile(path)));
    reportPeakMemory(state);
}

// Does by hand what an archive needs at the least: turn the project into JSON, add the blobs and
// the data file, and let libzip compress them.
void BM_PlainZipWriteBaseline(benchmark::State &state) {
    GeneratedLibrary &generated = library();
    const QString path = generated.folder.filePath(QStringLiteral("plain.zip"));
    for (auto _ : state) {
        // The same data file the exporter writes, made inside the loop as it is there.
        QVariantMap data{{QStringLiteral("document"), generated.project.propertyDictionary()}};
        const QByteArray json = orvex::jsonData(data, true).value();
        int error = 0;
        // ZIP_TRUNCATE starts each pass with an empty archive. Without it the second pass would
        // open the result of the first and find its entry names already taken.
        zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_dir_add(archive, "Archive/", ZIP_FL_ENC_UTF_8);
        zip_dir_add(archive, "Archive/Attachments/", ZIP_FL_ENC_UTF_8);
        for (const QString &blob : generated.blobPaths) {
            const QByteArray name = QStringLiteral("Archive/Attachments/%1").arg(QFileInfo(blob).fileName()).toUtf8();
            // The range 0, -1 means the whole file from its start. Nothing is read yet: libzip
            // keeps the source and opens the file when the archive is closed.
            const zip_int64_t index =
                zip_file_add(archive, name.constData(), zip_source_file(archive, QFile::encodeName(blob).constData(), 0, -1), 0);
            // Level 0 stands for libzip's default deflate level, not for storing without
            // compression.
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        }
        // The source keeps only a pointer to the bytes, and the last argument 0 leaves their
        // ownership here. json must therefore stay alive and unchanged until zip_close() has
        // returned.
        const zip_int64_t index =
            zip_file_add(archive, "Archive/Data.json", zip_source_buffer(archive, json.constData(), zip_uint64_t(json.size()), 0), 0);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        // Reading, compressing and writing all happen in this call, so it has to stay inside the
        // timed loop.
        zip_close(archive);
    }
    reportPeakMemory(state);
}

// The archive to read is exported once before the loop, so that time is not counted. Its memory
// still is, since the reported peak covers the whole process.
void BM_OwnArchiveImport(benchmark::State &state) {
    GeneratedLibrary &generated = library();
    const QString path = generated.folder.filePath(QStringLiteral("import.ondrix"));
    OndrixFileExporter().exportSource(ExportSource::document({generated.project, generated.repository}),
                                      ExportDestination::file(QUrl::fromLocalFile(path)));
    for (auto _ : state) {
        // The products live for one pass only, so releasing them is part of the measured time.
        const QList<ImportProduct> products =
            OndrixFileImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::documents(std::nullopt));
        benchmark::DoNotOptimize(products);
    }
    reportPeakMemory(state);
}

void BM_JSONExport(benchmark::State &state) {
    GeneratedLibrary &generated = library();
    const QString path = generated.folder.filePath(QStringLiteral("export.json"));
    for (auto _ : state)
        JSONExporter().exportSource(ExportSource::document({generated.project, generated.repository}),
                                    ExportDestination::file(QUrl::fromLocalFile(path)));
    reportPeakMemory(state);
}

// Reads a file of its own, written before the loop, and so does not depend on BM_JSONExport having
// run first.
void BM_JSONImport(benchmark::State &state) {
    GeneratedLibrary &generated = library();
    const QString path = generated.folder.filePath(QStringLiteral("import.json"));
    JSONExporter().exportSource(ExportSource::document({generated.project, generated.repository}),
                                ExportDestination::file(QUrl::fromLocalFile(path)));
    for (auto _ : state) {
        const QList<ImportProduct> products =
            JSONImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::documents(std::nullopt));
        benchmark::DoNotOptimize(products);
    }
    reportPeakMemory(state);
}

} // namespace

// Benchmarks run in the order they are registered here. The baseline comes first, so its peak
// memory holds nothing from the exporters and importers. The fixed count of three passes also
// spares the trial calls that would otherwise repeat the export at the start of each import
// benchmark.
BENCHMARK(BM_PlainZipWriteBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OwnArchiveExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OwnArchiveImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JSONExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JSONImport)->Unit(benchmark::kMillisecond)->Iterations(3);
