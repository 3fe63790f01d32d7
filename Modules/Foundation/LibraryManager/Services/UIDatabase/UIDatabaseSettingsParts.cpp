#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "LibraryManager/Models/SettingsParts/Alias.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"

namespace ondrix {

#define ONDRIX_UIDATABASE_SETTINGS_FAMILY(Type, one, many)                                                          \
    std::optional<Type> one(UIDatabase &database, const QString &withIdentifier) {                                  \
        return object<Type>(database, withIdentifier);                                                              \
    }                                                                                                               \
    QHash<QString, Type> many(UIDatabase &database, const QStringList &withIdentifiers) {                           \
        return objects<Type>(database, withIdentifiers);                                                            \
    }                                                                                                               \
    QList<Type> many(UIDatabase &database, const std::optional<orvex::Predicate> &matching,                         \
                     const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo) {                           \
        return objects<Type>(database, matching, sortedBy, limitedTo);                                             \
    }                                                                                                               \
    void update(UIDatabase &database, const Type &value) {                                                          \
        database.performAndWaitThrowingError([&] { upsertOrDelete(database, value); });                             \
    }
ONDRIX_UIDATABASE_SETTINGS_FAMILY(Alias, alias, aliases)
ONDRIX_UIDATABASE_SETTINGS_FAMILY(Device, device, devices)
ONDRIX_UIDATABASE_SETTINGS_FAMILY(SmartOverview, smartOverview, smartOverviews)
ONDRIX_UIDATABASE_SETTINGS_FAMILY(Template, template_, templates)
ONDRIX_UIDATABASE_SETTINGS_FAMILY(Category, category, categories)
ONDRIX_UIDATABASE_SETTINGS_FAMILY(CategoryRelationship, categoryRelationship, categoryRelationships)
#undef ONDRIX_UIDATABASE_SETTINGS_FAMILY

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
    const QList<CategoryRelationship> relationships = categoryRelationships(
        database, orvex::Predicate::withFormat(QStringLiteral("%K == %@"), {QStringLiteral("categoryIdentifier"), value.identifier()}));
    for (const CategoryRelationship &relationship : relationships)
        deleteValue(database, relationship);
    database.performAndWaitThrowingError([&] { deleteObject(database, value); });
}

} // namespace ondrix
