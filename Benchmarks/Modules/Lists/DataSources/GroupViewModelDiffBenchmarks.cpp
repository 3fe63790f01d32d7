// The note list's group diff at library scale: two lists of 10,000 notes in
// 100 groups, the newer one with three groups moved, a tenth of the notes
// moved inside their groups and some notes added and removed.
//
//   PlainFetch       fetching the same 10,000 rows (identifier and group)
//                    from the object store: what any list update costs at least.
//   GroupDiff        the diff of the two lists, moves inferred. Counters:
//                    frame_fraction (time against a 16.7 ms frame) and
//                    fetch_ratio (time against PlainFetch, measured in the
//                    same run before the diff; the goal is at most 3).
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <random>
#include "DataSources/SectionList/GroupViewModelDiff.h"
#include "DataSources/SectionList/SectionListItemGroupViewModel.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both the lists and the note store are sized by these two constants, so the diff and the fetch it
// is compared with stay at the same 100 x 100 = 10,000 notes when either is changed.
constexpr int groupCount = 100;
constexpr int notesPerGroup = 100;

QString noteIdentifier(int group, int note) { return QStringLiteral("G%1-N%2").arg(group).arg(note); }

using Groups = QList<ondrix::SectionListItemGroupViewModel>;

// The two lists share the row objects of the notes they have in common; only the order, the added
// rows and the groups around them differ.
struct Lists {
    Groups old;
    Groups updated;
};

// The generator has a fixed seed and its raw output is reduced with a plain remainder, so every
// run diffs the same pair of lists.
Lists makeLists() {
    std::mt19937 random(11);
    QList<QList<ondrix::SectionListItemViewModelPtr>> rows(groupCount);
    for (int group = 0; group < groupCount; ++group) {
        for (int note = 0; note < notesPerGroup; ++note)
            rows[group].append(std::make_shared<ondrix::SectionListItemViewModel>(noteIdentifier(group, note)));
    }
    Lists lists;
    for (int group = 0; group < groupCount; ++group)
        lists.old.append(ondrix::SectionListItemGroupViewModel(QStringLiteral("G%1").arg(group), QStringLiteral("Group"),
                                                               std::nullopt, false, false, rows[group]));
    for (int group = 0; group < groupCount; ++group) {
        QList<ondrix::SectionListItemViewModelPtr> items = rows[group];
        // Ten moves for 100 notes. A draw may hit the same note twice or give equal positions, so
        // ten is the upper bound of notes picked up, while the rows between two positions shift by
        // one.
        for (int move = 0; move < notesPerGroup / 10; ++move) {
            const int from = int(random() % quint32(items.size()));
            const int to = int(random() % quint32(items.size()));
            items.move(from, to);
        }
        // One row out and one in keeps the group at 100. The insert position is drawn from the 99
        // rows left, 0 to 98, so the new row never lands last.
        items.removeAt(int(random() % quint32(items.size())));
        items.insert(int(random() % quint32(items.size())),
                     std::make_shared<ondrix::SectionListItemViewModel>(noteIdentifier(group, 1000)));
        lists.updated.append(ondrix::SectionListItemGroupViewModel(QStringLiteral("G%1").arg(group),
                                                                   QStringLiteral("Group"), std::nullopt, false, false,
                                                                   items));
    }
    // Each move works on the order the previous one left. G3 goes to 60, is pushed to 61 when G70
    // goes to 10, and ends at 62 once G99 is in front, with G70 at 11.
    lists.updated.move(3, 60);
    lists.updated.move(70, 10);
    lists.updated.move(99, 0);
    return lists;
}

class NoteStore {
public:
    NoteStore() {
        using orvex::AttributeType;
        auto model = std::make_shared<orvex::ManagedObjectModel>(
            QList<orvex::EntityDescription>{orvex::EntityDescription(
                QStringLiteral("Note"), {{QStringLiteral("identifier"), AttributeType::string, false, true, {}},
                                         {QStringLiteral("group"), AttributeType::string, false, false, {}}})},
            1);
        m_store = std::make_shared<orvex::PersistentStore>(model, m_folder.filePath(QStringLiteral("notes.db")));
        m_context = orvex::ManagedObjectContext::create(orvex::ManagedObjectContext::ConcurrencyType::mainQueue, m_store);
        for (int group = 0; group < groupCount; ++group) {
            for (int note = 0; note < notesPerGroup; ++note) {
                auto object = m_context->insertNewObject(QStringLiteral("Note"));
                object->setValue(noteIdentifier(group, note), QStringLiteral("identifier"));
                object->setValue(QStringLiteral("G%1").arg(group), QStringLiteral("group"));
            }
        }
        // The fetches read through contexts of their own that share just the store with this one,
        // so the rows have to be saved first.
        m_context->save();
    }

    // Reads the identifier of every fetched object, so that the cost of getting at the values is
    // included. The sum of lengths is 68,000 when all rows come back: 3 fixed characters each,
    // plus 38,000 digits.
    qsizetype fetchAll() {
        // A fresh context each time, so no fetch is answered from the one before.
        auto context =
            orvex::ManagedObjectContext::create(orvex::ManagedObjectContext::ConcurrencyType::mainQueue, m_store);
        orvex::FetchRequest request;
        request.entityName = QStringLiteral("Note");
        request.sortDescriptors = {{QStringLiteral("group"), true}, {QStringLiteral("identifier"), true}};
        qsizetype length = 0;
        for (const auto &object : context->fetch(request))
            length += object->value(QStringLiteral("identifier")).toString().size();
        return length;
    }

private:
    // Declared first so that it is destroyed last: the folder is removed after the context and the
    // store have been let go.
    QTemporaryDir m_folder;
    std::shared_ptr<orvex::PersistentStore> m_store;
    std::shared_ptr<orvex::ManagedObjectContext> m_context;
};

// The first fetch is left out of the mean, which keeps one-time costs from making the fetch look
// slow and the ratio too good.
double secondsPerFetch(NoteStore &store) {
    constexpr int rounds = 5;
    (void)store.fetchAll();
    const auto start = Clock::now();
    for (int round = 0; round < rounds; ++round)
        benchmark::DoNotOptimize(store.fetchAll());
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

void PlainFetch(benchmark::State &state) {
    // Filled once, outside the loop; an iteration covers a new context and its fetch.
    NoteStore store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.fetchAll());
}
BENCHMARK(PlainFetch)->Unit(benchmark::kMillisecond);

void GroupDiff(benchmark::State &state) {
    const Lists lists = makeLists();
    double fetchSeconds = 0;
    {
        // The inner scope tears the store down before the first diff is timed.
        NoteStore store;
        fetchSeconds = secondsPerFetch(store);
    }
    double total = 0;
    for (auto _ : state) {
        // Timed by hand because the counters need the seconds per diff. This covers the
        // construction alone, whereas the benchmark's own time also includes destroying the diff.
        const auto start = Clock::now();
        const ondrix::GroupViewModelDiff diff(lists.old, lists.updated, true);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(diff.indicesToMove().size());
    }
    const double perDiff = total / double(state.iterations());
    // Seconds over seconds: a diff of 8.35 ms gives 0.5 here, and against a fetch of 4.175 ms a
    // fetch_ratio of 2.
    state.counters["frame_fraction"] = perDiff / 0.0167;
    state.counters["fetch_ratio"] = perDiff / fetchSeconds;
}
BENCHMARK(GroupDiff)->Unit(benchmark::kMillisecond);

} // namespace
