// The UI database at library scale. A synthetic library has P projects of
// 100 notes of 10 paragraphs (a tag on every fifth paragraph, a person on
// every tenth); the argument is P, and 500 is the full size of 50,000 notes
// and 500,000 paragraphs.
//
//   MirrorBuild       every project arrives as one update run from its store,
//                     as when the database is built from the stores; the time
//                     is that of the runs (making the records is outside it).
//                     Counters: objects mirrored, peak_rss_mb of the process
//                     (run this benchmark alone for a clean figure).
//   SectionsInMonth   the notes of one month with their paragraphs, tags and
//                     people (`sectionsIn` with the parts a note list loads),
//                     out of P * 100 notes dated across one year.
//   UnsavedWrite      P projects written through the UI database one after
//                     another with no save in between, then saved once: every
//                     write's fetches look through a growing set of pending
//                     changes.
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <chrono>
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/AttributedString.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int notesPerProject = 100;
constexpr int paragraphsPerNote = 10;

QString number(int value) { return QString::number(value).rightJustified(6, u'0'); }

/// Project `index`: its notes dated one after another across 2026.
ondrix::Document syntheticProject(int index, int projectCount) {
    const QString project = QStringLiteral("D-") + number(index);
    ondrix::Document document = ondrix::Document::withIdentifier(project);
    document.setTitle(QStringLiteral("Project %1").arg(index));
    const platform::Date yearStart = platform::Date::withTimeIntervalSince1970(1767225600.0);   // 2026-01-01 UTC
    const double spacing = 365.0 * 86400.0 / double(projectCount * notesPerProject);
    QList<ondrix::Section> notes;
    for (int n = 0; n < notesPerProject; ++n) {
        const int serial = n * projectCount + index;
        ondrix::Section note;
        note.setIdentifier(project + QStringLiteral("-N") + number(n));
        note.setStoreIdentifier(project);
        note.setTitle(QStringLiteral("Note %1").arg(serial));
        note.setPriority(float(n));
        const platform::Date start = yearStart.addingTimeInterval(double(serial) * spacing);
        note.setStartDate(start);
        note.setEndDate(start.addingTimeInterval(3600));
        QList<ondrix::Paragraph> paragraphs;
        for (int p = 0; p < paragraphsPerNote; ++p) {
            ondrix::Paragraph paragraph =
                ondrix::Paragraph::withIdentifier(note.identifier() + QStringLiteral("-P") + QString::number(p), note, float(p));
            paragraph.setContentText(platform::AttributedString(
                QStringLiteral("Paragraph %1 of note %2, an ordinary line of text with a few words.").arg(p).arg(serial)));
            if (p % 5 == 0) {
                ondrix::Tag tag(paragraph.identifier() + QStringLiteral("-T"), QStringLiteral("tag%1").arg(p), std::nullopt,
                                paragraph.identifier(), note.identifier());
                tag.setStoreIdentifier(project);
                paragraph.setTags({tag});
            }
            if (p == 0) {
                ondrix::Person person(paragraph.identifier() + QStringLiteral("-U"), QStringLiteral("Person %1").arg(index % 50),
                                      std::nullopt, paragraph.identifier(), note.identifier());
                person.setStoreIdentifier(project);
                paragraph.setPeople({person});
            }
            paragraphs.append(paragraph);
        }
        note.setParagraphs(paragraphs);
        notes.append(note);
    }
    document.setSections(notes);
    return document;
}

void addRecord(ondrix::StoreUpdateInfo::PropertyChanges &changes, const QString &modelType, const QString &identifier,
               const QVariantMap &dictionary) {
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        changes.insert(ondrix::PropertyChangeIdentifier(modelType, identifier, it.key()), it.value());
}

