/*
 * Checks categories, their order and hierarchy, and the relationships that place projects in them.
 * A relationship is a stored value of its own that links a category to a project with a priority,
 * so the tests can place a project twice or place one that was never written. Lookups go both
 * ways, from a category to its projects and from a project to its category. Adding a project
 * replaces its earlier placement, while writing relationships directly through place() does not.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using datestest::utc;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseCategoriesTests : public UIDatabaseQueryFixture {
protected:
    // Writes the category with a fixed identifier and returns the value, so a test can pass it on
    // to place() or add(). Without further arguments it is a top-level category with priority 0
    // and no colour.
    Category writeCategory(const char *identifier, const char *name, std::optional<QString> parent = std::nullopt,
                           float priority = 0, std::optional<QString> color = std::nullopt) {
        Category result(s(identifier), s(name));
        result.setParentIdentifier(parent);
        result.setPriority(priority);
        result.setColor(color);
        ondrix::update(*database, result);
        return result;
    }
    // Stores a relationship under a chosen identifier and leaves others for the same project
    // alone. That is how a test gets a duplicate placement, which add() would remove. The project
    // itself is not written here.
    CategoryRelationship place(const char *identifier, const Category &category, const Document &document, float priority) {
        CategoryRelationship result(category, document, priority);
        result.setIdentifier(s(identifier));
        ondrix::update(*database, result);
        return result;
    }
};

} // namespace

TEST_F(UIDatabaseCategoriesTests, ProjectsOfACategoryComeByPriorityThenTitleAndEachOnce) {
    const datestest::PinnedWorld world(utc(2026, 5, 1), "UTC", "en_US");
    const Document first = project(s("D1"), s("Project 10"));
    const Document second = project(s("D2"), s("Project 9"));
    const Document third = project(s("D3"), s("Alpha"));
    const Document missing = project(s("D4"), s("Not in the database"));
    for (const Document &document : {first, second, third})
        write(document);
    const Category work = writeCategory("C1", "Work");
    place("R1", work, first, 1);
    place("R2", work, second, 1);
    place("R3", work, third, 2);
    place("R4", work, third, 0);   // the same project again, sorting first
    place("R5", work, missing, 1);
    // D3 comes first through R4 with priority 0, and its second placement R3 with priority 2 is
    // dropped. D1 and D2 share priority 1 and go by title, where "Project 9" precedes "Project 10"
    // because the numbers are compared by value. D4 has a relationship but no stored project, so
    // it is left out.
    EXPECT_EQ(identifiers(documents(*database, work, DocumentParts::document)), (QStringList{s("D3"), s("D2"), s("D1")}));
    // The relationships go by their own priority: R4 with 0, then R1, R2 and R5 with 1, then R3
    // with 2. Nothing is dropped here, and the titles of the projects play no part.
    EXPECT_EQ(identifiers(categoryRelationships(*database, work)),
              (QStringList{s("R4"), s("R1"), s("R2"), s("R5"), s("R3")}));
    // This lists what the relationships say, so D3 appears twice and the unstored D4 is included.
    // Sorting makes the check independent of the returned order.
    QStringList placed = documentIdentifiers(*database, work);
    placed.sort();
    EXPECT_EQ(placed, (QStringList{s("D1"), s("D2"), s("D3"), s("D3"), s("D4")}));
}

TEST_F(UIDatabaseCategoriesTests, AProjectIsInOneCategoryAfterItIsAdded) {
    const Document document = project(s("D1"), s("One"));
    const Document elsewhere = project(s("D2"), s("Two"));
    const Category home = writeCategory("C1", "Home");
    const Category work = writeCategory("C2", "Work");
    EXPECT_FALSE(categoryOf(*database, document));
    add(*database, document, home, 3);
    add(*database, elsewhere, work, 0);
    EXPECT_EQ(categoryOf(*database, document)->identifier(), s("C1"));
    // Adding to a second category moves the project. The checks below confirm that one
    // relationship remains and that C1 has none left.
    add(*database, document, work, 1);
    EXPECT_EQ(categoryOf(*database, document)->identifier(), s("C2"));
    EXPECT_EQ(categoryRelationshipsOfDocument(*database, s("D1")).size(), 1);
    EXPECT_TRUE(categoryRelationshipsOfCategory(*database, s("C1")).isEmpty());
    const QHash<QString, Category> byDocument =
        categoriesByDocumentIdentifiers(*database, {s("D1"), s("D2"), s("Nowhere")});
    // "Nowhere" has no category and therefore no entry in the result.
    ASSERT_EQ(keys(byDocument), (QSet<QString>{s("D1"), s("D2")}));
    EXPECT_EQ(byDocument.value(s("D2")).name(), s("Work"));

    removeCategory(*database, document);
    EXPECT_FALSE(categoryOf(*database, document));
}

TEST_F(UIDatabaseCategoriesTests, AddingByNameMakesTheCategoryOnceWithoutAColour) {
    const Document first = project(s("D1"), s("One"));
    const Document second = project(s("D2"), s("Two"));
    add(*database, first, s("Errands"));
    // The first call creates "Errands" and the second finds it by name; a second category of that
    // name would make the size check fail.
    add(*database, second, s("Errands"));
    const QList<Category> named = categories(*database, orvex::Predicate::withFormat(s("name == %@"), {s("Errands")}));
    ASSERT_EQ(named.size(), 1);
    EXPECT_FALSE(named.front().color());
    EXPECT_EQ(named.front().storeIdentifier(), s("Settings"));
    EXPECT_EQ(categoryOf(*database, second)->identifier(), named.front().identifier());
    EXPECT_EQ(categoryNamed(*database, s("Errands"))->identifier(), named.front().identifier());
    // Names are matched with regard to case, so "errands" does not find "Errands".
    EXPECT_FALSE(categoryNamed(*database, s("errands")));
}

TEST_F(UIDatabaseCategoriesTests, ChildrenOfAParentAndTheTopLevelInCategoryOrder) {
    const datestest::PinnedWorld world(utc(2026, 5, 1), "UTC", "en_US");
    writeCategory("Top2", "Top 10", std::nullopt, 0);
    writeCategory("Top1", "Top 9", std::nullopt, 0);
    writeCategory("Top0", "Zed", std::nullopt, -1);
    writeCategory("Child", "Child", s("Top1"));
    // An empty parent asks for the top level, so "Child" is missing here. "Zed" leads because
    // priority -1 comes before 0, and the other two tie on priority and go by title with 9 before
    // 10.
    EXPECT_EQ(identifiers(categories(*database, std::optional<QString>())), (QStringList{s("Top0"), s("Top1"), s("Top2")}));
    EXPECT_EQ(identifiers(categories(*database, std::optional<QString>(s("Top1")))), QStringList{s("Child")});
}

TEST_F(UIDatabaseCategoriesTests, DeletingACategoryTakesOnlyItsRelationships) {
    const Document document = project(s("D1"), s("One"));
    write(document);
    const Category parent = writeCategory("C1", "Parent");
    writeCategory("C2", "Child", s("C1"));
    add(*database, document, parent, 0);
    deleteValue(*database, parent);
    EXPECT_FALSE(category(*database, s("C1")));
    // The child category stays although its parent is gone, so deletion does not run down the
    // hierarchy.
    EXPECT_TRUE(category(*database, s("C2")));
    EXPECT_TRUE(categoryRelationshipsOfDocument(*database, s("D1")).isEmpty());
    // The note is never stored; it serves to carry the identifier D1. Finding its project shows
    // that deleting the category left the project in place.
    EXPECT_TRUE(documentOf(*database, note(s("N"), s("D1")), DocumentParts::document));
}

TEST_F(UIDatabaseCategoriesTests, TheNextColourIsTheFirstFreeAfterRed) {
    // With no categories at all the answer is brown and not red. Red is given out once every
    // colour is taken, as the last check shows.
    EXPECT_EQ(nextAvailableCategoryColor(*database), CategoryColor::brown);
    writeCategory("Red", "Red", std::nullopt, 0, rawValue(CategoryColor::red));
    writeCategory("Brown", "Brown", std::nullopt, 0, rawValue(CategoryColor::brown));
    EXPECT_EQ(nextAvailableCategoryColor(*database), CategoryColor::purple);
    int index = 0;
    // Numbered identifiers keep these categories apart from each other and from "Red" and "Brown".
    // After the loop each colour is used at least once, so no free one is left.
    for (const CategoryColor color : allCategoryColors())
        writeCategory(QString::number(index++).toUtf8().constData(), "Any", std::nullopt, 0, rawValue(color));
    EXPECT_EQ(nextAvailableCategoryColor(*database), CategoryColor::red);
}
