/*
 * Runs a section list data source against a real library and checks when it makes, keeps, clears
 * and stores its row objects. The fixture writes two projects, and its handlers record the rows
 * and group updates they are told about. Tests then call the data source directly or post save and
 * download notifications, and read the result from the cached rows. The cache file tests rely on a
 * scratch cache folder, which must be in the environment before a data source looks for its file.
 * A last test builds its own library to see a changed device record discard that file.
 */
#include "DataSources/SectionList/SectionListDataSource.h"

#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "Models/Attachment.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/ScopedEnvironmentVariable.h"

using namespace ondrix;

namespace {

/// The process's cache folder under the scratch XDG cache home.
QString cachesFolder() { return orvex::url(orvex::SearchPathDirectory::cachesDirectory)->toLocalFile(); }

QStringList rowIdentifiers(const QList<SectionListItemViewModelPtr> &rows) {
    QStringList result;
    for (const auto &row : rows)
        result.append(row->sectionIdentifier());
    return result;
}

// Returns void because the ASSERT macros need it; a failed assertion leaves only this helper, not
// the test that called it.
void writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // QSaveFile writes to a temporary file, and the target appears or is replaced only on commit.
    ASSERT_TRUE(file.commit());
}

/// A real library with two projects (P: notes p1 p2, the first with an
/// attachment; Q: note q1), a data source over it, and what its two
/// handlers were told.
class SectionListDataSourceTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        manager->awake();
        manager->start(false);
        write(project(s("P"), s("Plans"), {note(s("p1"), s("P")), note(s("p2"), s("P"))}));
        write(project(s("Q"), s("Quotes"), {note(s("q1"), s("Q"))}));
        Attachment picture(s("A1"), s("B1"), s("p1"), s("p1"));
        picture.setStoreIdentifier(s("P"));
        ondrix::update(*database, picture);
        commit();
    }
    void TearDown() override {
        // The data source is released here, before the base fixture's own teardown, rather than
        // later with the other members.
        dataSource.reset();
        UIDatabaseQueryFixture::TearDown();
    }

    // The handlers are attached after construction, so whatever the constructor does, such as
    // reading a cache file, is not recorded. They capture the fixture and write to its counters.
    std::shared_ptr<SectionListDataSource> make(std::optional<QString> cacheIdentifier = std::nullopt) {
        auto made = std::make_shared<SectionListDataSource>(manager, std::move(cacheIdentifier));
        made->setUpdateItemViewModelsHandler([this](const QList<SectionListItemViewModelPtr> &rows, const Context &) {
            itemCalls.append(rowIdentifiers(rows));
        });
        made->setUpdateGroupViewModelsHandler([this](const Context &) { ++groupCalls; });
        return made;
    }

    /// Rows for every note with both values filled.
    void fillRows(const QStringList &notes = {"p1", "p2", "q1"}) {
        // Asking for the rows also creates those not cached yet, so this can be called again to
        // refill rows that an earlier case has cleared.
        for (const auto &row : dataSource->itemViewModels(notes)) {
            row->setCachedSize(QSizeF(100, 20));
            row->setCachedDocumentTitle(QStringLiteral("T"));
        }
    }
    /// "s" for a row with a size, "t" with a title, per note.
    QString cached(const char *note) {
        // Looks only in the cache and makes no row. "-" means there is no row at all, while an
        // empty string means a row whose two values are both unset.
        const auto row = dataSource->cachedItemViewModels().value(s(note));
        if (!row)
            return QStringLiteral("-");
        return QString(row->cachedSize() ? "s" : "") + QString(row->cachedDocumentTitle() ? "t" : "");
    }

    static void postSave(const SaveInfo &info) {
        // Stands in for a save without touching the database. The info travels as a shared pointer
        // to const inside the QVariant, the form in which the observer has to look for it.
        platform::NotificationCenter::defaultCenter().post(
            UIDatabase::didSaveNotification, nullptr,
            {{saveInfoKey(), QVariant::fromValue(std::shared_ptr<const SaveInfo>(std::make_shared<SaveInfo>(info)))}});
    }
    static void postDownload(const QVariantMap &userInfo) {
        platform::NotificationCenter::defaultCenter().post(CloudService::didDownloadBlobsNotification, nullptr, userInfo);
    }
    QString cacheFile(const char *identifier) const {
        return cachesFolder() + QStringLiteral("/SectionListItemViewModelCache-") + s(identifier) + QStringLiteral(".keyedarchive");
    }

    // Must stay declared before cacheHome, whose initializer reads this folder's path; members are
    // built in declaration order and destroyed in reverse. Both exist before SetUp runs.
    testsupport::ScratchFolder caches;
    testsupport::ScopedEnvironmentVariable cacheHome{"XDG_CACHE_HOME", caches.path()};
    std::shared_ptr<SectionListDataSource> dataSource;
    QList<QStringList> itemCalls;
    int groupCalls = 0;
};

} // namespace

