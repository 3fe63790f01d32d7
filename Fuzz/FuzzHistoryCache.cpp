// A window's history cache from arbitrary bytes: reading gives no snapshots
// or snapshots whose filters and view states decode, compare and store
// without failing, and whose stored form reads back equal.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "DataSources/History/DataSourceStackHistoryCache.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace ondrix;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<HistorySnapshot>> snapshots = DataSourceStackHistoryCache::snapshots(bytes);
    if (!snapshots)
        return 0;
    if (snapshots->size() > DataSourceStackHistoryCache::maximumSnapshotCount)
        std::abort();
    for (qsizetype index = 0; index < snapshots->size(); ++index) {
        const HistorySnapshot &snapshot = snapshots->at(index);
        (void)snapshot.searchFilter();
        (void)snapshot.contentFilter();
        if (const auto viewState = snapshot.sectionListViewState()) {
            if (SectionListViewState::withPropertyDictionary(viewState->propertyDictionary()) != *viewState) {
                std::fprintf(stderr, "a view state read changed in its own stored form\n");
                std::abort();
            }
        }
        (void)snapshot.targetSectionIdentifier();
        (void)snapshot.isSimilar(snapshots->front());
        if (!(HistorySnapshot::withPropertyDictionary(snapshot.propertyDictionary()) == snapshot)) {
            std::fprintf(stderr, "a snapshot read changed in its own stored form\n");
            std::abort();
        }
    }
    return 0;
}
