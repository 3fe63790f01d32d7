/*
 * Checks how a save summary sorts changed objects into sets of identifiers per kind, and how a
 * save context decides what its sources may ignore. Objects are inserted into the fixture's
 * context and registered by hand with a change type, without a real save notification. Saving the
 * context in between matters, because some results depend on the difference between committed and
 * current values.
 */
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;
using Change = SaveInfo::ChangeType;

namespace {

class SaveInfoTests : public UIDatabaseFixture {
protected:
    // Inserts the object into the database's context and leaves it unsaved, so its values count as
    // committed only after the test saves the context.
    std::shared_ptr<orvex::ManagedObject> object(const QString &entity, const QVariantMap &values) {
        auto result = database->managedObjectContext()->insertNewObject(entity);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            result->setValue(it.value(), it.key());
        return result;
    }
};

} // namespace

TEST_F(SaveInfoTests, ParagraphsAreCollectedPerNote) {
    SaveInfo info{SaveContext()};
    auto context = database->managedObjectContext();
    auto first = object(UIDatabaseModel::paragraph, {{s("identifier"), s("P1")}, {s("sectionIdentifier"), s("N")}});
    auto second = object(UIDatabaseModel::paragraph, {{s("identifier"), s("P2")}, {s("sectionIdentifier"), s("N")}});
    info.registerChanges(*first, Change::insert);
    info.registerChanges(*second, Change::update);
    // The note is derived from the paragraphs' section identifier. Both name N, so the set holds
    // it once, whether a paragraph was inserted or updated.
    EXPECT_EQ(info.section.containingChangedParagraphs, QSet<QString>{s("N")});
    EXPECT_EQ(info.paragraph.all(s("N")), (QSet<QString>{s("P1"), s("P2")}));
    // Asking for a note without changed paragraphs gives an empty set, not the full one.
    EXPECT_TRUE(info.paragraph.all(s("other")).isEmpty());
    EXPECT_EQ(info.paragraph.all(), (QSet<QString>{s("P1"), s("P2")}));
    EXPECT_TRUE(info.section.all().isEmpty());   // the note itself was not registered
}

TEST_F(SaveInfoTests, DeletedObjectsAreRegisteredFromTheirCommittedValues) {
    auto context = database->managedObjectContext();
    auto paragraph = object(UIDatabaseModel::paragraph, {{s("identifier"), s("P")}, {s("sectionIdentifier"), s("N")},
                                                         {s("properties"), QVariantMap{}}});
    context->save();
    // Clears both identifiers after the save, so P and N can now be found only among the committed
    // values. Reading the current ones would lose the deletion.
    paragraph->setValue(QVariant(), s("identifier"));
    paragraph->setValue(QVariant(), s("sectionIdentifier"));
    SaveInfo info{SaveContext()};
    info.registerChanges(*paragraph, Change::delete_);
    EXPECT_EQ(info.paragraph.deleted, QSet<QString>{s("P")});
    EXPECT_EQ(info.paragraph.all(s("N")), QSet<QString>{s("P")});
}

TEST_F(SaveInfoTests, HiddenAndListStatusChangesAreDerived) {
    auto context = database->managedObjectContext();
    auto hidden = object(UIDatabaseModel::section, {{s("identifier"), s("N1")}, {s("isHidden"), false},
                                                    {s("type"), 1}, {s("properties"), QVariantMap{}}});
    auto project = object(UIDatabaseModel::document, {{s("identifier"), s("D")}, {s("isHidden"), false},
                                                      {s("properties"), QVariantMap{}}});
    // Commits the two objects as visible, so that hiding them next is a real change from false to
    // true. The objects made afterwards have no committed state.
    context->save();
    hidden->setValue(true, s("isHidden"));
    project->setValue(true, s("isHidden"));
    auto fresh = object(UIDatabaseModel::section, {{s("identifier"), s("N2")}, {s("isHidden"), true}, {s("type"), 2}});
    auto alias = object(UIDatabaseModel::alias, {{s("identifier"), s("A")}});

    SaveInfo info{SaveContext()};
    info.registerChanges(*hidden, Change::update);
    info.registerChanges(*project, Change::update);
    info.registerChanges(*fresh, Change::insert);
    info.registerChanges(*alias, Change::insert);
    EXPECT_EQ(info.section.updated, QSet<QString>{s("N1")});
    // N1 changed from visible to hidden, and N2 counts because it was inserted hidden.
    EXPECT_EQ(info.section.changedHiddenStatus, (QSet<QString>{s("N1"), s("N2")}));
    // N2 is new with type 2. N1 keeps its committed type 1, so its update does not count as a
    // change of list status.
    EXPECT_EQ(info.section.changedOnTheOndrixStatus, QSet<QString>{s("N2")});
    EXPECT_EQ(info.section.inserted, QSet<QString>{s("N2")});
    EXPECT_EQ(info.document.changedHiddenStatus, QSet<QString>{s("D")});
    EXPECT_EQ(info.alias.inserted, QSet<QString>{s("A")});
}

