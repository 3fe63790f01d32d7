#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseTypedFamily.h"

namespace ondrix {

class Alias;
class Category;
class CategoryRelationship;
class Device;
class SmartOverview;
class Template;
class UIDatabase;

// The typed reads and writes of the settings parts: one family per type over
// the generic ones (UIDatabaseCRUD.h). Reads never throw; `update` inserts
// or updates (a smart overview, category or relationship marked deleted
// loses its object instead) and `deleteValue` removes the value's object,
// both on the main context and throwing its errors. Nothing is saved here.

ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Alias, alias, aliases)
ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Device, device, devices)
ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(SmartOverview, smartOverview, smartOverviews)
ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Template, template_, templates)
ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Category, category, categories)
ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(CategoryRelationship, categoryRelationship, categoryRelationships)

ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Alias &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Device &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const SmartOverview &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Template &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const CategoryRelationship &value);
/// Deletes the category's relationships, then the category; its child
/// categories and its projects stay. The first error ends it.
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Category &value);

} // namespace ondrix
