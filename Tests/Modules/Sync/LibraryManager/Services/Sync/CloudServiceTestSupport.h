#pragma once
// The sync engine's tests: a cloud held in memory that several libraries
// share, a back end over it that records what the engine asks of it and
// fails on request, and a library with a store manager and a change-set
// manager over a scratch folder.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <mutex>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreManagerTestSupport.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Operations/OperationQueue.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/TestSupport.h"

namespace cloudtests {

/// What the cloud holds of one store.
struct CloudStore {
    QMap<QString, ondrix::ChangeSetPayload> changeSets;   // by identifier
    QMap<QString, QByteArray> blobs;
    bool prepared = false;
    bool deleted = false;
};

/// A cloud in memory: each upload and deletion is one step, and each step
/// raises the cloud's position, which a download's token records.
class MemoryCloud {
public:
    std::mutex mutex;
    QMap<QString, CloudStore> stores;
    QStringList journal;                 // "prepare S", "changeSets S dev [ids]", "blobs S [ids]", "delete S", "removeAll"
    QSet<QString> failingSteps;          // journal words that fail: "prepare", "changeSets", "blobs", "download", "delete";
                                         // or one store's step: "prepare S", "delete S"

    void record(const QString &line) {
        const std::lock_guard lock(mutex);
        journal.append(line);
    }
    [[nodiscard]] QStringList journalSnapshot() {
        const std::lock_guard lock(mutex);
        return journal;
    }
    [[nodiscard]] bool fails(const QString &step) {
        const std::lock_guard lock(mutex);
        return failingSteps.contains(step);
    }
};

inline platform::ErrorPointer cloudError(const QString &step) {
    return std::make_shared<platform::Error>(QStringLiteral("MemoryCloud"), 1, step + QStringLiteral(" failed"));
}

/// A back end over a MemoryCloud. Its download hands every store's change
/// sets and blobs that the sync manifest does not list yet to the engine.
class MemoryCloudService : public ondrix::CloudService {
public:
    MemoryCloudService(ondrix::LibraryManager &manager, std::shared_ptr<MemoryCloud> cloud, bool ordered = true)
        : CloudService(manager), m_cloud(std::move(cloud)), m_ordered(ordered) {}

    [[nodiscard]] ondrix::LibraryServiceType libraryServiceType() const override {
        return ondrix::LibraryServiceType::cloudKitService;
    }
    [[nodiscard]] QString cloudServiceName() const override { return QStringLiteral("Memory Service"); }
    [[nodiscard]] QString cloudServiceHumanReadableName() const override { return QStringLiteral("MemoryService.db"); }
    [[nodiscard]] bool changeSetsOrderIsGuaranteed() const override { return m_ordered; }

    Operations prepareForUploadOperations(ondrix::Store &store) override {
        const QString identifier = store.identifier();
        return {step(QStringLiteral("prepare"), QStringLiteral("prepare ") + identifier,
                     [this, identifier] { m_cloud->stores[identifier].prepared = true; })};
    }

    Operations uploadOperations(const QList<ondrix::ChangeSetPayload> &payloads, ondrix::Store &store,
                                const QString &device, const MissingChangeSetFilter &filter) override {
        {
            // Stores handed over together are prepared side by side.
            const std::lock_guard lock(m_orderMutex);
            uploadedPayloadOrder.append(payloads);
        }
        const QString identifier = store.identifier();
        return {std::make_shared<orvex::AsynchronousOperation>(
            [this, payloads, identifier, device, filter](const orvex::AsynchronousOperation::EndCallback &end) {
                if (m_cloud->fails(QStringLiteral("changeSets"))) {
                    end(cloudError(QStringLiteral("changeSets")));
                    return;
                }
                QSet<QString> candidates;
                for (const auto &payload : payloads)
                    candidates.insert(payload.changeSetIdentifier());
                const QSet<QString> missing = filter(device, candidates);
                QStringList sent;
                {
                    const std::lock_guard lock(m_cloud->mutex);
                    for (const auto &payload : payloads)
                        if (missing.contains(payload.changeSetIdentifier())) {
                            m_cloud->stores[identifier].changeSets.insert(payload.changeSetIdentifier(), payload);
                            sent.append(payload.changeSetIdentifier());
                        }
                }
                m_cloud->record(QStringLiteral("changeSets ") + identifier + QLatin1Char(' ') + device + QLatin1Char(' ')
                                + QString::number(sent.size()));
                cloudServiceManifest()->cacheChangeSetIdentifiersFromCloud(sent, identifier);
                end(nullptr);
            })};
    }

