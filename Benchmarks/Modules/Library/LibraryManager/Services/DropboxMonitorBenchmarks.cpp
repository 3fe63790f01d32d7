// The Dropbox monitor's work per listing: a first full listing of a large
// library tree (every path classified and looked up in the manifest, every
// entry new), and an incremental listing of a few new change sets against a
// manifest that already holds the large tree.
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitor.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace {

using namespace ondrix;

/// `stores` stores of `perStore` change sets and a tenth as many blobs each.
QStringList tree(int stores, int perStore, const QString &suffix = QString()) {
    QStringList paths{QStringLiteral("/sync")};
    for (int store = 0; store < stores; ++store) {
        const QString folder = QStringLiteral("/sync/S%1").arg(store);
        paths.append(folder);
        for (int item = 0; item < perStore; ++item) {
            paths.append(folder + QStringLiteral("/C%1-%2").arg(item).arg(suffix));
            if (item % 10 == 0)
                paths.append(folder + QStringLiteral("/blobs/B%1-%2").arg(item).arg(suffix));
        }
    }
    return paths;
}

struct Library {
    QTemporaryDir folder;
    std::shared_ptr<LibraryManager> manager = LibraryManager::create(
        RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
        QList<LibraryComponentType>{}, QList<LibraryServiceType>{}, LibraryComponentRegistry());

    std::shared_ptr<DropboxMonitor> monitor(const QString &name) {
        auto made = std::make_shared<DropboxMonitor>(QStringLiteral("/sync"),
                                                     QUrl::fromLocalFile(folder.filePath(name)), *manager);
        made->setRemoteUpdateRequest([] {});
        return made;
    }
};

void BM_DropboxMonitorFirstListing(benchmark::State &state) {
    orvex::Log().setLevel(orvex::Logger::Level::error);
    Library library;
    const QStringList paths = tree(20, int(state.range(0)) / 20);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto monitor = library.monitor(QStringLiteral("Monitor%1").arg(round++));
        state.ResumeTiming();
        monitor->process(paths, QStringLiteral("cursor"));
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_DropboxMonitorFirstListing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DropboxMonitorIncrementalListing(benchmark::State &state) {
    orvex::Log().setLevel(orvex::Logger::Level::error);
    Library library;
    const auto monitor = library.monitor(QStringLiteral("Monitor"));
    monitor->process(tree(20, int(state.range(0)) / 20), QStringLiteral("cursor"));
    int round = 0;
    for (auto _ : state) {
        const QStringList changed = tree(1, 5, QStringLiteral("r%1").arg(round++)).mid(2);
        monitor->process(changed, QStringLiteral("cursor"));
    }
}
BENCHMARK(BM_DropboxMonitorIncrementalListing)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
