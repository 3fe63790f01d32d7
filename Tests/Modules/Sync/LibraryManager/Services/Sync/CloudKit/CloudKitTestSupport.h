/*
 * Builds a running library in a test's own folder and attaches a cloud service to it by hand, so a
 * test can choose the database. Local reads and writes go through the manager's store component,
 * while sending and fetching go through the service. Both of those block until the service calls
 * back and return its error, null on success.
 */
#pragma once
// Installations of a library whose cloud service works in a given cloud
// database: a folder container several of them share, or one in memory.
#include <functional>
#include <memory>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "Modules/Sync/LibraryManager/Services/Sync/CloudServiceTestSupport.h"

namespace cloudtests {

using namespace ondrix;

/// A library with a store manager and a change-set manager whose cloud
/// service works in the given database.
class CloudKitInstallation {
public:
    CloudKitInstallation(const QString &rootPath, const std::function<CloudDatabase(const QString &device)> &database) {
        QDir().mkpath(rootPath + QStringLiteral("/Stores"));
        const LibraryComponentRegistry registry = cloudtests::recordingRegistry();
        // The service list stays empty because the cloud service is created separately below,
        // which leaves room to give it a database before its setup.
        manager = LibraryManager::create(
            RootsConfiguration::custom(QUrl::fromLocalFile(rootPath), QUrl::fromLocalFile(rootPath)),
            QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::changeSetManager,
                                        LibraryComponentType::revisionManager},
            QList<LibraryServiceType>{}, registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        service = std::make_shared<CloudKitService>(*manager);
        // The factory needs the device identifier, so the manager has to exist by now.
        service->setDatabase(database(manager->currentDeviceIdentifier()));
        service->setup();
        service->awake();
        service->setIsEnabled(true);
    }
    ~CloudKitInstallation() {
        // Queued work is drained while service and manager are both still up; then they are torn
        // down in reverse order of creation.
        settle();
        service->tearDown();
        manager->tearDown();
    }
    void settle() const {
        // Runs the main queue while waiting, so work posted there can proceed. Each queue gets its
        // own 20 seconds, at most 40 in all.
        for (const auto &queue : {service->primaryOperationQueue(), service->cloudOperationQueue()})
            platform::DispatchQueue::main()->runUntil([&queue] { return queue->operationCount() == 0; },
                                                       std::chrono::seconds(20));
    }
    [[nodiscard]] StoreManager &stores() const { return *manager->component<StoreManager>(); }
    std::shared_ptr<Store> write(const QString &storeIdentifier, const QVariantMap &values) {
        return cloudtests::writeStore(stores(), storeIdentifier, values);
    }
    [[nodiscard]] QVariantMap values(const QString &storeIdentifier) const {
        return cloudtests::storeValues(stores(), storeIdentifier);
    }
    platform::ErrorPointer sync(const std::shared_ptr<Store> &store) {
        // Describes the store as a locally changed document, with default timestamps.
        const StoreUpdateInfo info(store->identifier(), StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {},
                                   SourceTypes::local, std::nullopt);
        return await([&](auto done) { service->processUpdate(store, info, done); });
    }
    platform::ErrorPointer download() {
        return await([&](auto done) { service->enqueueRemoteUpdate(done); });
    }

    // Declared before the service, so it is released after it.
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<CloudKitService> service;
};

} // namespace cloudtests
