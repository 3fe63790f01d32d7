/*
 * Covers writing, fetching, deleting and assembling library values in the UI database. Most tests
 * start from the small library of writeLibrary(), change or query it through the database
 * functions, and then look at the result as values, raw objects or pending context changes.
 * Fetching parts and assembling them are separate steps: fetchParts groups the rows by an owning
 * identifier, and UIDatabaseAssembly turns such a fetch into nested values. Checks on pending
 * changes depend on a save beforehand, which clears what the setup left behind.
 */
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAssembly.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "Models/Document.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;

namespace {

class UIDatabaseCRUDTests : public UIDatabaseFixture {
protected:
    /// Project "D" with notes N1 ("b") and N2 ("a"); N1 has paragraphs
    /// P1 (priority 2, tags T1 "y" and T2 "x") and P2 (priority 1); project
    /// "E" with note N3.
    void writeLibrary() {
        Document project = Document::withIdentifier(s("D"));
        write(project);
        Document other = Document::withIdentifier(s("E"));
        write(other);
        const Section first = note(s("N1"), s("D"), s("b"));
        const Section second = note(s("N2"), s("D"), s("a"));
        const Section third = note(s("N3"), s("E"), s("c"));
        for (const Section &section : {first, second, third})
            write(section);
        // The paragraphs are written with P1 first although its priority is higher, so a result in
        // the order P2, P1 can't come from insertion order or from the identifiers.
        const Paragraph p1 = paragraph(s("P1"), first, 2);
        const Paragraph p2 = paragraph(s("P2"), first, 1);
        write(p1);
        write(p2);
        write(tag(s("T1"), p1, s("y")));
        write(tag(s("T2"), p1, s("x")));
        // Saving empties the context's lists of inserted, updated and deleted objects, so tests
        // that count these see just their own changes.
        database->save(SaveContext());
    }

    template <typename T>
    void write(const T &value) {
        // Writes the property dictionary straight to the entity that belongs to T, without going
        // through upsertOrDelete, so the fixture does not depend on the function under test.
        database->upsert(UIDatabaseEntity<T>::name(), value.propertyDictionary());
    }

    QStringList entityIdentifiers(const QString &entity) {
        // Sorted by identifier in ascending order, so callers can compare the result with a fixed
        // list. Reading the objects' own attribute shows what rows exist without decoding them
        // into values.
        orvex::FetchRequest request{entity, std::nullopt, {{s("identifier"), true}}, 0, {}, {}, {}, false, true};
        QStringList result;
        for (const auto &object : database->managedObjectContext()->fetch(request))
            result.append(object->value(s("identifier")).toString());
        return result;
    }
};

QStringList identifiers(const auto &values) {
    QStringList result;
    for (const auto &value : values)
        result.append(value.identifier());
    return result;
}

} // namespace

TEST_F(UIDatabaseCRUDTests, FetchesByIdentifiersReturnOneValuePerFoundIdentifier) {
    writeLibrary();
    // An empty identifier list matches nothing; it does not mean "no restriction".
    EXPECT_TRUE(objects<Tag>(*database, QStringList{}).isEmpty());
    const QHash<QString, Tag> found = objects<Tag>(*database, QStringList{s("T1"), s("missing")});
    EXPECT_EQ(found.keys(), QStringList{s("T1")});
    EXPECT_EQ(found.value(s("T1")).name(), s("y"));
    // A second object with the same identifier still gives one value.
    database->performAndWaitThrowingError([&] {
        // Inserted directly into the context, because writing T1 through the usual path would
        // update the existing object and not create a second one.
        auto twin = database->managedObjectContext()->insertNewObject(UIDatabaseModel::tag);
        twin->setValue(s("T1"), s("identifier"));
        twin->setValue(tag(s("T1"), paragraph(s("P1"), note(s("N1"), s("D")), 2), s("twin")).propertyDictionary(),
                       s("properties"));
    });
    EXPECT_EQ(objects<Tag>(*database, QStringList{s("T1")}).size(), 1);
    EXPECT_EQ(object<Tag>(*database, s("missing")), std::nullopt);
}

