#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <exception>
#include <mutex>
#include <optional>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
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

    /// Unpacks the change-set records of a store's zone and keeps them.
    void unpack(const QString &storeIdentifier, const QList<platform::CKRecord> &records);
    /// What was unpacked for the store, keyed by record name, which is then
    /// no longer kept.
    [[nodiscard]] QHash<QString, Result> take(const QString &storeIdentifier);

private:
    std::mutex m_mutex;
    QHash<QString, QHash<QString, Result>> m_byStore;
};

} // namespace ondrix
