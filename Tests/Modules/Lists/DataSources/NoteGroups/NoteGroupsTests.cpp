/*
 * Covers the path from loose notes to the project groups shown in a list: how notes are ordered,
 * how groups compare, and how notes are gathered by project and matched with the sidebar. The
 * ordering and comparison tests work on plain values, while the grouping tests need a library
 * database and a sidebar tree built over the same projects. The sidebar supplies the names,
 * categories, and archive and trash marks, and the database supplies each project's display order.
 * The current selection decides whether archived and hidden projects appear.
 */
#include "DataSources/NoteGroups/NoteGroups.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "DataSources/SectionOrdering.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Models/Document.h"
#include "Models/SectionStatus.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "OrvexFoundation/Text/Localization.h"

using namespace ondrix;

namespace {

// The note is placed in project P; callers that need another project, or none, change the store
// identifier afterwards.
Section orderedNote(const char *identifier, SectionStatus status, float priority) {
    Section note;
    note.setIdentifier(QString::fromUtf8(identifier));
    note.setStoreIdentifier(QStringLiteral("P"));
    note.setStatus(status);
    note.setPriority(priority);
    return note;
}

QStringList noteIdentifiers(const QList<Section> &notes) {
    QStringList result;
    for (const Section &note : notes)
        result.append(note.identifier());
    return result;
}

QStringList groupIdentifiers(const QList<SectionIdentifierGroup> &groups) {
    QStringList result;
    for (const SectionIdentifierGroup &group : groups)
        result.append(group.identifier());
    return result;
}

} // namespace

TEST(NoteOrderingTests, PinnedFirstFootnotesLastThenPriorityAndIdentifierEachWay) {
    // The priorities work against the marks: by priority alone, oldest first would begin with
    // "foot" at 0 and end with "pin" at 9. "a" and "b" share priority 2, so their identifiers
    // decide.
    const QList<Section> notes = {
        orderedNote("b", SectionStatus::normal, 2),   orderedNote("foot", SectionStatus::footnote, 0),
        orderedNote("a", SectionStatus::normal, 2),   orderedNote("pin", SectionStatus::pinned, 9),
        orderedNote("low", SectionStatus::normal, 1), orderedNote("both", {SectionStatus::pinned, SectionStatus::footnote}, 5),
    };
    // A note both pinned and a footnote stays with the pinned, after those that are not footnotes.
    EXPECT_EQ(noteIdentifiers(sorted(notes, DisplaySortOrder::oldestFirst)),
              (QStringList{"pin", "both", "low", "a", "b", "foot"}));
    // Turning the direction reverses priority and identifier but not the marks: "pin" and "both"
    // still lead and "foot" still closes the list.
    EXPECT_EQ(noteIdentifiers(sorted(notes, DisplaySortOrder::newestFirst)),
              (QStringList{"pin", "both", "b", "a", "low", "foot"}));
    // Sorting needs a strict order, in which no note comes before itself, or the result of the
    // sort is undefined.
    for (const Section &note : notes) {
        EXPECT_FALSE(isOrderedBeforeOldestFirst(note, note)) << note.identifier().toStdString();
        EXPECT_FALSE(isOrderedBeforeNewestFirst(note, note)) << note.identifier().toStdString();
    }
}

