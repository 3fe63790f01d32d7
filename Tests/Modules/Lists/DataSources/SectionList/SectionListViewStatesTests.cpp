/*
 * Exercises a store that keeps one list state, selected notes plus a scroll location, per sidebar
 * selection, both in memory and through its cache file. Each test gets a scratch cache home from
 * the fixture, so cache files of one test do not reach another. The tests go from keying and
 * storing entries, to restoring them against the notes listed now, to the life of the file. A save
 * writes that file, and the next store built with the same identifier takes over its contents and
 * removes it. A file of an unusable shape stays in place and is reported once in the log.
 */
#include "DataSources/SectionList/SectionListViewStates.h"

#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"

using namespace ondrix;

namespace {

/// The process's cache folder under the scratch XDG cache home.
QString viewStatesCachesFolder() { return orvex::url(orvex::SearchPathDirectory::cachesDirectory)->toLocalFile(); }

// The last two arguments are left empty, so such a state holds notes and a scroll location only.
// That is why the first test expects textIsSelected() to be false for its notes.
SectionListViewState state(const QStringList &notes, const char *top, double offset) {
    return SectionListViewStates::viewState(notes, SectionListScrollLocation(QString::fromUtf8(top), offset), std::nullopt,
                                            std::nullopt);
}

/// Keeps only the notes the list shows now.
QStringList listed(const QStringList &notes) {
    // Passed to restore() as its callback. The order of the input is kept, so {"a", "gone", "b"}
    // becomes {"a", "b"}.
    QStringList result;
    for (const QString &note : notes) {
        if (note != QStringLiteral("gone"))
            result.append(note);
    }
    return result;
}

class SectionListViewStatesTests : public ::testing::Test {
protected:
    // Spells the path out by hand instead of asking the store, so a change of the file name shows
    // up as a failure. "W" ends in SectionListViewStatesCache-W.keyedarchive.
    QString cacheFile(const char *identifier) const {
        return viewStatesCachesFolder() + QStringLiteral("/SectionListViewStatesCache-") + QString::fromUtf8(identifier) +
                               QStringLiteral(".keyedarchive");
    }
    // A failed ASSERT leaves this helper only, and the calling test runs on. QSaveFile does not
    // create folders, so the folder of the path must exist beforehand.
    void writeFile(const QString &path, const QByteArray &bytes) {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }

    // Must stay declared before cacheHome, whose initialiser reads its path. Destruction runs in
    // reverse order, so the folder outlives the variable's holder.
    testsupport::ScratchFolder caches;
    testsupport::ScopedEnvironmentVariable cacheHome{"XDG_CACHE_HOME", caches.path()};
};

} // namespace

TEST_F(SectionListViewStatesTests, EntriesAreKeyedByTheWholeSelection) {
    SectionListViewStates states(std::nullopt);
    EXPECT_TRUE(states.statesBySidebarItemIdentifier().isEmpty());
    // The key joins the identifiers with an underscore in the order given. An empty selection has
    // no key, which fits update() storing nothing for it further down.
    EXPECT_EQ(SectionListViewStates::sidebarItemSelectionCacheKey({"x", "y"}), QStringLiteral("x_y"));
    EXPECT_EQ(SectionListViewStates::sidebarItemSelectionCacheKey({"x"}), QStringLiteral("x"));
    EXPECT_EQ(SectionListViewStates::sidebarItemSelectionCacheKey({}), std::nullopt);

    states.update({"x"}, state({"a"}, "a", 1));
    states.update({"y"}, state({"b"}, "b", 2));
    // Selecting both items makes an entry of its own and leaves those of "x" and "y" alone, hence
    // the three keys "x", "y" and "x_y".
    states.update({"x", "y"}, state({"a", "b"}, "b", 3));
    states.update({}, state({"c"}, "c", 4));   // no selection: nothing stored
    EXPECT_EQ(states.statesBySidebarItemIdentifier().keys().size(), 3);
    EXPECT_EQ(states.statesBySidebarItemIdentifier().value("x").selectedSectionIdentifiers(), QStringList{"a"});
    EXPECT_EQ(states.statesBySidebarItemIdentifier().value("x_y").selectedSectionIdentifiers(), (QStringList{"a", "b"}));
    const SectionListViewState both = states.statesBySidebarItemIdentifier().value("x_y");
    for (const SelectedSectionViewState &selected : both.selectedSectionViewStates())
        EXPECT_FALSE(selected.textIsSelected());
}

