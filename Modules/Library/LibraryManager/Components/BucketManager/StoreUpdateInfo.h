#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/Components/BucketManager/RevisionManagerUpdateContext.h"
#include "LibraryManager/SourceTypes.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace ondrix {

/// What a service receives for one update run: which store changed, the
/// window of time whose changes the run covers, where they came from, why,
/// and every record key changed in the window with the latest value written
/// under it. A value that was removed in the window is the null object.
/// Read-only once made; the service owns its copy.
class ONDRIX_LIBRARY_EXPORT StoreUpdateInfo {
public:
    using PropertyChanges = QHash<PropertyChangeIdentifier, QVariant>;

    /// Takes every argument unchanged.
    StoreUpdateInfo(QString storeIdentifier, StoreType storeType, orvex::Timestamp startTimestamp,
                    orvex::Timestamp endTimestamp, PropertyChanges propertyChanges, SourceTypes sourceTypes,
                    std::optional<RevisionManagerUpdateContext> context);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    [[nodiscard]] StoreType storeType() const { return m_storeType; }
    [[nodiscard]] SourceTypes sourceTypes() const { return m_sourceTypes; }
    /// The timestamp from which the store's changes were read.
    [[nodiscard]] orvex::Timestamp startTimestamp() const { return m_startTimestamp; }
    /// The moment the run began, taken before the changes were read.
    [[nodiscard]] orvex::Timestamp endTimestamp() const { return m_endTimestamp; }
    [[nodiscard]] const std::optional<RevisionManagerUpdateContext> &context() const { return m_context; }
    [[nodiscard]] const PropertyChanges &propertyChanges() const { return m_propertyChanges; }

private:
    QString m_storeIdentifier;
    StoreType m_storeType;
    SourceTypes m_sourceTypes;
    orvex::Timestamp m_startTimestamp;
    orvex::Timestamp m_endTimestamp;
    std::optional<RevisionManagerUpdateContext> m_context;
    PropertyChanges m_propertyChanges;
};

} // namespace ondrix