TEST(SectionIdentifierGroupTests, EqualityIgnoresArchiveAndTrashMarks) {
    const Category work(QStringLiteral("C"), QStringLiteral("Work"));
    const Category renamed(QStringLiteral("C"), QStringLiteral("Renamed"));
    const SectionIdentifierGroup base(QStringLiteral("P"), QStringLiteral("Plans"), work, false, false, {"n1", "n2"});
    const struct {
        const char *what;
        SectionIdentifierGroup other;
        bool equal;
    } cases[] = {
        {"archived and trashed", {QStringLiteral("P"), QStringLiteral("Plans"), work, true, true, {"n1", "n2"}}, true},
        {"category renamed, same identifier", {QStringLiteral("P"), QStringLiteral("Plans"), renamed, false, false, {"n1", "n2"}}, true},
        {"no category", {QStringLiteral("P"), QStringLiteral("Plans"), std::nullopt, false, false, {"n1", "n2"}}, false},
        {"other name", {QStringLiteral("P"), QStringLiteral("Plan"), work, false, false, {"n1", "n2"}}, false},
        {"other order", {QStringLiteral("P"), QStringLiteral("Plans"), work, false, false, {"n2", "n1"}}, false},
        {"other identifier", {QStringLiteral("Q"), QStringLiteral("Plans"), work, false, false, {"n1", "n2"}}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.what;
        // Equal groups must have equal hashes. The check goes further and includes unequal groups
        // that share an identifier, so the hash may not draw on the name, the category or the
        // order of notes. Only the row with another identifier is left out.
        if (c.other.identifier() == base.identifier()) {
            EXPECT_EQ(qHash(base), qHash(c.other)) << c.what;
        }
    }
    const SectionIdentifierGroup noCategory(QStringLiteral("P"), QStringLiteral("Plans"), std::nullopt, false, false, {});
    const SectionIdentifierGroup emptyCategory(QStringLiteral("P"), QStringLiteral("Plans"), Category(QString(), QStringLiteral("x")),
                                               false, false, {});
    EXPECT_EQ(noCategory, emptyCategory);   // a missing category counts as the empty identifier
}

TEST(SectionIdentifierGroupTests, OrderKeptArchivedTrashedThenCategoryNameAndIdentifier) {
    // One text serves as both the category's name and, after a prefix, its identifier, so "Home"
    // becomes "c-Home".
    const auto group = [](const char *identifier, const char *name, std::optional<const char *> category, bool archived,
                          bool trashed) {
        std::optional<Category> filed;
        if (category)
            filed = Category(QStringLiteral("c-") + QString::fromUtf8(*category), QString::fromUtf8(*category));
        return SectionIdentifierGroup(QString::fromUtf8(identifier), QString::fromUtf8(name), filed, archived, trashed, {});
    };
    // In ascending order; each before every later one.
    const QList<SectionIdentifierGroup> ascending = {
        group("z", "Zeta", std::nullopt, false, false), group("b", "Alpha", "Home", false, false),
        group("a", "Beta", "Home", false, false),        group("c", "Beta", "Home", false, false),
        group("d", "Alpha", "Work", false, false),        group("e", "Alpha", std::nullopt, true, false),
        group("f", "Alpha", std::nullopt, false, true),   group("g", "Alpha", std::nullopt, true, true),
    };
    // Compares all 64 pairs, not just neighbours, so that a break further along the order shows
    // too. Among the kept groups, "Zeta" without a category precedes "Alpha" in Home, so the
    // category outranks the name. "a" and "c" differ by identifier alone. The trash mark outweighs
    // the archive mark: "e" is only archived and comes before "f", which is only trashed.
    for (qsizetype i = 0; i < ascending.size(); ++i) {
        for (qsizetype j = 0; j < ascending.size(); ++j) {
            const SectionIdentifierGroup &a = ascending.at(i);
            const SectionIdentifierGroup &b = ascending.at(j);
            SCOPED_TRACE(a.identifier().toStdString() + " vs " + b.identifier().toStdString());
            EXPECT_EQ(a < b, i < j);
            EXPECT_EQ(a > b, i > j);
            // On the diagonal, where a group meets itself, both inclusive comparisons hold and
            // both strict ones fail.
            EXPECT_EQ(a <= b, i <= j);
            EXPECT_EQ(a >= b, i >= j);
        }
    }
}

namespace {

/// Projects in a real library and a hand-built sidebar over them:
/// category Work holds Plans (oldest first), its archive with Old, a hidden
/// Gone, and the sub-category Sub with Inner; Loose lies outside any category.
class NoteGroupsTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        manager->awake();
        manager->start(false);
        const Category workCategory(s("C"), s("Work"));
        const Category subCategory(s("S"), s("Sub"));
        ondrix::update(*database, workCategory);
        ondrix::update(*database, subCategory);

        // The notes are given in descending priority, against the oldest-first order this project
        // asks for.
        Document plans = project(s("P"), s("Plans"), {orderedNote("p2", SectionStatus::normal, 2),
                                                      orderedNote("p1", SectionStatus::normal, 1)});
        plans.setDisplaySortOrder(DisplaySortOrder::oldestFirst);
        Document newest = project(s("N"), s("Newest"));
        newest.setDisplaySortOrder(DisplaySortOrder::newestFirst);
        for (const Document &document : {plans, newest, project(s("O"), s("Old")), project(s("H"), s("Gone")),
                                         project(s("I"), s("Inner")), project(s("L"), s("Loose")),
                                         project(s("General"), s("General"))})
            write(document);
        commit();

        work = SidebarItem::forCategory(workCategory);
        sub = SidebarItem::forCategory(subCategory);
        // These items are made from new documents that carry just an identifier and a title. The
        // display order set on the database documents is not repeated here, so a group can get it
        // only from the database.
        const auto item = [&](const char *identifier, const char *title) {
            Document document = Document::withIdentifier(s(identifier));
            document.setTitle(s(title));
            return SidebarItem::forDocument(document);
        };
        plansItem = item("P", "Plans");
        newestItem = item("N", "Newest");
        oldItem = item("O", "Old");
        goneItem = item("H", "Gone");
        // Nothing else sets this project apart, so its trash mark in the resulting group comes
        // from the item being hidden.
        goneItem->setIsHidden(true);
        innerItem = item("I", "Inner");
        looseItem = item("L", "Loose");
        // The database still has the title "Loose". Removing it from the item shows that a group
        // takes its name from the sidebar.
        looseItem->setTitle(std::nullopt);
        archive = SidebarItem::archiveForCategory(&workCategory);
        // Being a child of the archive item is what makes Old an archived project; its document
        // carries no such mark.
        archive->setChildren({oldItem});
        sub->setChildren({innerItem});
        // The order of the children matters, because groups follow the sidebar: Plans stays ahead
        // of Newest, although the comparison operators would put Newest first.
        work->setChildren({plansItem, newestItem, goneItem, archive, sub});
        searchAll = SidebarItem::searchAll(s("All"), s("searchAllItemIdentifier"));
        trash = SidebarItem::trash(s("trashItemIdentifier"));
    }

    /// One note in each project, plus the two of Plans and one in General.
    QList<Section> everyNote() const {
        QList<Section> notes = {orderedNote("p1", SectionStatus::normal, 1), orderedNote("p2", SectionStatus::normal, 2),
                                orderedNote("g1", SectionStatus::normal, 0)};
        // The last note is "g1" at this point, so its project must be set before more notes are
        // appended.
        notes.back().setStoreIdentifier(s("General"));
        Section newest1 = orderedNote("n1", SectionStatus::normal, 1);
        Section newest2 = orderedNote("n2", SectionStatus::normal, 2);
        newest1.setStoreIdentifier(s("N"));
        newest2.setStoreIdentifier(s("N"));
        notes << newest1 << newest2;
        for (const char *store : {"O", "H", "I", "L"}) {
            // Builds "o1" from "O", and so on. The temporary bytes behind the pointer live until
            // the call has returned, and the helper copies them into the note's identifier.
            Section note = orderedNote((QString::fromUtf8(store).toLower() + QStringLiteral("1")).toUtf8().constData(),
                                       SectionStatus::normal, 0);
            note.setStoreIdentifier(s(store));
            notes.append(note);
        }
        // This note has no project. It is there to show that such notes are left out, so it must
        // not turn up in the expected groups.
        Section storeless = orderedNote("x", SectionStatus::normal, 0);
        storeless.setStoreIdentifier(std::nullopt);
        notes.append(storeless);
        return notes;
    }

    // Runs both steps: notes are first gathered by project, then matched with the sidebar under
    // the two roots. The search-all and trash items are not in that tree and take part only as a
    // selection.
    QList<SectionIdentifierGroup> groups(const QList<SidebarItemPtr> &selected, const QList<Section> &notes) {
        return NoteGroups::sectionIdentifierGroups(NoteGroups::groupedSections(notes), selected, {work, looseItem},
                                                   *database);
    }

    SidebarItemPtr work, sub, plansItem, newestItem, oldItem, goneItem, innerItem, looseItem, archive, searchAll, trash;
};

} // namespace

