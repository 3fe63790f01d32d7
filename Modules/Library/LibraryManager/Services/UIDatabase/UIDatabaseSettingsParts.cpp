/*
 * Defines the typed reads and writes of the settings parts by expanding one macro per type, so the
 * types differ only in names. Deletion is a thin wrapper that runs the generic `deleteObject` on
 * the database's context and lets its errors through; a category is written out by hand because
 * its relationships go with it.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "LibraryManager/Models/SettingsParts/Alias.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"

namespace ondrix {

// The trailing underscore in `template_` is needed because `template` is a C++ keyword.
ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Alias, alias, aliases)
ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Device, device, devices)
ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(SmartOverview, smartOverview, smartOverviews)
ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Template, template_, templates)
ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Category, category, categories)
ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(CategoryRelationship, categoryRelationship, categoryRelationships)

#define ONDRIX_UIDATABASE_SETTINGS_DELETE(Type)                                                                     \
    void deleteValue(UIDatabase &database, const Type &value) {                                                     \
        database.performAndWaitThrowingError([&] { deleteObject(database, value); });                               \
    }
ONDRIX_UIDATABASE_SETTINGS_DELETE(Alias)
ONDRIX_UIDATABASE_SETTINGS_DELETE(Device)
ONDRIX_UIDATABASE_SETTINGS_DELETE(SmartOverview)
ONDRIX_UIDATABASE_SETTINGS_DELETE(Template)
ONDRIX_UIDATABASE_SETTINGS_DELETE(CategoryRelationship)
#undef ONDRIX_UIDATABASE_SETTINGS_DELETE

void deleteValue(UIDatabase &database, const Category &value) {
    // Relationships are found by the category's identifier, the link they store.
    const QList<CategoryRelationship> relationships = categoryRelationships(
        database, orvex::Predicate::withFormat(QStringLiteral("%K == %@"), {QStringLiteral("categoryIdentifier"), value.identifier()}));
    // Each deletion is its own perform-and-wait, not part of one transaction: if the second of two
    // relationships throws, the first is already deleted in the context while the second and the
    // category remain.
    for (const CategoryRelationship &relationship : relationships)
        deleteValue(database, relationship);
    // Last, so an error above never leaves relationships behind a category already deleted here.
    database.performAndWaitThrowingError([&] { deleteObject(database, value); });
}

} // namespace ondrix
