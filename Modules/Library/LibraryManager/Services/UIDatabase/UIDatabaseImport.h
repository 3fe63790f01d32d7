#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace ondrix {

class Category;
class ImportProduct;
class UIDatabase;

/// Adds imported projects and notes to the UI database in list order and
/// saves them into their stores, moving each product's staged attachment
/// files into the store it belongs to. `progress` gets the fraction done
/// after each product. Notes for one project that follow each other are
/// written together, a bounded batch per save, the project read once. The
/// first error stops the import and is thrown: the products saved before it
/// stay added (for notes, the batches saved before the failing one), the
/// later ones are not touched.
///
/// A project goes into the category its product names, else into
/// `fallbackCategory`, else into none. A note whose project does not exist
/// is discarded. A staging folder that several products share is emptied
/// once into each store they name and removed after the last of them, only
/// when every staged file reached its store; otherwise it is kept and the
/// loss logged.
ONDRIX_LIBRARY_EXPORT void add(UIDatabase &database, const QList<ImportProduct> &products, const std::optional<Category> &fallbackCategory,
         const std::function<void(double)> &progress = {});

/// Adds the products of one import that arrive in batches (an importer
/// handing them on as it reads), each batch as `add` adds products. Of a
/// project only the count of its notes is kept from one batch to the next
/// (undated notes go after the others), so a batch costs what its own notes
/// cost however many came before it, and memory follows the batch rather
/// than the import. The stores written keep their index of latest changes
/// behind until it ends, and then bring it up to date once (see
/// `orvex::ChangeLogStore::FoldDeferral`), so the index is not rewritten
/// again and again as a large import goes on.
class ONDRIX_LIBRARY_EXPORT UIDatabaseImportBatches {
public:
    UIDatabaseImportBatches(UIDatabase &database, std::optional<Category> fallbackCategory);
    ~UIDatabaseImportBatches();
    UIDatabaseImportBatches(const UIDatabaseImportBatches &) = delete;
    UIDatabaseImportBatches &operator=(const UIDatabaseImportBatches &) = delete;

    /// `progress` gets the fraction of this batch done after each product.
    void add(const QList<ImportProduct> &products, const std::function<void(double)> &progress = {});

    /// What is kept of the projects between batches.
    class Projects;

private:
    UIDatabase &m_database;
    std::unique_ptr<Category> m_fallbackCategory;
    std::unique_ptr<Projects> m_projects;
    /// Products of earlier batches: a note names a project still titled by
    /// default only when it is the import's one product.
    qsizetype m_productsAdded = 0;
};

} // namespace ondrix
