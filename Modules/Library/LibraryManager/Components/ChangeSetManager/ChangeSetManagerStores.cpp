// Generating change sets from a store's own change log.

#include <limits>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"

namespace ondrix {

// Hands the cutting to the overload that works on a fetch function, with the store wrapped as that
// function. The lambda holds the store and the device identifier by reference, so it must not be
// kept beyond this call.
QList<ChangeSetManagerManifestEntry> ChangeSetManager::generateNewChangeSets(Store &store,
                                                                             const QString &deviceIdentifier) {
    return generateNewChangeSets(store.identifier(), deviceIdentifier,
                                 [&](const std::optional<orvex::Timestamp> &since) {
                                     // "Since" excludes its timestamp; every record lies after the least number.
                                     const qint64 after =
                                         since ? since->numberValue() : std::numeric_limits<qint64>::min();
                                     // With `since` at 700 the first number that can come back is
                                     // 701. Repeated numbers are passed on one for one, because
                                     // the cutting counts records and must see where several share
                                     // a timestamp.
                                     const QList<qint64> numbers =
                                         store.fetchChangeTimestampsForDeviceIdentifier(deviceIdentifier, after);
                                     QList<orvex::Timestamp> timestamps;
                                     timestamps.reserve(numbers.size());
                                     for (const qint64 number : numbers)
                                         timestamps.append(orvex::Timestamp(number));
                                     return timestamps;
                                 });
}

// The store contributes nothing but its identifier; its log is not read.
std::optional<ChangeSetManagerManifestEntry> ChangeSetManager::mostRecentEntry(const Store &store,
                                                                               const QString &deviceIdentifier) const {
    return mostRecentEntry(store.identifier(), deviceIdentifier);
}

} // namespace ondrix
