#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

/// Asks which store zones changed or were deleted since a database token.
/// The changed ones go into the provider, the settings store's zone first;
/// the deleted ones to the deletion handler. A token the cloud no longer
/// honours, or a zone it lost, means the cloud data was reset: the reset
/// handler is told and no new token is kept. Zones whose files written here
/// others could not read go to their own handler, to be written again.
class ONDRIX_SYNC_EXPORT DownloadChangedZonesOperation : public orvex::AsynchronousOperation {
public:
    using ZoneList = QList<platform::CKRecordZoneID>;

    DownloadChangedZonesOperation(CloudDatabase database, std::optional<QByteArray> previousServerChangeToken);
    ~DownloadChangedZonesOperation() override;

    void begin() override;

    [[nodiscard]] const orvex::Provider<ZoneList> &changedZoneIdentifiersProvider() const { return m_provider; }
    [[nodiscard]] const std::optional<QByteArray> &serverChangeTokenUponCompletion() const { return m_newToken; }

    std::function<void(const ZoneList &)> zoneDeletionHandler;
    std::function<void(const ZoneList &)> zonesToWriteAgainHandler;
    std::function<void()> cloudDataWasResetHandler;
    std::function<void(const platform::ErrorPointer &, const std::optional<QByteArray> &)> downloadChangedZonesCompletionHandler;

    /// Whether an error says the cloud data was reset: token expired, zone
    /// deleted by the user or not found, directly or as an item error.
    [[nodiscard]] static bool isReset(const platform::Error *error);

private:
    CloudDatabase m_database;
    std::optional<QByteArray> m_previousToken;
    orvex::Provider<ZoneList> m_provider;
    std::optional<QByteArray> m_newToken;
};

} // namespace ondrix