TEST_F(SectionListViewStatesTests, RestoreKeepsOnlyListedNotesAndTellsWhetherTheSelectionChanged) {
    SectionListViewStates states(std::nullopt);
    // All cases restore from this one entry, so restore() must leave it in place for the next
    // case.
    states.update({"x"}, state({"a", "gone", "b"}, "a", 5));
    const struct {
        const char *what;
        QStringList sidebar;
        QStringList current;
        QStringList restored;
        std::optional<SectionListScrollLocation> scroll;
        // Tells whether the restored notes differ from the current ones, order included: {"b",
        // "a"} against {"a", "b"} counts as a change. With nothing stored the restored list is
        // empty, which differs from {"a"} but not from an empty current selection.
        bool changed;
    } cases[] = {
        {"stored, limited to listed notes", {"x"}, {"z"}, {"a", "b"}, SectionListScrollLocation("a", 5), true},
        {"already the selection", {"x"}, {"a", "b"}, {"a", "b"}, SectionListScrollLocation("a", 5), false},
        {"same notes in another order", {"x"}, {"b", "a"}, {"a", "b"}, SectionListScrollLocation("a", 5), true},
        {"nothing stored", {"y"}, {"a"}, {}, std::nullopt, true},
        {"no sidebar selection", {}, {}, {}, std::nullopt, false},
    };
    for (const auto &c : cases) {
        const SectionListViewStates::Restored restored = states.restore(c.sidebar, c.current, listed);
        EXPECT_EQ(restored.selectedSectionIdentifiers, c.restored) << c.what;
        EXPECT_EQ(restored.scrollLocation, c.scroll) << c.what;
        EXPECT_EQ(restored.selectionChanged, c.changed) << c.what;
    }
}

TEST_F(SectionListViewStatesTests, FileIsReadOnceAndDeleted) {
    EXPECT_FALSE(SectionListViewStates(std::nullopt).urlForSectionListViewStatesCache());
    {
        // The inner scope destroys this store before the next one is built, so the second can get
        // the entry from the file alone.
        SectionListViewStates first(QStringLiteral("W"));
        EXPECT_EQ(first.urlForSectionListViewStatesCache(), cacheFile("W"));
        first.update({"x", "y"}, state({"a"}, "a", 2.5));
        first.save();
    }
    ASSERT_TRUE(QFile::exists(cacheFile("W")));
    SectionListViewStates second(QStringLiteral("W"));
    // Building the store already removed the file; no call to a method was needed.
    EXPECT_FALSE(QFile::exists(cacheFile("W")));
    EXPECT_EQ(second.statesBySidebarItemIdentifier().value("x_y"), state({"a"}, "a", 2.5));
    // A third finds no file until the second saves again.
    EXPECT_TRUE(SectionListViewStates(QStringLiteral("W")).statesBySidebarItemIdentifier().isEmpty());
    // The second store still holds the entry it read, so saving brings the file back. clear() then
    // removes the file but not the entry in memory, and the size stays 1.
    second.save();
    second.clear();
    EXPECT_FALSE(QFile::exists(cacheFile("W")));
    EXPECT_EQ(second.statesBySidebarItemIdentifier().size(), 1);
}

TEST_F(SectionListViewStatesTests, FilesOfAnotherShapeAreKeptAndChangeNothing) {
    // In the last case "x" has a usable shape and only "y" does not, yet nothing is taken over:
    // one bad entry rejects the whole file.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"not an archive", "garbage"},
        {"a list at the root", platform::KeyedArchive::archivedData(QVariantList{QVariantMap()})},
        {"a text among the states", platform::KeyedArchive::archivedData(QVariantMap{{"x", QVariantMap()}, {"y", "z"}})},
    };
    for (const auto &c : cases) {
        writeFile(cacheFile("W"), c.bytes);
        // The capture must begin before the store is built, because the file is read, and the
        // message logged, during construction.
        const librarytests::LogCapture log;
        const SectionListViewStates states(QStringLiteral("W"));
        EXPECT_TRUE(states.statesBySidebarItemIdentifier().isEmpty()) << c.what;
        EXPECT_TRUE(QFile::exists(cacheFile("W"))) << c.what;
        // Said once: the cache starts empty and is written again.
        EXPECT_EQ(log.text().count(QStringLiteral(" cannot be used (")), 1) << c.what << log.text().toStdString();
    }
}
