#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <QString>
#include <QByteArray>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

class PendingStoreRecords;

/// Saves change sets of one store as "ChangeSet" records, children of the
/// store's "Store" record, sorted by their first timestamp. A change set
/// whose changes cannot be written fails the whole operation before
/// anything is sent.
class ONDRIX_SYNC_EXPORT UploadChangesOperation : public orvex::AsynchronousOperation {
public:
    using CompletionHandler = std::function<void(const platform::ErrorPointer &error)>;

    UploadChangesOperation(CloudDatabase database, QString deviceIdentifier,
                           orvex::Provider<platform::CKRecord> storeRecordProvider, QList<ChangeSetPayload> changeSetPayloads);
    ~UploadChangesOperation() override;

    void begin() override;

    /// What the preparation left for the first write: sent with this
    /// operation's first call when it is the first to write.
    void setPendingStoreRecords(std::shared_ptr<PendingStoreRecords> pending) { m_pending = std::move(pending); }

    /// Told the outcome once, right before the operation ends with it.
    void setUploadChangesCompletionHandler(CompletionHandler handler) { m_completion = std::move(handler); }
    [[nodiscard]] const QList<ChangeSetPayload> &changeSetPayloads() const { return m_payloads; }

    /// Writes and packs the changes of every change set now, on the calling
    /// thread and helpers, so that the operation's turn on its queue only
    /// sends: an upload of many stores packs the next stores while one is
    /// sent. A change set whose changes cannot be written still fails the
    /// operation when it runs, before anything is sent.
    void packChangesAhead();

    /// The records of the payloads, in payload order; throws ChangesDataError.
    [[nodiscard]] QList<platform::CKRecord> makeRecords(const QList<ChangeSetPayload> &payloads) const;

private:
    /// The packed changes of one change set, or what writing them threw.
    struct PackedChanges {
        std::optional<QByteArray> data;
        std::exception_ptr error;
    };
    [[nodiscard]] static std::vector<PackedChanges> pack(const QList<ChangeSetPayload> &payloads);
    [[nodiscard]] QList<platform::CKRecord> makeRecords(const QList<ChangeSetPayload> &payloads,
                                                        std::vector<PackedChanges> packed) const;
    void finish(const platform::ErrorPointer &error);

    CloudDatabase m_database;
    QString m_deviceIdentifier;
    orvex::Provider<platform::CKRecord> m_storeRecordProvider;
    QList<ChangeSetPayload> m_payloads;
    CompletionHandler m_completion;
    std::shared_ptr<PendingStoreRecords> m_pending;
    // Set by `packChangesAhead`, before the operation is queued.
    std::optional<std::vector<PackedChanges>> m_packed;
};

} // namespace ondrix
