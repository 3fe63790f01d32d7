/*
 * Reads the changed zones on pooled threads while the operation's own thread processes the results
 * one zone at a time. begin() keeps a queue of futures in zone order, startReading() fills it,
 * readZone() runs the query on the worker, and processZone() checks one result and hands it to the
 * handlers. A failed query travels as an exception pointer inside ZoneRead, so it counts only when
 * its zone's turn comes. The first error that processZone() returns ends the loop and becomes the
 * operation's error.
 */
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangesOperation.h"

#include <algorithm>
#include <deque>

#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"
#include "Platform/Dispatch/WorkerPool.h"

namespace ondrix {

using platform::CKError;
using platform::CKRecord;

DownloadChangesOperation::DownloadChangesOperation(CloudDatabase database, orvex::Provider<ZoneList> changedZoneIdentifierProvider)
    : m_database(std::move(database)), m_zones(std::move(changedZoneIdentifierProvider)) {}

DownloadChangesOperation::~DownloadChangesOperation() = default;

void DownloadChangesOperation::begin() {
    ORVEX_LOG_TRACE("Fetching new records from cloud");
    // A provider without a value counts as an empty list: nothing is read and the operation
    // completes without an error.
    const ZoneList zones = m_zones.value().value_or(ZoneList());
    platform::ErrorPointer error;
    if (!zones.isEmpty()) {
        const TokensByZone tokens = previousDownloadTokenProvider ? previousDownloadTokenProvider(zones) : TokensByZone();
        // Zero or a negative setting becomes 1, because the loop below takes the front of the
        // queue and needs at least one read in it.
        const qsizetype readAhead = std::max<qsizetype>(1, zonesReadAhead);
        std::deque<std::future<ZoneRead>> reads;
        qsizetype started = 0;
        // Keeps the queue filled in zone order, so its front is the read of the zone about to be
        // processed. With 5 zones and a read-ahead of 2, zones 0 and 1 start at once, and zone 2
        // starts when zone 0 has left the queue.
        const auto startMore = [&] {
            while (started < zones.size() && qsizetype(reads.size()) < readAhead) {
                reads.push_back(startReading(zones.at(started), tokens.value(zones.at(started))));
                ++started;
            }
        };
        startMore();
        for (qsizetype index = 0; index < zones.size(); ++index) {
            // Blocks until the zone is read. A failed query does not throw here but comes in
            // read.failure.
            ZoneRead read = reads.front().get();
            reads.pop_front();
            // Refilling after the pop and before the processing is what makes the two overlap;
            // before the pop the queue would still count the finished read.
            startMore();
            error = processZone(zones.at(index), std::move(read));
            if (error)
                break;
        }
        // Zones read ahead that the download stopped before: only the files
        // they named unreadable are passed on, since the database names each
        // of them once; their records come again from their old tokens.
        for (std::future<ZoneRead> &next : reads) {
            // A future from a packaged_task does not wait in its destructor, so this get() is what
            // keeps the operation alive until its workers are done with it. After a full run the
            // queue is empty and nothing is waited for.
            const ZoneRead unused = next.get();
            if (!unused.failure && !unused.changes.unreadable.isEmpty() && unreadableFilesHandler)
                unreadableFilesHandler(unused.changes.unreadable.first().zone, unused.changes.unreadable);
        }
    }
    if (downloadChangesCompletionHandler)
        downloadChangesCompletionHandler(error);
    end(error);
}

DownloadChangesOperation::ZoneRead DownloadChangesOperation::readZone(const platform::CKRecordZoneID &zone,
                                                                      const std::optional<QByteArray> &previousToken) {
    ZoneRead read;
    try {
        read.changes = m_database->zoneChanges(zone, previousToken.value_or(QByteArray()));
    } catch (...) {
        // Kept for processZone() to rethrow on the operation's thread. The early handler is
        // skipped, since there are no records to give it.
        read.failure = std::current_exception();
        return read;
    }
    if (recordsReadHandler) {
        // A try of its own, so that a throwing handler does not turn a good read into a failed
        // one; the changes are still returned and processed.
        try {
            recordsReadHandler(zone.zoneName, read.changes.changedRecords);
        } catch (...) {
            ORVEX_LOG_VERBOSE(QStringLiteral("Could not prepare the records read of store ") + zone.zoneName);
        }
    }
    return read;
}

std::future<DownloadChangesOperation::ZoneRead> DownloadChangesOperation::startReading(
    const platform::CKRecordZoneID &zone, const std::optional<QByteArray> &previousToken) {
    // A packaged_task can only be moved, so the shared pointer is what makes the submitted lambda
    // copyable. The zone and token are captured by value because the references may end with the
    // caller's expression, before the worker runs.
    auto task = std::make_shared<std::packaged_task<ZoneRead()>>([this, zone, previousToken] { return readZone(zone, previousToken); });
    std::future<ZoneRead> result = task->get_future();
    // The operation waits for every read it started before it ends.
    platform::WorkerPool::shared().submit(platform::QualityOfService::utility, [task] { (*task)(); });
    return result;
}

platform::ErrorPointer DownloadChangesOperation::processZone(const platform::CKRecordZoneID &zone, ZoneRead read) {
    const QString store = zone.zoneName;
    platform::CloudDatabaseBackend::ZoneChanges changes = std::move(read.changes);
    try {
        if (read.failure)
            std::rethrow_exception(read.failure);
    } catch (const CKError &error) {
        // Codes after which the store's cached cloud state is of no more use. They count directly
        // or as the store's own entry in a partial failure: an entry of changeTokenExpired under
        // this zone name clears the cache, while the same code under another name does not.
        const auto lost = [](CKError::Code code) {
            return code == CKError::Code::userDeletedZone || code == CKError::Code::zoneNotFound
                   || code == CKError::Code::changeTokenExpired;
        };
        // The next sync of the store then starts from a cleared state.
        if (lost(error.errorCode()) || (error.errorCode() == CKError::Code::partialFailure
                                        && error.partialErrorsByItemID().value(store)
                                        && lost(error.partialErrorsByItemID().value(store)->errorCode()))) {
            if (clearStoreCloudCache)
                clearStoreCloudCache(store);
            ORVEX_LOG_WARNING(QStringLiteral("Encountered an expired change token for store ") + store);
        }
        // Clearing the cache does not rescue this run: the error is still returned, and it is the
        // whole one, not the store's entry from a partial failure.
        return std::make_shared<CKError>(error);
    } catch (...) {
        return currentCloudError();
    }
    if (!changes.heldBack.isEmpty())
        ORVEX_LOG_INFO(QStringLiteral("Waiting for records that have not fully arrived in store ") + store + QStringLiteral(": ")
                       + changes.heldBack.join(QStringLiteral(", ")));
    if (!changes.unreadable.isEmpty() && unreadableFilesHandler)
        unreadableFilesHandler(store, changes.unreadable);

    QList<CKRecord> collected;
    try {
        // The whole zone is checked before its records are handed on, so one unacceptable record
        // at the end keeps the zone's other records and its new token from the processing handler.
        // Store deletions are reported inside the loop and may already have gone out by then.
        for (const CKRecord &record : std::as_const(changes.changedRecords)) {
            const auto type = fromRawValue(std::type_identity<OndrixRecordType>(), record.recordType());
            if (!type)
                throw CloudServiceDownloadError(CloudServiceDownloadError::Case::unknownRecordType);
            if (isInterrupted())
                throw orvex::AsynchronousOperationError(orvex::AsynchronousOperationError::Case::interrupted);
            // A record without a model version counts as 0 and passes, as does one equal to the
            // current version.
            if (record.valueOfType<qint64>(QStringLiteral("modelVersion")).value_or(0) > Device::currentModelVersion)
                throw CloudServiceDownloadError(CloudServiceDownloadError::Case::unknownModelVersion);
            if (*type == OndrixRecordType::store) {
                if (record.valueOfType<qint64>(QStringLiteral("isDeleted")).value_or(0) == 1 && storeDeletionHandler)
                    storeDeletionHandler(store);
            } else if (*type == OndrixRecordType::changeSet || *type == OndrixRecordType::blob) {
                // Shares and user records are known types, so they do not stop the download, but
                // they are not collected.
                collected.append(record);
            }
        }
        ORVEX_LOG_VERBOSE(QStringLiteral("Found %1 changed records in cloud for store ").arg(collected.size()) + store);
        try {
            if (recordsRequiringProcessingFilter)
                collected = recordsRequiringProcessingFilter(store, collected);
        } catch (const CloudServiceDownloadError &error) {
            // When the filter throws for a missing store, the assignment has not happened, so the
            // unfiltered records go on to the processing handler. Other download errors stop the
            // zone.
            if (error.errorCase() != CloudServiceDownloadError::Case::missingStore)
                throw;
            ORVEX_LOG_WARNING(QStringLiteral("Store was missing while processing downloaded records. Ignoring. Store: ") + store);
        }
        ORVEX_LOG_VERBOSE(QStringLiteral("Processing %1 changed records for store ").arg(collected.size()) + store
                          + QStringLiteral(". (Others were already present locally)"));
        // Called even when no record is left, so that the zone's new token still reaches the
        // handler.
        if (processChangedRecordsHandler)
            processChangedRecordsHandler(store, collected, changes.token, changes.origins);
    } catch (...) {
        return CloudService::errorFromCurrentException();
    }
    return nullptr;
}

} // namespace ondrix