/// Every record of the project as its store reports it.
ondrix::StoreUpdateInfo::PropertyChanges recordsOf(const ondrix::Document &document) {
    ondrix::StoreUpdateInfo::PropertyChanges changes;
    addRecord(changes, QStringLiteral("Document"), document.identifier(), document.propertyDictionaryExcludingChildren());
    for (const ondrix::Section &note : document.sections()) {
        addRecord(changes, QStringLiteral("Section"), note.identifier(), note.propertyDictionaryExcludingChildren());
        for (const ondrix::Paragraph &paragraph : note.paragraphs()) {
            addRecord(changes, QStringLiteral("Paragraph"), paragraph.identifier(), paragraph.propertyDictionaryExcludingChildren());
            for (const ondrix::Tag &tag : paragraph.tags())
                addRecord(changes, QStringLiteral("Tag"), tag.identifier(), tag.propertyDictionary());
            for (const ondrix::Person &person : paragraph.people())
                addRecord(changes, QStringLiteral("Person"), person.identifier(), person.propertyDictionary());
        }
    }
    return changes;
}

struct QueryLibrary {
    QueryLibrary() {
        const QUrl root = QUrl::fromLocalFile(folder.path());
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
                                                 QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase},
                                                 ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        database->awake();
        database->start(false);
    }
    ~QueryLibrary() {
        manager->waitUntilFinished();
        manager->tearDown();
    }
    QTemporaryDir folder;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
};

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

void MirrorBuild(benchmark::State &state) {
    const int projectCount = int(state.range(0));
    double objects = 0;
    for (auto _ : state) {
        QueryLibrary library;
        double seconds = 0;
        for (int index = 0; index < projectCount; ++index) {
            const ondrix::Document document = syntheticProject(index, projectCount);
            const std::shared_ptr<ondrix::Store> store = library.database->store(document.identifier(), true);
            ondrix::StoreUpdateInfo info(document.identifier(), ondrix::StoreType::document, {}, {}, recordsOf(document),
                                         ondrix::SourceTypes::remote, std::nullopt);
            const auto started = Clock::now();
            library.database->processUpdate(store, info, [](platform::ErrorPointer error) {
                if (error)
                    std::abort();
            });
            library.database->waitUntilFinished();
            seconds += std::chrono::duration<double>(Clock::now() - started).count();
        }
        state.SetIterationTime(seconds);
        objects = double(projectCount) * (1 + notesPerProject * (1 + paragraphsPerNote + 2 + 1));
    }
    state.counters["objects"] = objects;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}
BENCHMARK(MirrorBuild)->Arg(50)->Arg(500)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void SectionsInMonth(benchmark::State &state) {
    const int projectCount = int(state.range(0));
    platform::TimeZone::setDefault(platform::TimeZone::withIdentifier(QStringLiteral("Europe/Berlin")));
    QueryLibrary library;
    // Each project is saved as it is written, as an import does: fetches
    // then read committed rows through indexes, not a growing pending set.
    for (int index = 0; index < projectCount; ++index) {
        ondrix::update(*library.database, syntheticProject(index, projectCount));
        library.database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates));
    }
    const orvex::DayRange march = orvex::DayRange::withDates(
        orvex::Day(2026, 3, 1).start(platform::TimeZone::current()),
        orvex::Day(2026, 4, 1).start(platform::TimeZone::current()), platform::TimeZone::current());
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<ondrix::Section> notes =
            ondrix::sectionsIn(*library.database, march, std::nullopt, 0, false, ondrix::DocumentParts::forSections);
        found = notes.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["notes"] = double(found);
    state.counters["of_notes"] = double(projectCount * notesPerProject);
    platform::TimeZone::setDefault(std::nullopt);
}
BENCHMARK(SectionsInMonth)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void UnsavedWrite(benchmark::State &state) {
    const int projectCount = int(state.range(0));
    for (auto _ : state) {
        QueryLibrary library;
        QList<ondrix::Document> projects;
        for (int index = 0; index < projectCount; ++index)
            projects.append(syntheticProject(index, projectCount));
        const auto started = Clock::now();
        for (const ondrix::Document &project : std::as_const(projects))
            ondrix::update(*library.database, project);
        library.database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    state.counters["projects"] = projectCount;
}
BENCHMARK(UnsavedWrite)->Arg(10)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
