// CPU cost of syncing one edit through the sync engine: a library whose
// project store already holds many change sets in the cloud makes one more
// edit, which goes through the deletion pass, a remote update and an upload,
// and a second library downloads and applies it. The back end keeps the
// cloud in memory, so what is measured is the engine and the stores.
#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <atomic>
#include <memory>
#include <mutex>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Operations/OperationQueue.h"

namespace {

using namespace ondrix;

// Measures the sync of one edit between two libraries that share a cloud held in memory. The first
// library writes to its store and uploads the change sets into a shared map; the second compares
// that map with its manifest and applies what it lacks. Service calls only return operations,
// which the engine runs on its queues, so each sync or download is awaited by running the main
// queue until the completion has come and those queues are empty. The earlier edits are synced to
// both sides before timing starts.
const QString project = QStringLiteral("BENCHMARK-PROJECT");

// Shared by the services of both libraries, whose operations may run on different threads, so the
// map is touched only with the mutex held. Keying by change set identifier makes a repeated upload
// replace its entry instead of adding a second.
struct Cloud {
    std::mutex mutex;
    QMap<QString, ChangeSetPayload> changeSets;
};

/// Change sets only; each upload and download is one operation.
class InMemoryService : public CloudService {
public:
    InMemoryService(LibraryManager &manager, std::shared_ptr<Cloud> cloud) : CloudService(manager), m_cloud(std::move(cloud)) {}
    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return LibraryServiceType::cloudKitService; }
    [[nodiscard]] QString cloudServiceName() const override { return QStringLiteral("Benchmark Service"); }
    [[nodiscard]] QString cloudServiceHumanReadableName() const override { return QStringLiteral("Benchmark.db"); }
    Operations prepareForUploadOperations(Store &) override { return {}; }
    Operations uploadOperations(const QStringList &, Store &) override { return {}; }
    Operations uploadOperations(const QList<ChangeSetPayload> &payloads, Store &store, const QString &,
                                const MissingChangeSetFilter &) override {
        const QString identifier = store.identifier();
        // The payloads and the identifier are captured by value because the operation runs after
        // this call has returned. The service itself is captured as a bare pointer and must
        // outlive its queued operations.
        return {std::make_shared<orvex::AsynchronousOperation>([this, payloads, identifier](const auto &end) {
            QStringList sent;
            {
                // The lock covers just the copy into the map and is released before the manifest
                // and the completion are called, so neither runs with the cloud locked.
                const std::lock_guard lock(m_cloud->mutex);
                for (const ChangeSetPayload &payload : payloads) {
                    m_cloud->changeSets.insert(payload.changeSetIdentifier(), payload);
                    sent.append(payload.changeSetIdentifier());
                }
            }
            // Records the uploaded identifiers in this service's manifest, which
            // downloadOperations() consults to decide what is missing.
            cloudServiceManifest()->cacheChangeSetIdentifiersFromCloud(sent, identifier);
            end(nullptr);
        })};
    }
    Operations downloadOperations() override {
        return {std::make_shared<orvex::AsynchronousOperation>([this](const auto &end) {
            // Before anything has been recorded there may be no entry, and then every change set
            // in the cloud counts as missing.
            const auto entry = cloudServiceManifest()->manifestEntry(project);
            QList<ChangeSetPayload> missing;
            {
                const std::lock_guard lock(m_cloud->mutex);
                // The whole map is scanned on each download, so this part grows with the number of
                // earlier edits. as_const keeps the loop from detaching the map.
                for (const ChangeSetPayload &payload : std::as_const(m_cloud->changeSets))
                    if (!entry || !entry->changeSetIdentifiersInCloud().contains(payload.changeSetIdentifier()))
                        missing.append(payload);
            }
            // An exception must not leave the operation unfinished: it is turned into an error for
            // the completion, and the return keeps end from being called a second time.
            try {
                if (!missing.isEmpty())
                    (void)handleDownload(project, missing, {}, QVariant(QStringLiteral("token")));
            } catch (...) {
                end(errorFromCurrentException());
                return;
            }
            end(nullptr);
        })};
    }
    Operations deletionOperations(const QString &) override { return {}; }
    Operations removeAllStoresFromCloudOperations() override { return {}; }

private:
    std::shared_ptr<Cloud> m_cloud;
};

