#include "ImportExport/ImportIntoLibrary.h"
#include "ImportExport/Importer.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"

namespace ondrix {

void importIntoLibrary(UIDatabase &database, Importer &importer, const ImportSource &source,
                       const ImportDestination &destination, const std::optional<Category> &fallbackCategory,
                       const std::optional<QVariantMap> &options, qsizetype batchSize) {
    UIDatabaseImportBatches batches(database, fallbackCategory);
    importer.importInBatches(source, destination, options, batchSize,
                             [&](QList<ImportProduct> &&products) { batches.add(products); });
}

} // namespace ondrix