TEST_F(UIDatabaseCRUDTests, FetchesByPredicateSortAndLimit) {
    writeLibrary();
    const auto notes = objects<Section>(*database, orvex::Predicate::withFormat(s("storeIdentifier == %@"), {s("D")}),
                                        {{s("title"), true}});
    // N1 has the title "b" and N2 the title "a", so ascending titles give N2 before N1. N3 is left
    // out because it belongs to project "E".
    EXPECT_EQ(identifiers(notes), QStringList({s("N2"), s("N1")}));
    // Descending titles run c, b, a, and the limit of 1 keeps just "c", which is N3. The limit
    // therefore applies after sorting.
    EXPECT_EQ(identifiers(objects<Section>(*database, std::nullopt, {{s("title"), false}}, 1)), QStringList{s("N3")});
    EXPECT_EQ(objects<Section>(*database, std::nullopt, {}, 0).size(), 3);   // 0 is no limit
    // An unknown key is an error, logged, and an empty result.
    EXPECT_TRUE(objects<Section>(*database, orvex::Predicate::withFormat(s("nothing == 1"))).isEmpty());
}

TEST_F(UIDatabaseCRUDTests, WritingAnEqualValueLeavesTheContextClean) {
    writeLibrary();
    Category category(s("C"), s("Work"));
    category.setStoreIdentifier(s("Settings"));
    upsertOrDelete(*database, category);
    // Without this save the new category would still be a pending insertion, and hasChanges()
    // would be true whatever the second write did.
    database->save(SaveContext());
    upsertOrDelete(*database, category);
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
    category.setName(s("Home"));
    upsertOrDelete(*database, category);
    // The changed name marks exactly one object as updated, so the write reuses the stored row.
    // The name is also an attribute of the object itself, which is what the next check reads.
    EXPECT_EQ(database->managedObjectContext()->updatedObjects().size(), 1);
    EXPECT_EQ(database->managedObjectContext()->updatedObjects().front()->value(s("name")).toString(), s("Home"));
}

TEST_F(UIDatabaseCRUDTests, MarkedDeletedCategoriesGoButTemplatesAreWrittenWithTheirFlag) {
    Category category(s("C"), s("Work"));
    category.setStoreIdentifier(s("Settings"));
    upsertOrDelete(*database, category);
    // This local variable hides the fixture's note() helper for the rest of the test.
    Template note;
    note.setIdentifier(s("T"));
    note.setStoreIdentifier(s("Templates"));
    upsertOrDelete(*database, note);
    // Both values must be stored first, so that the second round of writes meets existing objects:
    // one to delete, one to update.
    database->save(SaveContext());
    category.setMarkedDeleted(true);
    note.setMarkedDeleted(true);
    upsertOrDelete(*database, category);
    upsertOrDelete(*database, note);
    database->save(SaveContext());
    // The same call treats the two types differently. A category marked as deleted loses its row,
    // while a template keeps its row and carries the flag, which readers must check for
    // themselves.
    EXPECT_TRUE(entityIdentifiers(UIDatabaseModel::category).isEmpty());
    EXPECT_EQ(entityIdentifiers(UIDatabaseModel::templateEntity), QStringList{s("T")});
    EXPECT_TRUE(object<Template>(*database, s("T"))->markedDeleted());
}

TEST_F(UIDatabaseCRUDTests, DeletingANoteTakesItsPartsAlongAndASecondDeletionChangesNothing) {
    writeLibrary();
    // This value is built anew and has no paragraphs attached, so the parts to delete must be
    // found in the database and not in the value passed in.
    const Section first = note(s("N1"), s("D"));
    deleteObject(*database, first);
    // Counted before the save, because saving clears the pending deletions. The five are N1, P1,
    // P2, T1 and T2.
    EXPECT_EQ(database->managedObjectContext()->deletedObjects().size(), 5);   // note, 2 paragraphs, 2 tags
    database->save(SaveContext());
    EXPECT_EQ(entityIdentifiers(UIDatabaseModel::section), QStringList({s("N2"), s("N3")}));
    EXPECT_TRUE(entityIdentifiers(UIDatabaseModel::paragraph).isEmpty());
    EXPECT_TRUE(entityIdentifiers(UIDatabaseModel::tag).isEmpty());
    // The note is gone by now. Deleting it again must neither fail nor leave the context with
    // changes to save.
    deleteObject(*database, first);
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
}