TEST_F(SectionListDataSourceTests, StartsEmptyAndKeepsOneRowPerNote) {
    dataSource = make();
    EXPECT_TRUE(dataSource->sectionIdentifierGroups().isEmpty());
    EXPECT_FALSE(dataSource->hasGroupViewModels());
    EXPECT_TRUE(dataSource->cachedItemViewModels().isEmpty());
    EXPECT_FALSE(SectionListDataSource(manager, std::nullopt).updateGroupViewModelsHandler());
    EXPECT_FALSE(SectionListDataSource(manager, std::nullopt).updateItemViewModelsHandler());

    // The notes are listed as p2, p1 so that the check below shows the rows following the group's
    // order and not a sorted one.
    const SectionIdentifierGroup plans(s("P"), s("Plans"), std::nullopt, false, false, {"p2", "p1"});
    dataSource->setSectionIdentifierGroups({plans}, ChangeContext());
    EXPECT_EQ(groupCalls, 1);
    const QList<SectionListItemGroupViewModel> first = dataSource->groupViewModels();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(rowIdentifiers(first.front().items()), (QStringList{"p2", "p1"}));
    EXPECT_EQ(dataSource->cachedItemViewModels().size(), 2);   // made on first read

    // Equal groups again: the handler still hears it and the rows are the same objects.
    dataSource->setSectionIdentifierGroups({plans}, ChangeContext());
    EXPECT_EQ(groupCalls, 2);
    // Setting the groups drops the built group models but not the rows. The models built next
    // therefore compare equal to the first ones, as group equality needs identical row objects.
    EXPECT_FALSE(dataSource->hasGroupViewModels());
    EXPECT_EQ(dataSource->groupViewModels(), first);
    EXPECT_EQ(dataSource->itemViewModel(s("p1")), first.front().items().at(1));

    // With a list given, only that list is searched: q1 is not in it, so the result is null and no
    // row is cached for it. With std::nullopt the row is made when needed.
    EXPECT_EQ(dataSource->itemViewModel(s("p1"), first.front().items()), first.front().items().at(1));
    EXPECT_EQ(dataSource->itemViewModel(s("q1"), first.front().items()), nullptr);
    EXPECT_FALSE(dataSource->cachedItemViewModels().contains(s("q1")));
    EXPECT_NE(dataSource->itemViewModel(s("q1"), std::nullopt), nullptr);

    dataSource->invalidateGroupViewModelCache(ChangeContext());
    EXPECT_EQ(groupCalls, 3);
    EXPECT_FALSE(dataSource->hasGroupViewModels());
}