// Selections widen the list in steps: an ordinary project or no selection lists neither archived
// nor hidden projects, an archived project or search all adds Old, and the trash adds Gone as
// well. Added projects follow the ordinary ones, archived before hidden, wherever they stand in
// the tree.
TEST_F(NoteGroupsTests, TheSelectionDecidesWhetherArchivedAndHiddenProjectsAreListed) {
    const struct {
        const char *what;
        QList<SidebarItemPtr> selected;
        QStringList groups;
    } cases[] = {
        {"a project", {plansItem}, {"General", "P", "N", "S", "I", "L"}},
        {"nothing", {}, {"General", "P", "N", "S", "I", "L"}},
        {"an archived project", {oldItem}, {"General", "P", "N", "S", "I", "L", "O"}},
        {"search all", {searchAll}, {"General", "P", "N", "S", "I", "L", "O"}},
        {"the trash", {trash}, {"General", "P", "N", "S", "I", "L", "O", "H"}},
    };
    // Sub has no notes of its own: only Inner below it forms a group.
    for (auto c : cases) {
        // The loop variable is a copy, so the sub-category's identifier can be taken out of the
        // expected list before comparing.
        c.groups.removeAll(QStringLiteral("S"));
        EXPECT_EQ(groupIdentifiers(groups(c.selected, everyNote())), c.groups) << c.what;
    }
}

