#pragma once
#include "OndrixExchangeExport.h"
#include <QVariantMap>
#include <optional>

namespace ondrix {

class Category;
class ImportDestination;
class ImportSource;
class Importer;
class UIDatabase;

/// How many products an import into the library reads before adding them.
inline constexpr qsizetype importIntoLibraryBatchSize = 250;

/// Reads the source with the importer and adds what it reads to the library
/// batch by batch (`Importer::importInBatches`, `UIDatabaseImportBatches`),
/// each batch dropped once it is saved, so an import of any size holds about
/// three batches in memory. The importer reads on a thread of its own, one
/// batch ahead of the adding (its progress handler is called there); the
/// library is written only on the calling thread. Errors as
/// `Importer::import` and `add`; what was added before an error stays
/// added, and after an error of `add` the importer stops at its next batch.
ONDRIX_EXCHANGE_EXPORT void importIntoLibrary(UIDatabase &database, Importer &importer, const ImportSource &source,
                       const ImportDestination &destination, const std::optional<Category> &fallbackCategory,
                       const std::optional<QVariantMap> &options = std::nullopt,
                       qsizetype batchSize = importIntoLibraryBatchSize);

} // namespace ondrix