TEST_F(SaveInfoTests, ObjectsWithoutIdentifiersAreSkipped) {
    // Names the note N but has no identifier of its own, so it is skipped before N can be
    // collected.
    auto nameless = object(UIDatabaseModel::paragraph, {{s("identifier"), QVariant()}, {s("sectionIdentifier"), s("N")}});
    auto orphan = object(UIDatabaseModel::paragraph, {{s("identifier"), s("P")}});
    SaveInfo info{SaveContext()};
    info.registerChanges(*nameless, Change::insert);
    info.registerChanges(*orphan, Change::insert);
    EXPECT_EQ(info.paragraph.inserted, QSet<QString>{s("P")});   // registered before the note check
    EXPECT_TRUE(info.section.containingChangedParagraphs.isEmpty());
}

TEST(SaveContextTests, SourcesAreWeakAndComparedByIdentity) {
    // Two objects with the same value, so a comparison by value instead of by address would fail
    // the checks below.
    auto source = std::make_shared<int>(1);
    auto twin = std::make_shared<int>(1);
    // The first argument may ignore signals, the listed ones are exempt from cache invalidation.
    // Neither role implies the other.
    SaveContext context(source, {twin}, ContextFlags{ContextFlags::sourceCanIgnoreDataSourceSignals});
    EXPECT_TRUE(context.signalCanBeIgnored(source.get()));
    EXPECT_FALSE(context.signalCanBeIgnored(twin.get()));
    EXPECT_TRUE(context.shouldExemptFromCacheInvalidation(twin.get()));
    EXPECT_FALSE(context.shouldExemptFromCacheInvalidation(source.get()));   // equal value, other object
    context.setFlags(ContextFlags());
    // Being the source is not enough; the flag has to be set as well.
    EXPECT_FALSE(context.signalCanBeIgnored(source.get()));
    context.setFlags(ContextFlags::sourceCanIgnoreDataSourceSignals);
    const void *address = source.get();
    // Drops the last owner, as the context holds its source weakly. The saved address must no
    // longer match, since a later object could be given the same one.
    source.reset();
    EXPECT_EQ(context.source(), nullptr);
    EXPECT_FALSE(context.signalCanBeIgnored(address));
    ChangeContext change(twin, ContextFlags::sourceCanIgnoreDataSourceSignals);
    EXPECT_TRUE(change.signalCanBeIgnored(twin.get()));
}

TEST(SaveContextTests, FlagsHaveTheirBitValues) {
    EXPECT_EQ(ContextFlags({}).rawValue(), 0);
    // The five flags combine to 1 + 2 + 4 + 8 + 16 = 31, so single-bit flags must each have a bit
    // of their own. A flag sharing another's bit would leave the sum short.
    EXPECT_EQ((ContextFlags{ContextFlags::suppressStoreUpdates, ContextFlags::sectionControllerInvolved,
                            ContextFlags::sourceCanIgnoreDataSourceSignals, ContextFlags::avoidScrolling,
                            ContextFlags::avoidUpdatingTypingAttributes})
                  .rawValue(),
              31);
    EXPECT_EQ(ContextFlags::avoidUpdatingTypingAttributes.rawValue(), 16);
}