    Operations uploadOperations(const QStringList &blobs, ondrix::Store &store) override {
        if (blobs.isEmpty())
            return {};
        std::shared_ptr<ondrix::Store> kept = storeManagerOf().store(store.identifier(), false);
        const QString identifier = store.identifier();
        return {std::make_shared<orvex::AsynchronousOperation>(
            [this, blobs, identifier, kept](const orvex::AsynchronousOperation::EndCallback &end) {
                if (m_cloud->fails(QStringLiteral("blobs"))) {
                    end(cloudError(QStringLiteral("blobs")));
                    return;
                }
                {
                    const std::lock_guard lock(m_cloud->mutex);
                    for (const QString &blob : blobs)
                        m_cloud->stores[identifier].blobs.insert(blob, kept->blobDataAtPath(blob));
                }
                m_cloud->record(QStringLiteral("blobs ") + identifier + QLatin1Char(' ') + QString::number(blobs.size()));
                cloudServiceManifest()->cacheBlobIdentifiersFromCloud(blobs, identifier);
                end(nullptr);
            })};
    }

    Operations downloadOperations() override {
        return {std::make_shared<orvex::AsynchronousOperation>([this](const orvex::AsynchronousOperation::EndCallback &end) {
            if (m_cloud->fails(QStringLiteral("download"))) {
                end(cloudError(QStringLiteral("download")));
                return;
            }
            QMap<QString, CloudStore> snapshot;
            {
                const std::lock_guard lock(m_cloud->mutex);
                snapshot = m_cloud->stores;
            }
            try {
                for (auto store = snapshot.cbegin(); store != snapshot.cend(); ++store) {
                    if (store->deleted) {
                        handleDeletion(store.key());
                        continue;
                    }
                    const auto entry = cloudServiceManifest()->manifestEntry(store.key());
                    QList<ondrix::ChangeSetPayload> payloads;
                    for (const auto &payload : store->changeSets)
                        if (!entry || !entry->changeSetIdentifiersInCloud().contains(payload.changeSetIdentifier()))
                            payloads.append(payload);
                    QList<DownloadedBlob> blobs;
                    for (auto blob = store->blobs.cbegin(); blob != store->blobs.cend(); ++blob) {
                        if (entry && entry->blobIdentifiersInCloud().contains(blob.key()))
                            continue;
                        const QString path = m_downloads.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
                        QFile file(path);
                        if (!file.open(QIODevice::WriteOnly) || file.write(blob.value()) != blob.value().size())
                            throw platform::Error(QStringLiteral("MemoryCloud"), 2, QStringLiteral("temporary file"));
                        file.close();
                        blobs.append({blob.key(), QUrl::fromLocalFile(path)});
                    }
                    if (payloads.isEmpty() && blobs.isEmpty())
                        continue;
                    try {
                        appliedByDownload.append(handleDownload(store.key(), payloads, blobs,
                                                                QVariant(QString::number(store->changeSets.size()))));
                    } catch (const ondrix::CloudServiceDownloadError &error) {
                        if (error.errorCase() != ondrix::CloudServiceDownloadError::Case::missingStore)
                            throw;
                    }
                }
            } catch (...) {
                end(errorFromCurrentException());
                return;
            }
            end(nullptr);
        })};
    }

    Operations deletionOperations(const QString &storeIdentifier) override {
        return {step(QStringLiteral("delete"), QStringLiteral("delete ") + storeIdentifier,
                     [this, storeIdentifier] { m_cloud->stores[storeIdentifier].deleted = true; })};
    }

    Operations removeAllStoresFromCloudOperations() override {
        return {step(QStringLiteral("removeAll"), QStringLiteral("removeAll"), [this] { m_cloud->stores.clear(); })};
    }

    /// What the uploads were given, in the order their preparations asked;
    /// read it once the uploads ended.
    QList<ondrix::ChangeSetPayload> uploadedPayloadOrder;
    QStringList appliedByDownload;

private:
    ondrix::StoreManager &storeManagerOf() { return *libraryManager().component<ondrix::StoreManager>(); }

    /// One operation that fails when its word or its whole line is in
    /// `failingSteps`, and otherwise changes the cloud under its lock and
    /// journals `line`.
    orvex::AsynchronousOperationPtr step(const QString &word, const QString &line, std::function<void()> change) {
        return std::make_shared<orvex::AsynchronousOperation>(
            [this, word, line, change](const orvex::AsynchronousOperation::EndCallback &end) {
                if (m_cloud->fails(word) || m_cloud->fails(line)) {
                    end(cloudError(word));
                    return;
                }
                {
                    const std::lock_guard lock(m_cloud->mutex);
                    change();
                }
                m_cloud->record(line);
                end(nullptr);
            });
    }

