/*
 * Runs one update for one service: it opens the store through a provider, reads the changes since
 * the replay point and passes them to the service in one call. The operation ends at once when the
 * store is gone, nothing has changed or an exception is thrown; otherwise the service's completion
 * handler ends it. Both providers must be set before begin() runs. The device timestamps are
 * stored before the service is called, so they are ready whenever the operation ends.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdateOperation.h"

#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryService.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

RevisionManagerUpdateOperation::RevisionManagerUpdateOperation(const RevisionManagerUpdate &update,
                                                               const std::shared_ptr<LibraryService> &service)
    : RevisionManagerOperation(update.storeIdentifier(), service), m_update(update) {}

RevisionManagerUpdateOperation::~RevisionManagerUpdateOperation() = default;

QHash<QString, orvex::Timestamp> RevisionManagerUpdateOperation::mostRecentDeviceTimestamps() const {
    // Returns a copy made under the lock, so a caller on another thread does not see the hash
    // while processUpdate() replaces it.
    const std::lock_guard lock(m_mutex);
    return m_mostRecentDeviceTimestamps;
}

void RevisionManagerUpdateOperation::begin() {
    // A store that cannot be read must not leave the operation running for
    // ever (it would hold its service's queue) nor end as a success (the
    // revision manager would then record changes that were never handed over).
    try {
        // The try block also covers the call into the service, so an exception thrown directly
        // from there ends the operation as a failure too.
        processUpdate();
    } catch (const platform::Error &error) {
        // This handler comes first so that a platform error keeps its domain and code. Other
        // exceptions are reported below under this class's name with code 0. The error is rebuilt
        // on the heap because end() takes it as a shared pointer.
        auto failure = std::make_shared<platform::Error>(error.domain(), error.code(), error.description());
        ORVEX_LOG_ERROR(QStringLiteral("Reading the changes failed in ") + description() + QStringLiteral(": ") +
                        error.description());
        end(std::move(failure));
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Reading the changes failed in ") + description() + QStringLiteral(": ") +
                        QString::fromUtf8(error.what()));
        end(std::make_shared<platform::Error>(QStringLiteral("RevisionManagerUpdateOperation"), 0,
                                              QString::fromUtf8(error.what())));
    }
}

void RevisionManagerUpdateOperation::processUpdate() {
    if (!m_storeProvider)
        orvex::fatalError(QStringLiteral("The store provider of ") + description() + QStringLiteral(" is not set"));
    const std::shared_ptr<Store> store = m_storeProvider();
    // A deleted store counts as success: end() gets no error, and the device timestamps stay
    // empty, so there is nothing to record.
    if (!store) {
        ORVEX_LOG_WARNING(QStringLiteral("Store ") + storeIdentifier() +
                          QStringLiteral(" has been deleted, skipping update..."));
        end();
        return;
    }

    // Only the update's devices are recorded: the revision manager must not
    // mark another device's changes as processed on the strength of this run.
    const QMap<QString, qint64> latest = store->latestTimestampsByDevice();
    QHash<QString, orvex::Timestamp> mostRecent;
    for (const QString &device : m_update.devices()) {
        const auto found = latest.constFind(device);
        // With devices {A, B} and a store that knows A at 40 and C at 90, the result is A at 40
        // and B at the distant past, without C.
        mostRecent.insert(device, found == latest.cend() ? orvex::Timestamp::distantPast()
                                                         : orvex::Timestamp(found.value()));
    }
    {
        // The hash is built outside the lock, which is then held only for the assignment.
        const std::lock_guard lock(m_mutex);
        m_mostRecentDeviceTimestamps = mostRecent;
    }

    // Without this provider the hash is empty, so an update that names a device replays from the
    // distant past.
    const QHash<QString, orvex::Timestamp> processed =
        m_processedTimestampsProvider ? m_processedTimestampsProvider() : QHash<QString, orvex::Timestamp>();
    const orvex::Timestamp replayTimestamp = m_update.replayTimestamp(*service(), processed);
    const orvex::Timestamp endTimestamp = orvex::Timestamp::now();

    // The latest timestamps were taken before this read. A change written in between may be
    // delivered now and again later, but it is not recorded as processed without having been read.
    const QVariantMap changes = store->changes(replayTimestamp);
    // This also ends as a success, with the device timestamps already set, so the service can be
    // marked up to date without being called.
    if (changes.isEmpty()) {
        ORVEX_LOG_TRACE(QStringLiteral("No changed properties in update for store ") + storeIdentifier() +
                        QStringLiteral(", skipping..."));
        end();
        return;
    }

    StoreUpdateInfo::PropertyChanges propertyChanges;
    propertyChanges.reserve(changes.size());
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // A key that does not parse is logged by the parser and left out.
        if (const auto identifier = PropertyChangeIdentifier::withStoreKey(it.key()))
            propertyChanges.insert(*identifier, it.value());
    }

    const StoreUpdateInfo info(store->identifier(), store->type(), replayTimestamp, endTimestamp,
                               std::move(propertyChanges), m_update.sourceTypes(), m_update.context());
    ORVEX_LOG_TRACE(QStringLiteral("Begin ") + description());
    // From here the service decides when the operation ends, by calling the completion handler.
    service()->processUpdate(store, info, serviceCompletionHandler());
}

} // namespace ondrix