TEST_F(NoteGroupsTests, GroupsCarryNameCategoryMarksAndDisplayOrder) {
    // The trash is selected because, of the selections tried here, it alone lists both the
    // archived and the hidden project.
    const QList<SectionIdentifierGroup> result = groups({trash}, everyNote());
    const auto find = [&](const char *identifier) {
        for (const SectionIdentifierGroup &group : result) {
            if (group.identifier() == s(identifier))
                return group;
        }
        // A missing group is recorded as a failure, and an empty one is returned so that the
        // checks after it can still run.
        ADD_FAILURE() << "no group " << identifier;
        return SectionIdentifierGroup({}, {}, std::nullopt, false, false, {});
    };
    const SectionIdentifierGroup general = find("General");
    // General has a titled document in the database but no sidebar item, and its group comes out
    // with an empty name and no category.
    EXPECT_EQ(general.name(), QString());
    EXPECT_FALSE(general.category());
    EXPECT_EQ(general.identifiers(), QStringList{"g1"});

    EXPECT_EQ(find("P").identifiers(), (QStringList{"p1", "p2"}));   // oldest first: ascending priority
    // The notes go in as "n1", "n2", so the reversed result shows that the project's own order was
    // applied.
    EXPECT_EQ(find("N").identifiers(), (QStringList{"n2", "n1"}));   // newest first
    EXPECT_EQ(find("P").name(), s("Plans"));
    ASSERT_TRUE(find("P").category());
    EXPECT_EQ(find("P").category()->identifier(), s("C"));
    ASSERT_TRUE(find("I").category());
    EXPECT_EQ(find("I").category()->identifier(), s("S"));   // the nearest category above
    EXPECT_FALSE(find("L").category());
    // The expected name is looked up under its key, so the check does not depend on the language
    // in use.
    EXPECT_EQ(find("L").name(), orvex::localized(s("documentContent.untitledGroup"), foundationBundle()));
    EXPECT_TRUE(find("O").isArchived());
    EXPECT_FALSE(find("O").isTrashed());
    EXPECT_TRUE(find("H").isTrashed());
    EXPECT_FALSE(find("P").isArchived());
}

TEST_F(NoteGroupsTests, NoNotesMakeNoGroupsNotEvenGeneral) {
    // The trash is the widest selection, so the empty result comes from the lack of notes, not
    // from projects being filtered out.
    EXPECT_TRUE(groups({trash}, {}).isEmpty());
    EXPECT_TRUE(NoteGroups::groupedSections({}).isEmpty());
    // A note without a project belongs to no group.
    EXPECT_FALSE(NoteGroups::groupedSections(everyNote()).contains(QString()));
}