    std::mutex m_orderMutex;
    std::shared_ptr<MemoryCloud> m_cloud;
    bool m_ordered;
    testsupport::ScratchFolder m_downloads;
};

/// The components every syncing test library has: a store manager, a
/// change-set manager and a revision manager that only records.
inline ondrix::LibraryComponentRegistry recordingRegistry() {
    ondrix::LibraryComponentRegistry registry;
    registry.setComponentFactory(ondrix::LibraryComponentType::storeManager, [](ondrix::LibraryManager &manager) {
        return std::make_shared<ondrix::StoreManager>(manager);
    });
    registry.setComponentFactory(ondrix::LibraryComponentType::changeSetManager, [](ondrix::LibraryManager &manager) {
        return std::make_shared<ondrix::ChangeSetManager>(manager);
    });
    registry.setComponentFactory(ondrix::LibraryComponentType::revisionManager, [](ondrix::LibraryManager &manager) {
        return std::make_shared<storemanagertests::RecordingRevisionManager>(manager);
    });
    return registry;
}

/// A project store with the given values written, made when it does not exist.
inline std::shared_ptr<ondrix::Store> writeStore(ondrix::StoreManager &stores, const QString &storeIdentifier,
                                                 const QVariantMap &values) {
    std::shared_ptr<ondrix::Store> store =
        stores.storeExists(storeIdentifier) ? stores.store(storeIdentifier, true) : stores.make(storeIdentifier);
    store->setEntriesFromDictionary(values);
    return store;
}

/// The latest value of every key of a store, none when it does not exist.
inline QVariantMap storeValues(ondrix::StoreManager &stores, const QString &storeIdentifier) {
    QVariantMap result;
    if (!stores.storeExists(storeIdentifier))
        return result;
    for (const orvex::ChangeRecord &record :
         stores.store(storeIdentifier, true)->fetchMostRecentChangesMatchingKeyPrefix(QString()))
        result.insert(record.key(), record.propertyList());
    return result;
}

/// One installation: a library with a store manager, a change-set manager
/// and a revision manager that only records, and a MemoryCloudService that
/// the test drives itself.
class Installation {
public:
    Installation(const QString &rootPath, std::shared_ptr<MemoryCloud> cloud, bool ordered = true) {
        QDir().mkpath(rootPath + QStringLiteral("/Stores"));
        const ondrix::LibraryComponentRegistry registry = cloudtests::recordingRegistry();
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(rootPath), QUrl::fromLocalFile(rootPath)),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager,
                                                ondrix::LibraryComponentType::changeSetManager,
                                                ondrix::LibraryComponentType::revisionManager},
            QList<ondrix::LibraryServiceType>{}, registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        service = std::make_shared<MemoryCloudService>(*manager, std::move(cloud), ordered);
        service->setup();
        service->awake();
    }
    ~Installation() {
        if (service->state() < ondrix::LibraryComponentState::tearingDown) {
            settle();
            service->tearDown();
        }
        if (manager->state() < ondrix::LibraryComponentState::tearingDown)
            manager->tearDown();
    }

    /// Waits until both of the service's queues are empty (the service is
    /// not started here, so its own waitUntilFinished does nothing).
    void settle() const {
        for (const auto &queue : {service->primaryOperationQueue(), service->cloudOperationQueue()})
            platform::DispatchQueue::main()->runUntil([&queue] { return queue->operationCount() == 0; },
                                                       std::chrono::seconds(20));
    }
    [[nodiscard]] ondrix::StoreManager &stores() const { return *manager->component<ondrix::StoreManager>(); }
    [[nodiscard]] ondrix::ChangeSetManager &changeSets() const { return *manager->component<ondrix::ChangeSetManager>(); }
    [[nodiscard]] ondrix::CloudServiceManifest &syncManifest() const { return *service->cloudServiceManifest(); }

    /// A project store with the given values written by this installation.
    std::shared_ptr<ondrix::Store> write(const QString &storeIdentifier, const QVariantMap &values) {
        return cloudtests::writeStore(stores(), storeIdentifier, values);
    }
    /// The latest value of every key of a store, none when it does not exist.
    [[nodiscard]] QVariantMap values(const QString &storeIdentifier) const {
        return cloudtests::storeValues(stores(), storeIdentifier);
    }

    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<MemoryCloudService> service;
};

/// Runs the main queue until `done` holds; the engine posts its
/// notifications there synchronously.
inline bool runUntil(const std::function<bool()> &done) {
    return platform::DispatchQueue::main()->runUntil(done, std::chrono::seconds(20));
}

/// Waits for an asynchronous call with an error completion and returns its error.
template <typename Start>
platform::ErrorPointer await(Start &&start) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<platform::ErrorPointer>();
    start([finished, result](platform::ErrorPointer error) {
        *result = error;
        finished->store(true);
    });
    EXPECT_TRUE(runUntil([&] { return finished->load(); }));
    return *result;
}

/// Records the engine's notifications of one service, in order.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const ondrix::CloudService &service) {
        for (const QString &name :
             {ondrix::CloudService::didBeginDownloadNotification, ondrix::CloudService::didFinishDownloadNotification,
              ondrix::CloudService::didBeginUploadNotification, ondrix::CloudService::didFinishUploadNotification,
              ondrix::CloudService::didDownloadBlobsNotification})
            m_tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, &service, [this, name](const platform::Notification &) {
                    const std::lock_guard lock(m_mutex);
                    m_names.append(QString(name).remove(QStringLiteral("cloudService")));
                }));
    }
    ~NotificationRecorder() {
        for (const platform::NotificationToken &token : m_tokens)
            platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    NotificationRecorder(const NotificationRecorder &) = delete;
    NotificationRecorder &operator=(const NotificationRecorder &) = delete;
    [[nodiscard]] QStringList names() {
        const std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    std::mutex m_mutex;
    QStringList m_names;
    std::vector<platform::NotificationToken> m_tokens;
};

} // namespace cloudtests
