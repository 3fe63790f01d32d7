// The bundle entry as the metadata payload that travels beside its bundle.

#include <algorithm>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleManifestEntry.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"

namespace ondrix {

ChangeSetBundleMetadataPayload ChangeSetBundleManifestEntry::metadataPayload() const {
    QStringList identifiers(m_changeSetIdentifiers.cbegin(), m_changeSetIdentifiers.cend());
    std::sort(identifiers.begin(), identifiers.end());
    ChangeSetBundleMetadataPayload payload;
    payload.setStoreIdentifier(m_storeIdentifier);
    payload.setBundleIdentifier(m_bundleIdentifier);
    payload.setChangeSetIdentifiers(identifiers);
    return payload;
}

} // namespace ondrix