TEST_F(UIDatabaseCRUDTests, DeletingCalendarEventObjectsByIdentifier) {
    database->upsert(UIDatabaseModel::calendarEvent, {{s("identifier"), s("E1")}, {s("storeIdentifier"), s("System")}});
    database->upsert(UIDatabaseModel::calendarEvent, {{s("identifier"), s("E2")}, {s("storeIdentifier"), s("System")}});
    // E1 is given twice to show that a repeated identifier does no harm. E2 remains, so the
    // deletion is limited to the identifiers passed in.
    database->performAndWaitThrowingError([&] { database->deleteCalendarEventObjects({s("E1"), s("E1")}); });
    EXPECT_EQ(entityIdentifiers(UIDatabaseModel::calendarEvent), QStringList{s("E2")});
}

TEST_F(UIDatabaseCRUDTests, GatheringPartsFollowsTheReceivingKind) {
    writeLibrary();
    const auto context = database->managedObjectContext();
    // With no identifiers to start from, the result is empty even though all parts are requested.
    EXPECT_TRUE(fetchParts<UIDatabasePropertyFetch>(DocumentParts::sections, context, {}, DocumentParts::all, false)
                    .result()
                    .isEmpty());

    // The first argument names the kind that the identifiers belong to and by which the rows are
    // grouped. Under "D" lie N1 and N2 as well as the tags T1 and T2, which hang two levels
    // further down; under "E" lies N3 alone.
    const auto projects =
        fetchParts<UIDatabasePropertyFetch>(DocumentParts::document, context, {s("D"), s("E")}, DocumentParts::all, false);
    EXPECT_EQ(projects.result().value(s("D")).value(DocumentParts::sections).size(), 2);
    EXPECT_EQ(projects.result().value(s("D")).value(DocumentParts::tags).size(), 2);
    EXPECT_EQ(projects.result().value(s("E")).value(DocumentParts::sections).size(), 1);

    const auto notes =
        fetchParts<UIDatabasePropertyFetch>(DocumentParts::sections, context, {s("N1")}, DocumentParts::forSections, false);
    EXPECT_EQ(notes.result().keys(), QStringList{s("N1")});
    // DocumentParts::forSections does not bring in the project, so its key is missing from the
    // group altogether.
    EXPECT_FALSE(notes.result().value(s("N1")).contains(DocumentParts::document));
    EXPECT_EQ(notes.result().value(s("N1")).value(DocumentParts::paragraphs).size(), 2);

    const auto byParagraph =
        fetchParts<UIDatabaseObjectFetch>(DocumentParts::paragraphs, context, {s("P1"), s("P2")}, DocumentParts::sections, true);
    // The identifiers passed in are paragraphs, yet the result is keyed by the note that owns
    // them.
    EXPECT_EQ(byParagraph.result().keys(), QStringList{s("N1")});   // both share one note, fetched once
    EXPECT_EQ(byParagraph.objects(DocumentParts::sections)->size(), 1);

    const auto withProject = fetchParts<UIDatabaseObjectFetch>(DocumentParts::tags, context, {s("T1"), s("T2")},
                                                               DocumentParts{DocumentParts::document, DocumentParts::tags}, true);
    // The project is found under its own identifier "D", although the fetch started from tags.
    EXPECT_EQ(withProject.objects(DocumentParts::document, s("D"))->size(), 1);
    EXPECT_EQ(withProject.objects(DocumentParts::tags)->size(), 2);   // joined over the keys T1, T2
    // People were not among the requested parts, so the answer is no value, which differs from an
    // empty list.
    EXPECT_EQ(withProject.objects(DocumentParts::people, s("T1")), std::nullopt);
}