// One library on its own temporary folder, with its sync service. The folder is declared first and
// so is removed last, after the service and the manager have gone.
struct Installation {
    QTemporaryDir folder;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<InMemoryService> service;

    explicit Installation(const std::shared_ptr<Cloud> &cloud) {
        QDir().mkpath(folder.filePath(QStringLiteral("Stores")));
        // Just the store and change set managers are registered and requested. The service list
        // stays empty because the in-memory service is created by hand below, once the manager has
        // started.
        LibraryComponentRegistry registry;
        registry.setComponentFactory(LibraryComponentType::storeManager,
                                     [](LibraryManager &m) { return std::make_shared<StoreManager>(m); });
        registry.setComponentFactory(LibraryComponentType::changeSetManager,
                                     [](LibraryManager &m) { return std::make_shared<ChangeSetManager>(m); });
        manager = LibraryManager::create(
            RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
            QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::changeSetManager},
            QList<LibraryServiceType>{}, registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        service = std::make_shared<InMemoryService>(*manager, cloud);
        service->setup();
        service->awake();
        service->setIsEnabled(true);
    }
    ~Installation() {
        // The service was built on a reference to the manager, so it is torn down while the
        // manager is still up.
        service->tearDown();
        manager->tearDown();
    }
    StoreManager &stores() const { return *manager->component<StoreManager>(); }

    /// Runs `start` and the main queue until its completion has been called.
    template <typename Start>
    void await(Start &&start) {
        // Atomic because the completion may arrive on another thread. It is captured by reference,
        // so this frame has to stay alive until the completion has run.
        std::atomic<bool> done = false;
        start([&done](platform::ErrorPointer) { done = true; });
        platform::DispatchQueue::main()->runUntil([&done] { return done.load(); }, std::chrono::minutes(5));
        // The completion can come before the last operation has left its queue. Waiting for both
        // queues to empty keeps leftovers of one sync out of the next.
        for (const auto &queue : {service->primaryOperationQueue(), service->cloudOperationQueue()})
            platform::DispatchQueue::main()->runUntil([&queue] { return queue->operationCount() == 0; },
                                                       std::chrono::minutes(5));
    }
    void sync(const std::shared_ptr<Store> &store) {
        const StoreUpdateInfo info(project, StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {},
                                   SourceTypes::local, std::nullopt);
        await([&](auto done) { service->processUpdate(store, info, done); });
    }
    void download() {
        await([&](auto done) { service->enqueueRemoteUpdate(done); });
    }
};

/// state.range(0) earlier edits, each its own change set, already in step.
void BM_SyncOneEdit(benchmark::State &state) {
    auto cloud = std::make_shared<Cloud>();
    Installation here(cloud);
    Installation there(cloud);
    const auto store = here.stores().make(project);
    // Change sets are generated after each single write, so the edits stay separate instead of
    // being gathered into one. For an argument of 100, P0 to P99 each get their own.
    for (int64_t index = 0; index < state.range(0); ++index) {
        store->setEntriesFromDictionary({{QStringLiteral("Paragraph:P%1:text").arg(index), QStringLiteral("text")}});
        (void)here.manager->component<ChangeSetManager>()->generateNewChangeSets(*store, store->deviceIdentifier());
    }
    // Uploads the backlog and brings the second library level with it, so the loop below carries
    // one new edit at a time.
    here.sync(store);
    there.download();

    int64_t edit = 0;
    for (auto _ : state) {
        // The counter gives each iteration a new value for the same key ("edit 1", "edit 2"), so
        // there is a real change to send every time.
        store->setEntriesFromDictionary({{QStringLiteral("Paragraph:P0:text"), QStringLiteral("edit %1").arg(++edit)}});
        here.sync(store);
        there.download();
    }
    state.SetItemsProcessed(state.iterations());
}
// Process CPU time is measured because the engine works on operation queues, whose threads the
// main thread's CPU time would leave out.
BENCHMARK(BM_SyncOneEdit)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
