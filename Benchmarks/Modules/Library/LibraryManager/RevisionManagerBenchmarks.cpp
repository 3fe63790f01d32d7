// Cost of a reported store change in the revision manager, with the four
// kinds of service a library has (two that take every change, two
// throttled): a change every service processed already, which must cost no
// more than lookups, and a burst of new changes of one store, which combine
// into the waiting updates.
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Modules/Library/LibraryManager/Components/RevisionManager/PassiveService.h"

namespace {

using ondrix::LibraryServiceType;

const QString storeIdentifier = QStringLiteral("BENCHMARK-STORE");

/// A service that only says what it wants.
class IdleService : public revisiontests::PassiveService<> {
public:
    IdleService(ondrix::LibraryManager &manager, LibraryServiceType type, std::optional<double> interval)
        : PassiveService(type, &manager), m_interval(interval) {}
    [[nodiscard]] std::optional<platform::TimeInterval> minimumUpdateInterval() const override { return m_interval; }

private:
    std::optional<double> m_interval;
};

/// A started library with a store manager and the four services, and a
/// revision manager of its own whose operation queue stays held (nothing
/// runs the main queue), so only the scheduling is measured.
struct Library {
    Library() {
        ondrix::LibraryComponentRegistry registry;
        registry.setComponentFactory(ondrix::LibraryComponentType::storeManager, [](ondrix::LibraryManager &manager) {
            return std::make_shared<ondrix::StoreManager>(manager);
        });
        const std::pair<LibraryServiceType, std::optional<double>> kinds[] = {
            {LibraryServiceType::uiDatabase, std::nullopt},
            {LibraryServiceType::fullTextSearchService, std::nullopt},
            {LibraryServiceType::cloudKitService, 10.0},
            {LibraryServiceType::mirrorService, 5.0},
        };
        QList<LibraryServiceType> types;
        for (const auto &[type, interval] : kinds) {
            types.append(type);
            registry.setServiceFactory(type, [type, interval](ondrix::LibraryManager &manager) {
                return std::make_shared<IdleService>(manager, type, interval);
            });
        }
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager}, types, registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        manager->component<ondrix::StoreManager>()->make(storeIdentifier);
        revisions = std::make_unique<ondrix::RevisionManager>(*manager);
        revisions->setup();
        revisions->awake();
        revisions->start(false);
    }
    ~Library() {
        revisions->tearDown();
        revisions.reset();
        manager->tearDown();
    }

    void report(const ondrix::Device &device, orvex::Timestamp timestamp) {
        revisions->processingQueue()->sync([&] {
            revisions->distributeUpdate(storeIdentifier, ondrix::StoreType::document, device, timestamp, {});
        });
    }

    QTemporaryDir folder;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::unique_ptr<ondrix::RevisionManager> revisions;
};

void BM_RevisionManagerDropsAChangeEveryServiceProcessed(benchmark::State &state) {
    Library library;
    const ondrix::Device device(QStringLiteral("BENCHMARK-DEVICE"));
    for (const auto &service : library.revisions->services())
        library.revisions->recordProcessedTimestamp(orvex::Timestamp(1000), storeIdentifier, ondrix::StoreType::document,
                                                    *service, device.identifier());
    for (auto _ : state)
        library.report(device, orvex::Timestamp(1000));
    if (!library.revisions->queuedUpdates().empty() || !library.revisions->throttledUpdates().empty())
        state.SkipWithError("a processed change was queued");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RevisionManagerDropsAChangeEveryServiceProcessed);

void BM_RevisionManagerCombinesABurstOfChanges(benchmark::State &state) {
    Library library;
    const ondrix::Device devices[] = {ondrix::Device(QStringLiteral("DEVICE-A")), ondrix::Device(QStringLiteral("DEVICE-B"))};
    qint64 timestamp = 0;
    for (auto _ : state) {
        ++timestamp;
        library.report(devices[timestamp % 2], orvex::Timestamp(timestamp));
    }
    if (library.revisions->queuedUpdates().size() > 1)
        state.SkipWithError("one store's changes did not combine");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RevisionManagerCombinesABurstOfChanges);

} // namespace
