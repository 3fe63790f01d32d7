/*
 * Builds a library manager on a given root folder, attaches a separately created Dropbox service
 * and tears both down again. Tests write a store, then either push it through the service with a
 * store update or run one listing whose paths and cursor go to the monitor, after which the
 * pending content can be inspected and downloaded. The monitor carries the state between these
 * steps: each listing begins at its cursor, and processing the result hands it the final one.
 */
#pragma once
// One library with the Dropbox service, for the service's tests over either
// Dropbox double (the in-memory one or the loopback HTTP server).
#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxListOperation.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitor.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/CloudServiceTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxTestSupport.h"

namespace dropboxtests {

using namespace ondrix;

/// One library with the Dropbox service, set up and awake but not started
/// (the tests drive listings and updates themselves).
class DropboxInstallation {
public:
    explicit DropboxInstallation(const QString &rootPath) {
        QDir().mkpath(rootPath + QStringLiteral("/Stores"));
        const LibraryComponentRegistry registry = cloudtests::recordingRegistry();
        // The list of services is empty because the Dropbox service is created by hand below, so
        // its setup, awake and tear-down calls have to be made here too.
        manager = LibraryManager::create(
            RootsConfiguration::custom(QUrl::fromLocalFile(rootPath), QUrl::fromLocalFile(rootPath)),
            QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::changeSetManager,
                                        LibraryComponentType::revisionManager},
            QList<LibraryServiceType>{}, registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        service = std::make_shared<DropboxService>(*manager);
        service->setup();
        service->awake();
    }
    // Runs in reverse of the setup: queued work drains first, then the monitor is cancelled and
    // reset, then the service and finally the manager it was built on are torn down.
    ~DropboxInstallation() {
        settle();
        if (const auto monitor = service->dropboxMonitor()) {
            monitor->operationQueue()->cancelAllOperations();
            monitor->reset();
        }
        service->tearDown();
        // Work queued before the tear-down ends before the service goes.
        settle();
        manager->tearDown();
    }
    void settle() const {
        // Waiting runs the main queue instead of blocking it, so work posted there can still
        // proceed while the operations finish.
        for (const auto &queue : {service->primaryOperationQueue(), service->cloudOperationQueue()})
            platform::DispatchQueue::main()->runUntil([&queue] { return queue->operationCount() == 0; },
                                                       dropboxtests::patience);
    }
    [[nodiscard]] StoreManager &stores() const { return *manager->component<StoreManager>(); }
    // Dereferences without a check, so the service must have a monitor when this is called; the
    // destructor tests for null instead.
    [[nodiscard]] DropboxMonitor &monitor() const { return *service->dropboxMonitor(); }

    std::shared_ptr<Store> write(const QString &storeIdentifier, const QVariantMap &values) {
        return cloudtests::writeStore(stores(), storeIdentifier, values);
    }
    [[nodiscard]] QVariantMap values(const QString &storeIdentifier) const {
        return cloudtests::storeValues(stores(), storeIdentifier);
    }
    /// The store update the revision manager would hand over: download, then upload.
    platform::ErrorPointer sync(const std::shared_ptr<Store> &store) {
        const StoreUpdateInfo info(store->identifier(), StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {},
                                   SourceTypes::local, std::nullopt);
        return cloudtests::await([&](auto done) { service->processUpdate(store, info, done); });
    }
    /// One listing of the monitor's loop, recorded.
    void listOnce() {
        auto listing = std::make_shared<DropboxListOperation>(service->rootDropboxPath(), true, monitor().cursor());
        // A fatal assertion returns from this helper only: after a failed listing nothing is
        // processed, but the calling test carries on.
        ASSERT_EQ(dropboxtests::run(listing), nullptr);
        monitor().process(*listing->subPaths(), *listing->finalCursor());
    }
    platform::ErrorPointer download() {
        return cloudtests::await([&](auto done) { service->enqueueRemoteUpdate(done); });
    }
    [[nodiscard]] QStringList pending(DropboxMonitor::ContentType type) const {
        QStringList result;
        const auto byStore = monitor().pendingContentIdentifiers(type);
        // Flattens the map to one entry per identifier, so store A with x and y gives "A/x" and
        // "A/y"; a store with no identifiers adds nothing.
        for (auto it = byStore.cbegin(); it != byStore.cend(); ++it)
            for (const QString &identifier : it.value())
                result.append(it.key() + QLatin1Char('/') + identifier);
        return result;
    }

    // Declared before the service so that this reference is released after the service's.
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<DropboxService> service;
};

} // namespace dropboxtests
