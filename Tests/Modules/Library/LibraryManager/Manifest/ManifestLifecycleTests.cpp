/*
 * Drives a `Manifest` through its lifecycle steps and checks the state each one leaves, then
 * checks that entries can be inserted, queried and deleted between the steps. The steps are kept
 * as functions, so that a table can name both the steps that prepare a case and the one under
 * test. Each case gets its own scratch folder, library manager and database file, so no state
 * carries over from one case to the next.
 */
#include <functional>
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "ManifestTestSupport.h"
#include "Support/TestSupport.h"

using namespace manifesttests;
using ondrix::LibraryComponentState;
using ondrix::LibraryComponentStateError;
using ondrix::Manifest;
using ondrix::ManifestQuery;

namespace {

using Step = std::function<void(Manifest<TestEntry> &)>;

const Step setup = [](Manifest<TestEntry> &m) { m.setup(); };
const Step awake = [](Manifest<TestEntry> &m) { m.awake(); };
const Step start = [](Manifest<TestEntry> &m) { m.start(false); };
const Step startSuspended = [](Manifest<TestEntry> &m) { m.start(true); };
const Step suspend = [](Manifest<TestEntry> &m) { m.suspend(); };
const Step unsuspend = [](Manifest<TestEntry> &m) { m.unsuspend(); };
const Step tearDown = [](Manifest<TestEntry> &m) { m.tearDown(); };

} // namespace

TEST(ManifestLifecycleTests, StepsMoveStraightToTheirEndStateOrAreRefused) {
    using S = LibraryComponentState;
    // Steps may be skipped: `start` on a fresh manifest is enough to prepare a "started" case,
    // without `setup` or `awake`. The `before` steps run outside any expectation, so they must be
    // ones the manifest accepts. In "start suspended when started", `start(false)` gives
    // `started`, and the tested `start(true)` then moves it to `suspended`.
    const struct {
        const char *name;
        QList<Step> before;
        Step step;
        std::optional<S> expected;   // none: refused, state unchanged
    } cases[] = {
        {"set up", {}, setup, S::setUp},
        {"set up twice", {setup}, setup, std::nullopt},
        {"awake without set-up", {}, awake, S::awake},
        {"awake twice", {setup, awake}, awake, std::nullopt},
        {"start", {setup, awake}, start, S::started},
        {"start when started", {start}, start, std::nullopt},
        {"start suspended when started", {start}, startSuspended, S::suspended},
        {"start suspended twice", {startSuspended}, startSuspended, std::nullopt},
        {"start when suspended", {startSuspended}, start, S::started},
        {"suspend", {start}, suspend, S::suspended},
        {"suspend twice", {suspend}, suspend, std::nullopt},
        {"unsuspend", {suspend}, unsuspend, S::started},
        {"unsuspend when started", {start}, unsuspend, std::nullopt},
        {"tear down when started", {start}, tearDown, S::tornDown},
        {"tear down twice", {tearDown}, tearDown, std::nullopt},
        {"set up after tear-down", {tearDown}, setup, std::nullopt},
    };
    for (const auto &c : cases) {
        testsupport::ScratchFolder folder;
        const auto manager = makeLibraryManager(folder.path());
        // Declared after the folder and the manager, so it is destroyed before both of them.
        Manifest<TestEntry> manifest(QUrl::fromLocalFile(folder.filePath(QStringLiteral("m.db"))), *manager);
        EXPECT_EQ(manifest.state(), S::uninitialized);
        for (const Step &step : c.before)
            step(manifest);
        // Taken after the preparing steps, because a refused step has to leave exactly this state,
        // not the initial one.
        const S before = manifest.state();
        if (c.expected) {
            c.step(manifest);
            EXPECT_EQ(manifest.state(), *c.expected) << c.name;
        } else {
            EXPECT_THROW(c.step(manifest), LibraryComponentStateError) << c.name;
            EXPECT_EQ(manifest.state(), before) << c.name;
        }
    }
}

TEST(ManifestLifecycleTests, EntriesCanBeReadAndWrittenInEveryState) {
    testsupport::ScratchFolder folder;
    const auto manager = makeLibraryManager(folder.path());
    Manifest<TestEntry> manifest(QUrl::fromLocalFile(folder.filePath(QStringLiteral("m.db"))), *manager);
    const QList<Step> steps = {setup, awake, start, suspend, tearDown};
    manifest.insert(entry(QStringLiteral("0"), QStringLiteral("S"), QStringLiteral("D")));
    for (qsizetype index = 0; index < steps.size(); ++index) {
        steps.at(index)(manifest);
        // Has to return after each of these steps; a wait for a state change still to come would
        // hang here.
        manifest.waitUntilFinished();
        manifest.insert(entry(QString::number(index + 1), QStringLiteral("S"), QStringLiteral("D")));
        // One entry went in before the loop and `index + 1` have gone in during it: 2 after
        // `setup`, 6 after `tearDown`.
        EXPECT_EQ(manifest.entries(ManifestQuery()).size(), index + 2);
    }
    // Torn down, the file is still open.
    manifest.deleteEntries(ManifestQuery().require(QStringLiteral("D"), QStringLiteral("deviceIdentifier")));
    // All six entries were made with device "D", so the one delete empties the manifest.
    EXPECT_TRUE(manifest.entries(ManifestQuery()).isEmpty());
    EXPECT_EQ(manifest.state(), LibraryComponentState::tornDown);
}
