#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include "OrvexFoundation/ObjectStore/ManagedObject.h"

namespace orvex {
class ManagedObjectContext;
}

namespace ondrix {

class ViewStateSnapshot;

/// The stored object of one mirrored record: its `identifier`, its
/// `storeIdentifier`, the record's whole property dictionary in
/// `properties`, and copies of chosen keys of that dictionary in attributes
/// of the same names, for predicates and sort descriptors. One subclass per
/// model type (UIDatabaseObjects.h); the entity is the class name without
/// "UIDatabase", except "ZAlias".
class ONDRIX_LIBRARY_EXPORT UIDatabaseObject : public orvex::ManagedObject {
public:
    /// A fresh UUID as `identifier` and the dictionary holding only it as
    /// `properties`; a writer replaces both with the record's own values.
    void awakeFromInsert() override;
    /// Nil written to a scalar keeps the value it had.
    void setNilValueForKey(const QString &key) override;

    /// All attribute names of the entity in order, without "properties".
    [[nodiscard]] const QStringList &indexedKeys() const;
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// `properties` as last saved; none when never saved or not a dictionary.
    [[nodiscard]] std::optional<QVariantMap> committedPropertyDictionary() const;

    /// The attribute of the entity marked "isParent" in its user info.
    [[nodiscard]] static std::optional<QString> parentKey(const orvex::ManagedObjectContext &context,
                                                          const QString &entityName);

private:
    mutable std::optional<QStringList> m_indexedKeys;
};

/// Base of the six document-part classes.
class ONDRIX_LIBRARY_EXPORT UIDatabaseDocumentPart : public UIDatabaseObject {};

/// The one view-state object (not a mirrored record): the JSON text of a
/// `ViewStateSnapshot` in "viewStateData". Its operations are in
/// UIDatabaseViewState.cpp.
class ONDRIX_LIBRARY_EXPORT UIDatabaseViewState : public orvex::ManagedObject {
public:
    /// The stored snapshot; none when there is none or it cannot be read
    /// (logged). Runs on the context's queue and waits.
    static std::optional<ViewStateSnapshot> viewStateSnapshot(orvex::ManagedObjectContext &in);
    /// Stores the snapshot in the one view-state object, inserting it first
    /// when there is none; does not save. Runs on the context's queue and waits.
    static void update(orvex::ManagedObjectContext &in, const ViewStateSnapshot &with);
};

} // namespace ondrix
