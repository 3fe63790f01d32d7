/*
 * Fills the read-only description of one update run, moving the identifier and the changes in
 * rather than copying them; the initializers follow the header's member order, which is the order
 * C++ runs them in.
 */
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"

namespace ondrix {

StoreUpdateInfo::StoreUpdateInfo(QString storeIdentifier, StoreType storeType, orvex::Timestamp startTimestamp,
                                 orvex::Timestamp endTimestamp, PropertyChanges propertyChanges,
                                 SourceTypes sourceTypes, std::optional<RevisionManagerUpdateContext> context)
    : m_storeIdentifier(std::move(storeIdentifier)),
      m_storeType(storeType),
      m_sourceTypes(sourceTypes),
      m_startTimestamp(startTimestamp),
      m_endTimestamp(endTimestamp),
      m_context(context),
      m_propertyChanges(std::move(propertyChanges)) {}

} // namespace ondrix
