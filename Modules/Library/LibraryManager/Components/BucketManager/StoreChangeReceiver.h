#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/Components/BucketManager/RevisionManagerUpdateContext.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

class Device;

/// What the store manager hands store changes and deletions to: the
/// revision manager of a full library. The store manager finds it as the
/// component registered under `LibraryComponentType::revisionManager`; a
/// library without one (an app extension's) only keeps its manifest.
class ONDRIX_LIBRARY_EXPORT StoreChangeReceiver {
public:
    virtual ~StoreChangeReceiver() = default;

    /// The serial queue on which `distributeUpdate` and `scheduleDeletion`
    /// are called.
    [[nodiscard]] virtual platform::DispatchQueuePtr processingQueue() const = 0;

    /// A device's latest change in a store; may be called from any thread
    /// (it enters the processing queue itself).
    virtual void scheduleUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                                const Device &madeBy, orvex::Timestamp timestamp,
                                RevisionManagerUpdateContext context) = 0;
    /// The same, called on the processing queue.
    virtual void distributeUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                                  const Device &madeBy, orvex::Timestamp timestamp,
                                  RevisionManagerUpdateContext context) = 0;
    /// A deleted store; called on the processing queue.
    virtual void scheduleDeletion(const QString &ofStoreWithIdentifier) = 0;

protected:
    StoreChangeReceiver() = default;
};

} // namespace ondrix
