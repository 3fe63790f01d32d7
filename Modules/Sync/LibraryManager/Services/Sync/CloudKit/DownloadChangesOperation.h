#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

/// Fetches, zone by zone in the provider's order, the records changed since
/// each zone's own token and hands each zone's records that the local side
/// still needs, with the zone's new token, to the processing handler. A
/// record of an unknown type or of a newer model version, an interruption,
/// or a failing handler stops the download: the zones after it are not
/// fetched and their tokens stay where they were. Files the database passed
/// over as unreadable go to their own handler and stop nothing.
///
/// The next zones (`zonesReadAhead` of them) are read while one is
/// processed (reading is the database's work, processing the library's);
/// every handler but `recordsReadHandler` still runs on the operation's
/// thread, zone after zone, as if each were read in turn.
class ONDRIX_SYNC_EXPORT DownloadChangesOperation : public orvex::AsynchronousOperation {
public:
    using ZoneList = QList<platform::CKRecordZoneID>;
    using TokensByZone = QHash<platform::CKRecordZoneID, std::optional<QByteArray>>;

    DownloadChangesOperation(CloudDatabase database, orvex::Provider<ZoneList> changedZoneIdentifierProvider);
    ~DownloadChangesOperation() override;

    void begin() override;

    std::function<TokensByZone(const ZoneList &)> previousDownloadTokenProvider;
    /// May throw.
    std::function<QList<platform::CKRecord>(const QString &storeIdentifier, const QList<platform::CKRecord> &)>
        recordsRequiringProcessingFilter;
    /// May throw. The origins name where each record was read from.
    std::function<void(const QString &storeIdentifier, const QList<platform::CKRecord> &,
                       const std::optional<QByteArray> &newToken, const QHash<platform::CKRecordID, QString> &origins)>
        processChangedRecordsHandler;
    std::function<void(const QString &storeIdentifier, const QList<platform::CloudDatabaseBackend::UnreadableFile> &)>
        unreadableFilesHandler;
    std::function<void(const QString &storeIdentifier)> clearStoreCloudCache;
    /// May throw.
    std::function<void(const QString &storeIdentifier)> storeDeletionHandler;
    std::function<void(const platform::ErrorPointer &)> downloadChangesCompletionHandler;
    /// Called off the operation's thread with a zone's changed records as
    /// soon as they are read, while the zone before it is processed: work
    /// on them that needs nothing else (unpacking change sets) can start
    /// early. It may be called for a zone the download then stops before;
    /// what it throws is ignored.
    std::function<void(const QString &storeIdentifier, const QList<platform::CKRecord> &)> recordsReadHandler;
    /// How many zones are read at once, each with its `recordsReadHandler`
    /// on a thread of its own, ahead of the one processed. With more than
    /// one the handler is called for the zones in no set order.
    qsizetype zonesReadAhead = 1;

private:
    /// A zone's changes as read, or what reading them threw.
    struct ZoneRead {
        platform::CloudDatabaseBackend::ZoneChanges changes;
        std::exception_ptr failure;
    };

    [[nodiscard]] ZoneRead readZone(const platform::CKRecordZoneID &zone, const std::optional<QByteArray> &previousToken);
    /// Reads the zone on a pooled thread.
    [[nodiscard]] std::future<ZoneRead> startReading(const platform::CKRecordZoneID &zone,
                                                     const std::optional<QByteArray> &previousToken);
    [[nodiscard]] platform::ErrorPointer processZone(const platform::CKRecordZoneID &zone, ZoneRead read);

    CloudDatabase m_database;
    orvex::Provider<ZoneList> m_zones;
};

} // namespace ondrix
