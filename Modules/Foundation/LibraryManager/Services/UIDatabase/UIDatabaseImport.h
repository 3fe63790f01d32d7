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
/// after each product. The first error stops the import and is thrown: the
/// products before it stay added, the later ones are not touched.
///
/// A project goes into the category its product names, else into
/// `fallbackCategory`, else into none. A note whose project does not exist
/// is discarded. The staging folder of a product is removed only when every
/// staged file reached the store; otherwise it is kept and the loss logged.
void add(UIDatabase &database, const QList<ImportProduct> &products, const std::optional<Category> &fallbackCategory,
         const std::function<void(double)> &progress = {});

} // namespace ondrix