TEST_F(SectionListDataSourceTests, ClearingReachesOnlyCachedRowsOfTheNotesNamed) {
    dataSource = make();
    fillRows({"p1", "p2"});
    dataSource->invalidateItemViewModelCache(QStringList(), ViewModelCachedProperties::all, ChangeContext());
    EXPECT_TRUE(itemCalls.isEmpty());   // an empty list: not even the handler
    dataSource->invalidateItemViewModelCache(QStringList{"zz"}, ViewModelCachedProperties::all, ChangeContext());
    EXPECT_EQ(itemCalls, QList<QStringList>{QStringList()});   // none cached: told with no rows
    EXPECT_FALSE(dataSource->cachedItemViewModels().contains(s("zz")));
    dataSource->invalidateItemViewModelCache(QStringList{"p2", "zz"}, ViewModelCachedProperties::size, ChangeContext());
    EXPECT_EQ(itemCalls.back(), QStringList{"p2"});
    EXPECT_EQ(cached("p2"), s("t"));
    EXPECT_EQ(cached("p1"), s("st"));
    // std::nullopt addresses every cached row, unlike the empty list above, which addresses none.
    // p2 had already lost its size and now loses its title too, while p1 keeps its size.
    dataSource->invalidateItemViewModelCache(std::nullopt, ViewModelCachedProperties::documentTitle, ChangeContext());
    EXPECT_EQ(itemCalls.back(), (QStringList{"p1", "p2"}));
    EXPECT_EQ(cached("p1"), s("s"));
}

TEST_F(SectionListDataSourceTests, SavesClearTitlesOfUpdatedProjectsAndEverythingOfChangedNotes) {
    dataSource = make();
    // The strings use the notation of cached(): after "project updated", p1 and p2 are "s" because
    // only their titles go, and q1 in the other project stays "st". Where calls is empty, the
    // handler calls are not compared.
    const struct {
        const char *what;
        std::function<void(SaveInfo &)> change;
        QString p1, p2, q1;
        QList<QStringList> calls;
    } cases[] = {
        {"project updated", [](SaveInfo &info) { info.document.updated = {"P"}; }, "s", "s", "st", {{"p1", "p2"}}},
        {"paragraphs changed", [](SaveInfo &info) { info.section.containingChangedParagraphs = {"q1"}; }, "st", "st", "",
         {{"q1"}}},
        {"note inserted, updated, deleted",
         [](SaveInfo &info) {
             info.section.inserted = {"p1"};
             // The row of a deleted note stays in the cache with its values cleared, so "" is
             // expected for q1 and not "-".
             info.section.deleted = {"q1"};
         },
         "", "st", "", {}},
        {"project and note",
         [](SaveInfo &info) {
             // "Nothing" names no project and adds no rows. The handler is called twice, first for
             // the titles of P's notes and then for q1, which loses both values.
             info.document.updated = {"P", "Nothing"};
             info.section.updated = {"q1"};
         },
         "s", "s", "", {{"p1", "p2"}, {"q1"}}},
        {"only hidden and list marks", [](SaveInfo &info) {
             info.section.changedHiddenStatus = {"p1"};
             info.section.changedOnTheOndrixStatus = {"p2"};
             info.document.changedHiddenStatus = {"Q"};
         }, "st", "st", "st", {}},
    };
    for (const auto &c : cases) {
        // Each case starts from full rows, since the one before may have cleared some; the
        // recorded calls are emptied for the same reason.
        fillRows();
        itemCalls.clear();
        SaveInfo info{SaveContext()};
        c.change(info);
        postSave(info);
        EXPECT_EQ(cached("p1"), c.p1) << c.what;
        EXPECT_EQ(cached("p2"), c.p2) << c.what;
        EXPECT_EQ(cached("q1"), c.q1) << c.what;
        if (!c.calls.isEmpty()) {
            ASSERT_EQ(itemCalls.size(), c.calls.size()) << c.what;
            for (qsizetype index = 0; index < itemCalls.size(); ++index) {
                QStringList heard = itemCalls.at(index);
                // The order of calls matters, but the order of rows within one call does not, so
                // the names are sorted before comparing.
                heard.sort();
                EXPECT_EQ(heard, c.calls.at(index)) << c.what;
            }
        }
    }
}

