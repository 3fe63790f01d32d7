/*
 * Measures one search of the destination chooser per pass of the timing loop. Everything before
 * that loop is untimed setup: generated categories go to the sources, recent notes go into the
 * preferences, and the menu items taken from both feed one menu. Each pass then changes only the
 * search text and filters that menu again. The program has its own main, which creates the Qt
 * application before it hands over to the benchmark library.
 */
#include <QApplication>
#include <benchmark/benchmark.h>

#include "DataSources/Sidebar/SidebarItem.h"
#include "Extensions/OndrixSharingExtension/Sources/Destinations/DestinationsTestSupport.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "Sources/Destinations/DestinationMenus.h"
#include "Sources/Destinations/DestinationSources.h"

// Typing in the destination chooser filters every project and the recent
// notes once per (debounced) keystroke: what one search over a large
// library costs, with 1,000 projects in 50 categories and 15 recent notes.

namespace {

void SearchOverAThousandProjects(benchmark::State &state) {
    destinationtests::ScratchLibrary library;
    destinationtests::FakeHost host;
    ondrix::DestinationSources sources;
    QList<ondrix::SidebarItemPtr> categories;
    QVariantList recent;
    for (int c = 0; c < 50; ++c) {
        auto category = ondrix::SidebarItem::withTitle(QStringLiteral("Category %1").arg(c), QStringLiteral("C%1").arg(c),
                                                       std::nullopt, nullptr);
        category->setType(ondrix::SidebarItemType::plain(ondrix::SidebarItemType::Kind::category));
        QList<ondrix::SidebarItemPtr> projects;
        for (int p = 0; p < 20; ++p) {
            // The title puts the project number first, the identifier the category number: c = 3
            // and p = 7 give "Project 7 of 3" with identifier "P3-7".
            auto project = ondrix::SidebarItem::withTitle(QStringLiteral("Project %1 of %2").arg(p).arg(c), QStringLiteral("P%1-%2").arg(c).arg(p),
                                                          QStringLiteral("sidebarIconRibbon"), nullptr);
            project->setType(ondrix::SidebarItemType::plain(ondrix::SidebarItemType::Kind::document));
            project->setIconParameter(float(p));
            projects.append(project);
        }
        category->setChildren(projects);
        categories.append(category);
    }
    for (int n = 0; n < 15; ++n) {
        ondrix::Section note;
        note.setTitle(QStringLiteral("Recent note %1").arg(n));
        // Note n points at the first project of category n, such as "P4-0" for note 4. This needs
        // no more notes than categories, or an identifier would match no generated project.
        note.setStoreIdentifier(QStringLiteral("P%1-0").arg(n));
        recent.append(note.propertyDictionaryExcludingChildren());
    }
    ondrix::Preferences::set(QVariant(recent), ondrix::PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    sources.publishSidebarItems(categories);
    ondrix::DestinationMenus menus(host, sources, {});
    const auto items = menus.destinationMenuItems();
    auto menu = ondrix::PopoverMenuController::create(items, nullptr);
    menu->viewWillAppear();
    int round = 0;
    for (auto _ : state) {
        // The text changes on every pass, from "project 0" to "project 19" and round again, so no
        // search repeats the one just before it.
        menu->setSearchText(QStringLiteral("project %1").arg(round++ % 20));
        menus.searchProjects(*menu, items);
        benchmark::DoNotOptimize(menu->displayedItems().size());
    }
}
// With no fixed iteration count, the benchmark library may call the function several times to
// settle on one, and each call builds the fixture anew.
BENCHMARK(SearchOverAThousandProjects)->Unit(benchmark::kMillisecond);

} // namespace

// Menus measure their rows with fonts: the benchmarks need the widget application.
int main(int argc, char **argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
