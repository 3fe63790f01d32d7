#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"

namespace orvex {
class ManagedObjectContext;
}

namespace ondrix {

class Store;

/// The new values of one record's changed properties; a value that became
/// "no value" is held as the nil placeholder, so its key stays.
struct ONDRIX_LIBRARY_EXPORT ValueChange {
    QString identifier;
    QVariantMap propertyChanges;
};

/// The changed records of one model type, by record identifier.
struct ONDRIX_LIBRARY_EXPORT ModelTypeChange {
    QString modelType;
    QHash<QString, ValueChange> valueChanges;
};

/// A run of store changes regrouped by model type (case kept, as in the
/// record keys) and record identifier.
class ONDRIX_LIBRARY_EXPORT DatabaseChange {
public:
    DatabaseChange() = default;
    explicit DatabaseChange(const QHash<PropertyChangeIdentifier, QVariant> &propertyChangeDictionary);

    QHash<QString, ModelTypeChange> modelTypeChanges;
};

/// Brings the context's mirror in line with the change: creates records it
/// has not seen (completing a partial record from `sourcingFrom`), merges
/// new values into the ones it holds and deletes those marked deleted.
/// Call on the context's queue; saves nothing. Throws what the fetch or an
/// insertion throws.
ONDRIX_LIBRARY_EXPORT void apply(orvex::ManagedObjectContext &context, const DatabaseChange &change, Store &sourcingFrom);

} // namespace ondrix