TEST_F(SectionListDataSourceTests, SavesItIsExemptFromOrWithoutInformationChangeNothing) {
    dataSource = make();
    fillRows();
    // The second argument lists the objects this save is not meant for. With the data source among
    // them, its p1 row stays filled although the info names p1 as updated.
    SaveInfo exempt{SaveContext(nullptr, {std::shared_ptr<const void>(dataSource)}, ContextFlags())};
    exempt.section.updated = {"p1"};
    postSave(exempt);
    // One notification has no info at all and the next carries a number in its place; both have to
    // be passed over without clearing anything.
    platform::NotificationCenter::defaultCenter().post(UIDatabase::didSaveNotification, nullptr, {});
    platform::NotificationCenter::defaultCenter().post(UIDatabase::didSaveNotification, nullptr, {{saveInfoKey(), 5}});
    EXPECT_EQ(cached("p1"), s("st"));
    EXPECT_TRUE(itemCalls.isEmpty());

    // A real save of a retitled project reaches the data source too.
    fillRows();
    Document renamed = project(s("Q"), s("Quotations"), {note(s("q1"), s("Q"))});
    write(renamed);
    // The title of Q changed, so q1's cached document title goes, while p1 belongs to P and keeps
    // its own.
    database->save(SaveContext(nullptr, {}, ContextFlags::suppressStoreUpdates));
    EXPECT_FALSE(dataSource->cachedItemViewModels().value(s("q1"))->cachedDocumentTitle());
    EXPECT_TRUE(dataSource->cachedItemViewModels().value(s("p1"))->cachedDocumentTitle());
}

TEST_F(SectionListDataSourceTests, DownloadedBlobsClearSizesOfTheProjectsNotesWithAttachments) {
    dataSource = make();
    std::shared_ptr<const void> heardSource;
    // Replaces the handler that make() installed, so it has to record the rows itself as well as
    // the source of the change.
    dataSource->setUpdateItemViewModelsHandler(
        [&](const QList<SectionListItemViewModelPtr> &rows, const Context &context) {
            itemCalls.append(rowIdentifiers(rows));
            heardSource = context.source();
        });
    // B9 is not a blob of this fixture, yet in the last case p1 loses its size: the project
    // identifier and a list that is not empty are enough. p2 has no attachment and keeps both
    // values in all four cases.
    const struct {
        const char *what;
        QVariantMap userInfo;
        QString p1;
    } cases[] = {
        {"no blobs", {{"storeIdentifier", "P"}, {"identifiers", QStringList()}}, "st"},
        {"without its identifiers", {{"storeIdentifier", "P"}}, "st"},
        {"another project", {{"storeIdentifier", "Q"}, {"identifiers", QStringList{"B9"}}}, "st"},
        {"any blob of the project", {{"storeIdentifier", "P"}, {"identifiers", QStringList{"B9"}}}, "t"},
    };
    for (const auto &c : cases) {
        fillRows();
        postDownload(c.userInfo);
        EXPECT_EQ(cached("p1"), c.p1) << c.what;
        EXPECT_EQ(cached("p2"), s("st")) << c.what;
    }
    EXPECT_EQ(itemCalls.back(), QStringList{"p1"});
    // The data source names itself as the source of the change, which lets a listener recognise
    // where it came from.
    EXPECT_EQ(heardSource, std::shared_ptr<const void>(dataSource));
}

TEST_F(SectionListDataSourceTests, CacheFileIsReadOnceThenDeleted) {
    EXPECT_FALSE(make()->urlForItemViewModelCache());
    dataSource = make(s("W1"));
    EXPECT_EQ(dataSource->urlForItemViewModelCache(), cacheFile("W1"));
    fillRows({"p1", "q1"});
    // Adds a row with no values, to show that such a row is stored and read back as well.
    EXPECT_TRUE(dataSource->itemViewModel(s("p2")));
    dataSource->persist();
    ASSERT_TRUE(QFile::exists(cacheFile("W1")));

    const auto second = make(s("W1"));
    // Construction reads the file and then deletes it, so the stored values serve one data source;
    // the third one made below finds no file and starts empty.
    EXPECT_FALSE(QFile::exists(cacheFile("W1")));
    EXPECT_EQ(second->cachedItemViewModels().size(), 3);
    EXPECT_EQ(second->itemViewModel(s("p1"))->cachedSize(), QSizeF(100, 20));
    EXPECT_EQ(second->itemViewModel(s("p1"))->cachedDocumentTitle(), s("T"));
    EXPECT_FALSE(second->itemViewModel(s("p2"))->cachedSize());
    EXPECT_TRUE(make(s("W1"))->cachedItemViewModels().isEmpty());

    second->persist();
    second->unpersist();
    EXPECT_FALSE(QFile::exists(cacheFile("W1")));
    EXPECT_EQ(second->cachedItemViewModels().size(), 3);   // memory untouched
}

