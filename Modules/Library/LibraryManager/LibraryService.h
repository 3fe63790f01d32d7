#pragma once
#include "OndrixLibraryExport.h"
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/LibraryComponent.h"
#include "LibraryManager/LibraryServiceType.h"
#include "LibraryManager/SourceTypes.h"
#include "Platform/Core/Error.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

class Store;
class StoreUpdateInfo;

/// A library component that also processes the changes of the library's
/// stores: the revision manager hands it every change it wants, one update
/// run at a time, and every deleted store.
class ONDRIX_LIBRARY_EXPORT LibraryService : public LibraryComponent {
public:
    /// Called exactly once per run; a null error is success.
    using CompletionHandler = std::function<void(platform::ErrorPointer error)>;

    ~LibraryService() override;

    /// Every service reports the component kind `service`.
    [[nodiscard]] LibraryComponentType libraryComponentType() const final { return LibraryComponentType::service; }
    [[nodiscard]] virtual LibraryServiceType libraryServiceType() const = 0;

    /// The origins of the changes the service wants; every origin unless
    /// the service says otherwise.
    [[nodiscard]] virtual SourceTypes sourcesToProcess() const { return SourceTypes::all; }
    /// The kinds of store whose changes the service wants; all four unless
    /// the service says otherwise.
    [[nodiscard]] virtual QSet<StoreType> storeTypesToProcess() const { return allStoreTypes(); }
    /// None: each change is handed over at once. Otherwise the changes are
    /// collected and handed over at most once per interval (seconds).
    [[nodiscard]] virtual std::optional<platform::TimeInterval> minimumUpdateInterval() const { return std::nullopt; }
    /// How many stores' updates (and deletions) the service takes at once:
    /// one unless the service says otherwise. Those of one store still come
    /// one at a time, in the order they were scheduled.
    [[nodiscard]] virtual int maximumConcurrentStoreUpdates() const { return 1; }

    /// Applies the changes of one store. A suspended service answers at once
    /// with LibraryComponentError::serviceHasBeenSuspended.
    virtual void processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                               CompletionHandler completionHandler) = 0;
    /// Forgets a deleted store; the same suspension rule applies.
    virtual void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) = 0;

protected:
    LibraryService() = default;
};

} // namespace ondrix
