/*
 * Checks what the store manager collects across stores: documents from project stores, templates
 * from the templates store, and categories with their relationships from the settings store. Each
 * test fills stores with records first and then compares the fetched result by identifier. The
 * fetches differ in how they treat deleted records: templates drop them, while categories keep
 * them until a predicate rejects them. Fetching documents also has an effect on the stores, which
 * the tests follow through isLoaded().
 */
#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <gtest/gtest.h>
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreManagerTestSupport.h"

using namespace ondrix;
using namespace storemanagertests;

namespace {

class StoreManagerFetchesTests : public ::testing::Test {
protected:
    StoreManagerFetchesTests() : library(defaults.folder().filePath(QStringLiteral("Library"))) { library.open(); }

    // Without a title the store is made but gets no document record, which gives the tests a
    // project store that has nothing to fetch.
    std::shared_ptr<Store> projectStore(const QString &identifier, const std::optional<QString> &title) {
        const auto store = library.stores()->make(identifier);
        if (title) {
            Document document = Document::withIdentifier(identifier);
            document.setTitle(*title);
            store->save(document);
        }
        return store;
    }

    librarytests::ScratchDefaults defaults;
    TestLibrary library;
};

// Sets just the fields that decide whether a template is returned and where it is sorted.
Section note(const QString &identifier, float priority, bool deleted) {
    Section section;
    section.setIdentifier(identifier);
    section.setPriority(priority);
    section.setMarkedDeleted(deleted);
    return section;
}

} // namespace

TEST_F(StoreManagerFetchesTests, ALibraryOfStandardStoresHasNoProjects) {
    // The capture has to exist before the fetch, whose log line is checked at the end.
    librarytests::LogCapture log;
    // Opening the library has made its standard stores, and General among them carries the
    // document extension, yet it is not counted as a project.
    EXPECT_TRUE(library.stores()->documentStores().isEmpty());
    EXPECT_TRUE(library.stores()->fetchDocuments().isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Documents: 0")));
}

TEST_F(StoreManagerFetchesTests, ProjectsComeFromStoresWithAProjectRecordThatThePredicateKeeps) {
    const auto kept = projectStore(QStringLiteral("P1"), QStringLiteral("Kept"));
    const auto rejected = projectStore(QStringLiteral("P2"), QStringLiteral("Rejected"));
    const auto empty = projectStore(QStringLiteral("P3"), std::nullopt);
    // The store without a record counts here, since this lists stores and not the documents in
    // them.
    EXPECT_EQ(library.stores()->documentStores().size(), 3);

    // Of the three stores, P3 drops out for having no record and P2 because the predicate returns
    // false for its title, which leaves P1.
    const QHash<QString, Document> documents = library.stores()->fetchDocuments(
        [](const Document &document) { return document.title() != QStringLiteral("Rejected"); });
    EXPECT_EQ(documents.keys(), QList<QString>{QStringLiteral("P1")});
    EXPECT_EQ(documents.value(QStringLiteral("P1")).title(), QStringLiteral("Kept"));
    // Only the store whose project was returned is torn down.
    EXPECT_FALSE(kept->isLoaded());
    EXPECT_TRUE(rejected->isLoaded());
    EXPECT_TRUE(empty->isLoaded());
    // A torn-down store is still usable.
    EXPECT_TRUE(kept->fetchDocument().has_value());
}

TEST_F(StoreManagerFetchesTests, TemplatesLeaveOutDeletedOnesAndComeInNoteOrder) {
    const auto templates = library.stores()->templatesStore();
    // Priority sorts ascending and the identifier breaks ties. Z with 0 comes first, D with 0.5 is
    // dropped as deleted, and A and B share 1. B is saved before A, so keeping the order of saving
    // would fail.
    for (const Section &section : {note(QStringLiteral("B"), 1, false), note(QStringLiteral("A"), 1, false),
                                   note(QStringLiteral("Z"), 0, false), note(QStringLiteral("D"), 0.5, true)})
        templates->save(section);
    QStringList order;
    for (const Section &section : library.stores()->fetchTemplates())
        order.append(section.identifier());
    EXPECT_EQ(order, (QStringList{QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(StoreManagerFetchesTests, CategoriesMarkedDeletedAreReturnedUnlessFiltered) {
    // Entries are written directly as "Kind:identifier:property" keys, so each record has just the
    // properties a test needs.
    library.stores()->settingsStore()->setEntriesFromDictionary(
        {{QStringLiteral("Category:C1:name"), QStringLiteral("Work")},
         {QStringLiteral("Category:C2:name"), QStringLiteral("Old")},
         {QStringLiteral("Category:C2:markedDeleted"), true},
         {QStringLiteral("CategoryRelationship:R1:categoryIdentifier"), QStringLiteral("C1")}});
    EXPECT_EQ(library.stores()->fetchCategories().size(), 2);
    // The predicate sees the raw property map and not a Category. C1 has no markedDeleted value,
    // which reads as false, so it is kept; C2 has true and is rejected.
    const QHash<QString, Category> live = library.stores()->fetchCategories(
        [](const QVariantMap &record) { return !record.value(QStringLiteral("markedDeleted")).toBool(); });
    EXPECT_EQ(live.keys(), QList<QString>{QStringLiteral("C1")});
    EXPECT_EQ(live.value(QStringLiteral("C1")).name(), QStringLiteral("Work"));
    // A single property is enough for a relationship to be returned; R1 has nothing but its
    // category identifier.
    EXPECT_EQ(library.stores()->fetchCategoryRelationships().keys(), QList<QString>{QStringLiteral("R1")});
}