TEST_F(UIDatabaseCRUDTests, ParentMapsAndGroupingsUseTheMarkedParentAttribute) {
    writeLibrary();
    auto &context = *database->managedObjectContext();
    // For a tag the parent is its paragraph, so both T1 and T2 map to P1.
    EXPECT_EQ(UIDatabaseFetching::fetchParentIdentifiersByIdentifier(context, UIDatabaseModel::tag, {s("T1"), s("T2")}),
              (QHash<QString, QString>{{s("T1"), s("P1")}, {s("T2"), s("P1")}}));
    // A section has no marked parent attribute, so the map is empty even though N1 exists and
    // belongs to a project.
    EXPECT_TRUE(UIDatabaseFetching::fetchParentIdentifiersByIdentifier(context, UIDatabaseModel::section, {s("N1")}).isEmpty());
    // P1 is asked for twice and appears once. Its store identifier is that of the project, "D",
    // and not that of the note N1.
    EXPECT_EQ(UIDatabaseFetching::fetchStoreIdentifiersByIdentifier(context, UIDatabaseModel::paragraph, {s("P1"), s("P1")}),
              (QHash<QString, QString>{{s("P1"), s("D")}}));
    EXPECT_EQ(UIDatabaseFetching::fetchObjectsByParentKey(context, UIDatabaseModel::tag, {s("P1")}).value(s("P1")).size(), 2);
    EXPECT_EQ(UIDatabaseFetching::fetchPropertyDictionariesByParentKey(context, UIDatabaseModel::paragraph, {s("N1")})
                  .value(s("N1"))
                  .size(),
              2);
    // A row whose store identifier is nil is left out of the store map.
    database->performAndWaitThrowingError([&] {
        // Only the identifier is set, which a write from a complete paragraph would not allow for;
        // the store identifier stays nil.
        auto loose = context.insertNewObject(UIDatabaseModel::paragraph);
        loose->setValue(s("P9"), s("identifier"));
    });
    EXPECT_TRUE(UIDatabaseFetching::fetchStoreIdentifiersByIdentifier(context, UIDatabaseModel::paragraph, {s("P9")}).isEmpty());
}

TEST_F(UIDatabaseCRUDTests, AssemblySortsChildrenAndAttachesThemByIdentifier) {
    writeLibrary();
    const auto context = database->managedObjectContext();
    const auto fetch = fetchParts<UIDatabasePropertyFetch>(DocumentParts::document, context, {s("D")}, DocumentParts::all, false);
    const QHash<QString, Document> projects = UIDatabaseAssembly::documents(fetch, DocumentParts::all);
    ASSERT_TRUE(projects.contains(s("D")));
    const QList<Section> notes = projects.value(s("D")).sections();
    ASSERT_EQ(notes.size(), 2);
    // The order of the notes is not part of this check, so N1 is picked by its identifier.
    const Section &first = notes.at(0).identifier() == s("N1") ? notes.at(0) : notes.at(1);
    // P2 has priority 1 and P1 has priority 2, so the lower number comes first. The next line
    // relies on this order when it takes P1 from index 1.
    EXPECT_EQ(identifiers(first.paragraphs()), QStringList({s("P2"), s("P1")}));   // by priority
    const Paragraph &p1 = first.paragraphs().at(1);
    EXPECT_EQ(p1.tags().size(), 2);

    // The fetch holds all parts, but assembly attaches just those named in its second argument.
    // One fetch can thus serve callers that want different depths.
    const QHash<QString, Document> bare = UIDatabaseAssembly::documents(fetch, DocumentParts::document);
    EXPECT_TRUE(bare.value(s("D")).sections().isEmpty());

    const auto noteFetch = fetchParts<UIDatabasePropertyFetch>(DocumentParts::sections, context, {s("N1"), s("N2")},
                                                               DocumentParts::all, false);
    const QHash<QString, Section> sections = UIDatabaseAssembly::sections(noteFetch, DocumentParts::forSections);
    EXPECT_EQ(QSet<QString>(sections.keyBegin(), sections.keyEnd()), (QSet<QString>{s("N1"), s("N2")}));
    EXPECT_EQ(sections.value(s("N1")).paragraphs().size(), 2);
    // Paragraphs are keyed by the note they belong to. N2 has none, so it has no entry at all, and
    // callers must not expect an empty list there.
    EXPECT_TRUE(UIDatabaseAssembly::paragraphs(noteFetch, DocumentParts::forSections).contains(s("N1")));
    EXPECT_FALSE(UIDatabaseAssembly::paragraphs(noteFetch, DocumentParts::forSections).contains(s("N2")));

    // A group is meant to describe a single project. With two in it the assembly gives nothing and
    // does not pick one of them.
    UIDatabaseAssembly::Group twoProjects;
    twoProjects[DocumentParts::document] = {Document::withIdentifier(s("X")).propertyDictionary(),
                                            Document::withIdentifier(s("Y")).propertyDictionary()};
    EXPECT_EQ(UIDatabaseAssembly::document(twoProjects), std::nullopt);
}
