// Own archives from arbitrary bytes: an import either fails with an error or
// gives products whose staged attachment files are plain files directly in
// the staging folder, and nothing is written anywhere else.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "ImportExport/OndrixFileImporter.h"
#include "LibraryManager/Services/UIDatabase/ImportProduct.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "OrvexFoundation/Core/Error.h"

namespace {

void checkStaging(const QList<ondrix::ImportProduct> &products) {
    for (const ondrix::ImportProduct &product : products) {
        if (!product.stagingBlobRepository)
            continue;
        const QDir staging(product.stagingBlobRepository->rootDirectoryURL().toLocalFile());
        if (!staging.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
            std::fprintf(stderr, "an import staged a folder\n");
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir folder;
    const QString input = QDir(folder.path()).filePath(QStringLiteral("in/input.ondrix"));
    QDir().mkpath(QDir(folder.path()).filePath(QStringLiteral("in")));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    ondrix::OndrixFileImporter importer;
    orvex::ZipArchiveLimits limits;
    limits.maximumTotalSize = 64 * 1024 * 1024;   // keep single runs small
    importer.setLimits(limits);
    for (const bool intoProject : {true, false}) {
        importer.setShouldReidentifyImportedValues(intoProject);
        try {
            const auto destination = intoProject ? ondrix::ImportDestination::sections(QStringLiteral("P"))
                                                 : ondrix::ImportDestination::documents(std::nullopt);
            checkStaging(importer.import(ondrix::ImportSource::file(QUrl::fromLocalFile(input)), destination));
        } catch (const orvex::Error &) {
        }
    }
    if (QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) !=
        QStringList{QStringLiteral("in")} ||
        QDir(QDir(folder.path()).filePath(QStringLiteral("in"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) !=
            QStringList{QStringLiteral("input.ondrix")}) {
        std::fprintf(stderr, "an import wrote beside its archive\n");
        std::abort();
    }
    return 0;
}
