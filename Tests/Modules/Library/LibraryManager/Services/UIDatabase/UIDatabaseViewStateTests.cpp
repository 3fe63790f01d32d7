/*
 * Checks that the view state is kept as data in a single database object, and that a snapshot
 * survives the way into a property dictionary and back. The fixture tests write with update and
 * read with viewStateSnapshot on the same context, some with a save in between, and need no awake
 * or start. The last test uses snapshots alone, without a database.
 */
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;

namespace {

class UIDatabaseViewStateTests : public UIDatabaseFixture {
protected:
    orvex::ManagedObjectContext &context() { return *database->managedObjectContext(); }

    qsizetype viewStateObjectCount() {
        orvex::FetchRequest request;
        request.entityName = UIDatabaseModel::viewState;
        return context().fetch(request).size();
    }

    // Only the sidebar item varies, so snapshots for "today" and "trash" differ in that alone. The
    // third part is left out, so an absent part has to survive storage as well.
    static ViewStateSnapshot snapshot(const QString &sidebarItem) {
        return ViewStateSnapshot({sidebarItem}, QVariantMap{{s("text"), s("query")}}, std::nullopt,
                                 QVariantMap{{s("selected"), QStringList{s("N1")}}});
    }
};

} // namespace

TEST_F(UIDatabaseViewStateTests, ANeverWrittenDatabaseHasNoViewState) {
    EXPECT_FALSE(UIDatabaseViewState::viewStateSnapshot(context()));
}

TEST_F(UIDatabaseViewStateTests, WritesKeepOneObjectAndReadBackBeforeAndAfterSaving) {
    const ViewStateSnapshot first = snapshot(s("today"));
    UIDatabaseViewState::update(context(), first);
    EXPECT_EQ(UIDatabaseViewState::viewStateSnapshot(context()), first);   // unsaved
    database->save(SaveContext());
    const ViewStateSnapshot second = snapshot(s("trash"));
    // An object is already stored by now, so this has to change it rather than add another; the
    // count below would otherwise be 2.
    UIDatabaseViewState::update(context(), second);
    database->save(SaveContext());
    EXPECT_EQ(viewStateObjectCount(), 1);
    EXPECT_EQ(UIDatabaseViewState::viewStateSnapshot(context()), second);
}

TEST_F(UIDatabaseViewStateTests, DataThatIsNotADictionaryReadsAsNone) {
    // The first text does not parse. The second is valid JSON but has a list at the top, so it
    // gets past the parser and must be turned down for its type.
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {{"not JSON", "{nope"}, {"a list", "[1,2]"}};
    for (const auto &c : cases) {
        database->performAndWaitThrowingError([&] {
            // Makes sure there is an object for front() to return, and puts valid data back before
            // each case spoils it.
            UIDatabaseViewState::update(context(), snapshot(s("today")));
            orvex::FetchRequest request;
            request.entityName = UIDatabaseModel::viewState;
            context().fetch(request).front()->setValue(c.data, s("viewStateData"));
        });
        EXPECT_FALSE(UIDatabaseViewState::viewStateSnapshot(context())) << c.name;
    }
}

TEST(ViewStateSnapshotTests, ThePropertyDictionaryRoundTripsAndToleratesWrongTypes) {
    const ViewStateSnapshot snapshot({QStringLiteral("today")}, std::nullopt, QVariantMap{{QStringLiteral("k"), true}}, std::nullopt);
    EXPECT_EQ(ViewStateSnapshot::withPropertyDictionary(snapshot.propertyDictionary()), snapshot);
    // Values of the wrong type are dropped without an error: the number 3 gives an empty list, and
    // the string "x" gives no filter properties at all.
    const ViewStateSnapshot odd = ViewStateSnapshot::withPropertyDictionary(
        {{QStringLiteral("selectedSidebarItemIdentifiers"), 3}, {QStringLiteral("searchFilterProperties"), QStringLiteral("x")}});
    EXPECT_TRUE(odd.selectedSidebarItemIdentifiers().isEmpty());
    EXPECT_FALSE(odd.searchFilterProperties());
}
