#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include "LibraryManager/Components/RevisionManager/RevisionManagerOperation.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdate.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace ondrix {

class Store;

/// Hands one service the changes of one store it has not processed yet.
///
/// It reads every change of the store since the update's replay timestamp
/// for the service, turns the keys into property-change identifiers and
/// gives them to the service as one `StoreUpdateInfo`. On success the
/// revision manager records `mostRecentDeviceTimestamps()` as the service's
/// processed timestamps; on an error it records nothing, so the same
/// changes come again with the next update of the store.
class ONDRIX_LIBRARY_EXPORT RevisionManagerUpdateOperation final : public RevisionManagerOperation {
public:
    /// The store, or none when it has been deleted or fails to open.
    using StoreProvider = std::function<std::shared_ptr<Store>()>;
    /// Up to which timestamp the service processed each device's changes of
    /// the store; empty when nothing is known.
    using ProcessedTimestampsProvider = std::function<QHash<QString, orvex::Timestamp>()>;

    RevisionManagerUpdateOperation(const RevisionManagerUpdate &update, const std::shared_ptr<LibraryService> &service);
    ~RevisionManagerUpdateOperation() override;

    [[nodiscard]] const RevisionManagerUpdate &update() const { return m_update; }

    // Both providers are set before the operation is queued; a missing store
    // provider is a programming error that stops the process, a missing
    // processed-timestamps provider counts as nothing processed.
    [[nodiscard]] StoreProvider storeProvider() const { return m_storeProvider; }
    void setStoreProvider(StoreProvider storeProvider) { m_storeProvider = std::move(storeProvider); }
    [[nodiscard]] ProcessedTimestampsProvider processedTimestampsProvider() const {
        return m_processedTimestampsProvider;
    }
    void setProcessedTimestampsProvider(ProcessedTimestampsProvider provider) {
        m_processedTimestampsProvider = std::move(provider);
    }

    /// For each device of the update, its latest change in the store when
    /// the operation began (the distant past for a device the store has not
    /// seen). Empty until then, and when the store was gone.
    [[nodiscard]] QHash<QString, orvex::Timestamp> mostRecentDeviceTimestamps() const;

    void begin() override;

protected:
    [[nodiscard]] QString className() const override { return QStringLiteral("RevisionManagerUpdateOperation"); }

private:
    void processUpdate();

    RevisionManagerUpdate m_update;
    StoreProvider m_storeProvider;
    ProcessedTimestampsProvider m_processedTimestampsProvider;
    mutable std::mutex m_mutex;
    QHash<QString, orvex::Timestamp> m_mostRecentDeviceTimestamps;
};

} // namespace ondrix
