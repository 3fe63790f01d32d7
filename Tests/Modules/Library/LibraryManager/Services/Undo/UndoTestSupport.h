/*
 * Gives the undo tests a started library in a temporary folder and a window that records what it
 * is asked to restore. The fixture opens the library and fetches its database and undo service;
 * edits then go through the database inside an explicit undo group and are saved, which takes them
 * on to the project's store. Results can be read from the database or from the store's change
 * records, so a test can tell when one of them did not follow.
 */
#pragma once
#include <QTemporaryDir>
#include <memory>
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Models/Section.h"
#include "LibraryManager/Services/Undo/UndoManager.h"
#include "LibraryManager/Services/Undo/UndoService.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Support/TestSupport.h"

namespace undotests {

/// A window that shows what it was last told to show.
class RecordingDataSourceStack : public ondrix::DataSourceStack {
public:
    std::shared_ptr<ondrix::LibraryManager> libraryManager() const override { return nullptr; }
    QList<std::shared_ptr<ondrix::SidebarItem>> selectedSidebarItems() const override { return {}; }
    QStringList selectedSidebarItemIdentifiers() const override { return sidebar; }
    std::optional<ondrix::CompoundFilter> searchFilter() const override { return std::nullopt; }
    std::optional<ondrix::CompoundFilter> contentFilter() const override { return std::nullopt; }
    std::optional<ondrix::SectionListViewState> sectionListViewState() const override { return std::nullopt; }
    // Reports success but leaves the sidebar alone; what this window shows changes only when a
    // test assigns it.
    bool select(const QStringList &, bool, const ondrix::Context &) override { return true; }
    void applyFilters(const std::optional<ondrix::CompoundFilter> &, const std::optional<ondrix::CompoundFilter> &,
                      const ondrix::Context &) override {}
    void scrollSectionList(const std::optional<ondrix::SectionListScrollLocation> &, const ondrix::Context &) override {}
    void applySearchFilter(const std::optional<ondrix::CompoundFilter> &, const ondrix::Context &) override {}
    void focus(const std::optional<QString> &, const ondrix::Context &) override {}
    QSet<ondrix::Section> filteredSections() override { return {}; }
    void select(const QStringList &, const orvex::Update<ondrix::SectionTextSelectionState> &,
                const ondrix::Context &) override {}
    // Records the request without applying it, so the sidebar keeps the test's value. Undoing an
    // edit saved with the view "trash" adds the pair of that list and true.
    void restore(const ondrix::ViewStateSnapshot &snapshot, bool usingTextSelectionAtBeginningOfEdit,
                 const ondrix::SaveContext &) override {
        restored.append({snapshot.selectedSidebarItemIdentifiers(), usingTextSelectionAtBeginningOfEdit});
    }

    QStringList sidebar;
    // One entry for each restore call, oldest first.
    QList<std::pair<QStringList, bool>> restored;
};

/// A library with stores, the UI database and the undo service, started,
/// in a scratch folder; the user's edits are recorded in explicit groups.
class UndoLibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(root, root),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
            QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase, ondrix::LibraryServiceType::undoService},
            ondrix::LibraryComponentRegistry::standard());
        // The library has to go through setup, awake and start in this order before the services
        // are fetched below.
        manager->setup();
        manager->awake();
        manager->start(false);
        database = manager->uiDatabase();
        undo = manager->undoService();
        // A failed assertion here makes the test framework skip the test body, which is why the
        // tests use these pointers without checking them.
        ASSERT_TRUE(database && undo && undo->undoManager());
        // With grouping by event, several edits could fall into one group. Explicit groups make
        // one undo match one userEdit call.
        undo->undoManager()->setGroupsByEvent(false);
    }

    void TearDown() override {
        // The manager is null when SetUp stopped early or when a test has already torn the library
        // down and reset it.
        if (!manager)
            return;
        manager->waitUntilFinished();
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
    }

    static QString s(const char *text) { return QString::fromUtf8(text); }

    /// One undoable user edit, saved.
    template <typename Edit>
    void userEdit(Edit &&edit) {
        // The group spans the whole block, so one undo takes back every upsert made in it. The
        // save follows once the group is closed.
        undo->undoManager()->beginUndoGrouping();
        database->performAndWaitThrowingError([&] { edit(); });
        undo->undoManager()->endUndoGrouping();
        database->save(ondrix::SaveContext());
    }

    // Takes the properties by value, so the two identifiers go into a copy. They replace entries
    // of the same name that the caller passed.
    void upsert(const QString &entity, const QString &identifier, const QString &store, QVariantMap properties) {
        properties.insert(s("identifier"), identifier);
        properties.insert(s("storeIdentifier"), store);
        database->upsert(entity, properties);
    }

    /// A project "P" with note "N" and paragraph "A" ("first").
    void writeProject() {
        // The objects are linked by identifier: the section names its document and the paragraph
        // names its section. All three share one group, so a single undo removes the project.
        userEdit([&] {
            upsert(ondrix::UIDatabaseModel::document, s("P"), s("P"), {{s("title"), s("Project")}});
            upsert(ondrix::UIDatabaseModel::section, s("N"), s("P"), {{s("title"), s("Note")}, {s("documentIdentifier"), s("P")}});
            upsert(ondrix::UIDatabaseModel::paragraph, s("A"), s("P"),
                   {{s("text"), s("first")}, {s("sectionIdentifier"), s("N")}});
        });
    }

    /// The paragraph's property as the UI database has it; none without the object.
    std::optional<QVariant> mirrored(const QString &entity, const QString &identifier, const QString &key) {
        std::optional<QVariant> result;
        database->performAndWaitThrowingError([&] {
            const auto found = database->propertyDictionaries(entity, {identifier});
            // An object without this property gives an invalid QVariant, while a missing object
            // leaves the result at nullopt.
            if (found.contains(identifier))
                result = found.value(identifier).value(key);
        });
        return result;
    }

    /// The value a record key reads as in the store now.
    std::optional<QVariant> stored(const QString &storeIdentifier, const QString &key) {
        const auto target = database->storeManager()->store(storeIdentifier, true);
        if (!target)
            return std::nullopt;
        std::optional<orvex::ChangeRecord> latest;
        // The list may hold records of other keys, so the key is compared exactly. The newest
        // timestamp wins, and among equal ones the last in the list: timestamps 1, 3, 3 give the
        // third record.
        for (const orvex::ChangeRecord &change : target->allChanges(key)) {
            if (change.key() == key && (!latest || change.timestamp() >= latest->timestamp()))
                latest = change;
        }
        if (!latest)
            return std::nullopt;
        return latest->propertyList();
    }

    // Declared first so that it is destroyed last: the folder is deleted only after the fixture
    // has let go of the library that works in it.
    QTemporaryDir scratch;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
    std::shared_ptr<ondrix::UndoService> undo;
};

} // namespace undotests
