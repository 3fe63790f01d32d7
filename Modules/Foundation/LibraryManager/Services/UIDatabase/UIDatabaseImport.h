#pragma once
#include <QList>
#include <functional>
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
void add(UIDatabase &database, const QList<ImportProduct> &products, const std::optional<Category> &fallbackCategory,
         const std::function<void(double)> &progress = {});

} // namespace ondrix
