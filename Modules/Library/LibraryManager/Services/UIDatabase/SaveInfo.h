#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include "LibraryManager/Services/UIDatabase/SaveContext.h"

namespace orvex {
class ManagedObject;
}

namespace ondrix {

/// What one save of the UI database changed: per entity, the identifiers of
/// the inserted, updated and deleted objects, plus the derived sets the
/// lists and editors ask for, and the save's context. Filled on the
/// context's queue while the save is about to happen; read-only afterwards.
class ONDRIX_LIBRARY_EXPORT SaveInfo {
public:
    enum class ChangeType { insert, update, delete_ };

    /// The three sets every entity has; `all` is their union.
    struct Entity {
        QSet<QString> inserted;
        QSet<QString> updated;
        QSet<QString> deleted;
        [[nodiscard]] QSet<QString> all() const { return inserted + updated + deleted; }
    };
    struct Document : Entity {
        /// Projects whose `isHidden` changed.
        QSet<QString> changedHiddenStatus;
    };
    struct Paragraph : Entity {
        /// Note identifier → its paragraphs registered in this save.
        QHash<QString, QSet<QString>> allBySection;
        [[nodiscard]] QSet<QString> all(const QString &withSectionIdentifier) const {
            return allBySection.value(withSectionIdentifier);
        }
        using Entity::all;
    };
    struct Section : Entity {
        QSet<QString> containingChangedParagraphs;
        QSet<QString> changedHiddenStatus;
        /// Notes whose `type` (their place on the Ondrix list) changed.
        QSet<QString> changedOnTheOndrixStatus;
    };

    explicit SaveInfo(SaveContext saveContext) : saveContext(std::move(saveContext)) {}

    SaveContext saveContext;
    Entity alias;
    Entity attachment;
    Entity calendar;
    Entity calendarEvent;
    Entity category;
    Entity categoryRelationship;
    Entity contact;
    Entity device;
    Document document;
    Paragraph paragraph;
    Entity person;
    Entity reminder;
    Section section;
    Entity smartOverview;
    Entity systemRelationship;
    Entity tag;
    Entity template_;

    /// Records one object of the UI database (see the .cpp for the rules).
    void registerChanges(const orvex::ManagedObject &object, ChangeType type);
    /// Adds the identifier to the set of the entity named `entityName`; an
    /// entity outside the UI database's is a programming error.
    void registerChange(const QString &identifier, ChangeType type, const QString &entityName);
};

/// The save information a will-save or did-save notification carries, if any.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::shared_ptr<const SaveInfo> saveInfo(const QVariantMap &notificationUserInfo);

/// "UIDatabaseSaveInfoKey".
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString saveInfoKey();

} // namespace ondrix

Q_DECLARE_METATYPE(std::shared_ptr<const ondrix::SaveInfo>)
