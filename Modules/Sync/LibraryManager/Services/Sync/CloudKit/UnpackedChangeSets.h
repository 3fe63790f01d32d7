#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

/// The change sets of the zones a download has read but not yet applied,
/// unpacked ahead (on other threads) while the zone before them is applied.
/// Each is kept with the bytes it was unpacked from, and given out only for
/// a record that carries those same bytes.
class ONDRIX_SYNC_EXPORT UnpackedChangeSets {
public:
    /// What unpacking one record gave: its payload, none for a record of
    /// another type, or the error it threw.
    struct Result {
        QByteArray changesData;
        std::optional<ChangeSetPayload> payload;
        std::exception_ptr error;
    };

    /// Where a store missing here would be made; none for a store that is
    /// here (or whose identifier names no store).
    using MissingStoreLocation = std::function<std::optional<QUrl>(const QString &storeIdentifier)>;

    /// Unpacks the change-set records of a store's zone and keeps them.
    /// When the store is missing (`missingStoreLocation` gives where it would
    /// be) and every change set unpacked, also makes its file ahead, not yet
    /// in place.
    void unpack(const QString &storeIdentifier, const QList<platform::CKRecord> &records,
                const MissingStoreLocation &missingStoreLocation = {});
    /// What was unpacked for the store, keyed by record name, which is then
    /// no longer kept.
    [[nodiscard]] QHash<QString, Result> take(const QString &storeIdentifier);
    /// The store's file made ahead, if any, which is then no longer kept (a
    /// file never put in place is removed when the last holder lets go).
    [[nodiscard]] std::optional<CloudService::PreparedDownloadedStore> takePrepared(const QString &storeIdentifier);

private:
    void prepare(const QString &storeIdentifier, const QList<ChangeSetPayload> &payloads, const QUrl &location);

    std::mutex m_mutex;
    QHash<QString, QHash<QString, Result>> m_byStore;
    QHash<QString, CloudService::PreparedDownloadedStore> m_prepared;
};

} // namespace ondrix