TEST_F(SectionListDataSourceTests, CacheFilesOfAnotherShapeAreKeptAndIgnored) {
    // Two entries for the same note make one row, and the later entry wins.
    const QVariantList later = {QVariantMap{{"sectionIdentifier", "n"}, {"cachedDocumentTitle", "old"}},
                                QVariantMap{{"sectionIdentifier", "n"}, {"cachedDocumentTitle", "new"}}};
    // A file that does not decode to a list of dictionaries stays on disk and yields no rows. One
    // wrong element rejects the whole list, even with a proper dictionary before it. An empty list
    // is valid, so that file is consumed and deleted.
    const struct {
        const char *what;
        QByteArray bytes;
        bool kept;
        qsizetype rows;
    } cases[] = {
        {"not an archive", "garbage", true, 0},
        {"a dictionary at the root", platform::KeyedArchive::archivedData(QVariantMap{{"n", QVariantMap()}}), true, 0},
        {"a list with a text", platform::KeyedArchive::archivedData(QVariantList{QVariantMap(), "x"}), true, 0},
        {"an empty list", platform::KeyedArchive::archivedData(QVariantList()), false, 0},
        {"two entries for one note", platform::KeyedArchive::archivedData(later), false, 1},
    };
    for (const auto &c : cases) {
        writeFile(cacheFile("W2"), c.bytes);
        const auto loaded = make(s("W2"));
        EXPECT_EQ(QFile::exists(cacheFile("W2")), c.kept) << c.what;
        EXPECT_EQ(loaded->cachedItemViewModels().size(), c.rows) << c.what;
        QFile::remove(cacheFile("W2"));
    }
    // Written again because the loop has removed the file and its data source was gone before the
    // title could be checked.
    writeFile(cacheFile("W2"), platform::KeyedArchive::archivedData(later));
    EXPECT_EQ(make(s("W2"))->itemViewModel(s("n"))->cachedDocumentTitle(), s("new"));
}

TEST(SectionListDataSourceDeviceTests, AnUpdatedDeviceRecordDiscardsTheCacheFile) {
    testsupport::ScratchFolder folder;
    testsupport::ScratchFolder caches;
    testsupport::ScopedEnvironmentVariable cacheHome{"XDG_CACHE_HOME", caches.path()};
    const QString file = cachesFolder() + QStringLiteral("/SectionListItemViewModelCache-W.keyedarchive");
    // A well-formed file with one entry, so that reading it in the usual way would give one row.
    writeFile(file, platform::KeyedArchive::archivedData(QVariantList{QVariantMap{{"sectionIdentifier", "n"}}}));

    // A record an older program wrote: this launch updates it.
    Device device(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    device.updateForCurrentMac();
    device.setModelVersion(7);
    librarytests::writeDeviceRecord(folder.filePath(QStringLiteral("PersistentInfo/Info.plist")), device);
    const QUrl root = QUrl::fromLocalFile(folder.path());
    const auto manager = LibraryManager::create(RootsConfiguration::custom(root, root),
                                                QList<LibraryComponentType>{LibraryComponentType::storeManager},
                                                QList<LibraryServiceType>{LibraryServiceType::uiDatabase},
                                                LibraryComponentRegistry::standard());
    manager->setup();
    // The rest of the test means nothing unless setup really updated the record, hence the
    // assertion.
    ASSERT_TRUE(manager->didUpdateCurrentDeviceInfo());
    {
        // The file would vanish after an ordinary read too, so the empty cache is what proves that
        // it was discarded unread. The inner scope ends the data source before the manager is torn
        // down.
        const SectionListDataSource dataSource(manager, QStringLiteral("W"));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(dataSource.cachedItemViewModels().isEmpty());
    }
    manager->waitUntilFinished();
    manager->tearDown();
}
