/*
 * Checks the three-way merge of a note: `own.merged(counterpart, ancestor)` combines two versions
 * that go back to a common ancestor. The tests derive both versions from one small note, change
 * each in a known way, and look at the merged note, the identifiers of paragraphs that changed
 * from own's view, and the orphans collected in the context. Helpers return changed copies, so the
 * ancestor stays intact for the comparison.
 */
#include "Models/SectionMerge.h"

#include <gtest/gtest.h>
#include "Modules/NoteText/Models/ModelTestSupport.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "Models/ParagraphStyle.h"

using namespace ondrix;
using platform::Date;

namespace {

Paragraph mergeParagraph(const QString &identifier, const QString &text, float priority) {
    Paragraph value = Paragraph::withText(platform::AttributedString(text), ParagraphStyle());
    value.setIdentifier(identifier);
    value.setPriority(priority);
    return value;
}

/// A note with paragraphs P0, P1, P2 at priorities 0, 1, 2.
Section ancestorNote() {
    Section section;
    section.setIdentifier("S");
    section.setStoreIdentifier("D");
    section.setTitle("Plans");
    section.setParagraphs({mergeParagraph("P0", "Zero", 0), mergeParagraph("P1", "One", 1), mergeParagraph("P2", "Two", 2)});
    return section;
}

// Changes a copy of the list and puts it into a copy of the note, so `section` itself stays as it
// was. If no paragraph has the identifier, the result simply equals the input.
Section withParagraph(const Section &section, const QString &identifier, const std::function<void(Paragraph &)> &change) {
    QList<Paragraph> paragraphs = section.paragraphs();
    for (Paragraph &value : paragraphs) {
        if (value.identifier() == identifier)
            change(value);
    }
    Section changed = section;
    changed.setParagraphs(paragraphs);
    return changed;
}

// Takes the paragraph out of the list altogether, unlike marking it deleted, which leaves it
// there. The merge has to treat both as a deletion.
Section withoutParagraph(const Section &section, const QString &identifier) {
    Section changed = section;
    changed.setParagraphs(section.paragraphs([&](const Paragraph &p) { return p.identifier() != identifier; }));
    return changed;
}

QStringList identifiers(const Section &section) {
    QStringList list;
    for (const Paragraph &value : section.paragraphs())
        list.append(value.identifier());
    return list;
}

// Sets compare without regard to order, so the tests do not depend on the order in which changes
// are reported.
QSet<QString> set(const QStringList &list) { return QSet<QString>(list.cbegin(), list.cend()); }

// Gives points in time one hour apart, so at(10) is earlier than at(11); only this order matters
// to the tests.
Date at(int hour) { return Date::withTimeIntervalSince1970(1614816000.0 + hour * 3600.0); }

} // namespace

TEST(SectionMergeTests, UnchangedInputsReportNoChange) {
    const Section ancestor = ancestorNote();
    orvex::MergeContext context;
    // `nullopt` says that nothing is known about which paragraphs the branches touched, so the
    // merge has to compare them itself. An empty `BranchParagraphChanges` instead says that none
    // were touched.
    const SectionMergeResult result = ancestor.merged(ancestor, ancestor, &context, std::nullopt);
    EXPECT_EQ(result.mergedSection, ancestor);
    EXPECT_TRUE(result.ownChangedParagraphs.isEmpty());
    EXPECT_TRUE(context.orphans().empty());
}

// P2 goes from priority 10 to 2, its index in the list. It is reported as changed although all
// three inputs are equal and the branch changes are empty, because the result differs from own.
TEST(SectionMergeTests, PrioritiesAreRenumberedAndReported) {
    const Section spaced = withParagraph(ancestorNote(), "P2", [](Paragraph &p) { p.setPriority(10); });
    const SectionMergeResult result = spaced.merged(spaced, spaced, nullptr, BranchParagraphChanges{});
    EXPECT_EQ(identifiers(result.mergedSection), QStringList({"P0", "P1", "P2"}));
    EXPECT_EQ(result.mergedSection.paragraphs().at(2).priority(), 2.0f);
    EXPECT_EQ(result.ownChangedParagraphs, set({"P2"}));
}

TEST(SectionMergeTests, DeleteAgainstEditGivesExactlyOneOrphan) {
    const Section ancestor = ancestorNote();
    const Section edited = withParagraph(ancestor, "P1", [](Paragraph &p) {
        p.setContentText(platform::AttributedString("One, edited"));
    });
    const Section deleted = withParagraph(ancestor, "P1", [](Paragraph &p) { p.setMarkedDeleted(true); });
    const Section removed = withoutParagraph(ancestor, "P1");

    // A deletion wins over an edit, whichever side made it and whether the paragraph was marked or
    // removed. In the last case own never edited P1, and it still becomes an orphan.
    const struct {
        const char *what;
        Section own;
        Section counterpart;
    } cases[] = {
        {"own marked it deleted", deleted, edited},
        {"counterpart marked it deleted", edited, deleted},
        {"own removed it", removed, edited},
        {"counterpart removed it", ancestor, removed},
    };
    for (const auto &c : cases) {
        orvex::MergeContext context;
        const SectionMergeResult result = c.own.merged(c.counterpart, ancestor, &context, std::nullopt);
        EXPECT_EQ(identifiers(result.mergedSection), QStringList({"P0", "P2"})) << c.what;
        // `contains` leaves room for other paragraphs to be reported beside P1.
        EXPECT_TRUE(result.ownChangedParagraphs.contains("P1")) << c.what;
        const QList<Paragraph> orphans = context.orphansOfType<Paragraph>();
        // Must hold before `first()` is called, which needs a list that is not empty.
        ASSERT_EQ(orphans.size(), 1) << c.what;
        EXPECT_EQ(orphans.first().identifier(), "P1") << c.what;
    }
}

TEST(SectionMergeTests, AdditionsOnEitherSideArrive) {
    const Section ancestor = ancestorNote();
    QList<Paragraph> ownList = ancestor.paragraphs();
    // Both sides add a paragraph called NEW that the ancestor does not know. With no common text
    // to merge from, own's version stays.
    ownList.append(mergeParagraph("NEW", "own's", 3));
    Section own = ancestor;
    own.setParagraphs(ownList);
    QList<Paragraph> counterpartList = ancestor.paragraphs();
    counterpartList.append(mergeParagraph("NEW", "counterpart's", 3));
    counterpartList.append(mergeParagraph("THEIRS", "theirs", 4));
    Section counterpart = ancestor;
    counterpart.setParagraphs(counterpartList);

    const SectionMergeResult result = own.merged(counterpart, ancestor, nullptr, std::nullopt);
    EXPECT_EQ(identifiers(result.mergedSection), QStringList({"P0", "P1", "P2", "NEW", "THEIRS"}));
    EXPECT_EQ(result.mergedSection.paragraphs().at(3).contentText().string(), "own's");
    // NEW is not reported, since own already had it in this form; only THEIRS is new to own.
    EXPECT_EQ(result.ownChangedParagraphs, set({"THEIRS"}));
    for (const Paragraph &value : result.mergedSection.paragraphs()) {
        EXPECT_EQ(value.sectionIdentifier(), "S");
        EXPECT_EQ(value.storeIdentifier(), "D");
    }
}

// "One" became "First One" on one side and "One more" on the other. The insertions lie at opposite
// ends of the old text, so both fit into "First One more".
TEST(SectionMergeTests, EditsOnBothSidesOfOneParagraphCombine) {
    const Section ancestor = ancestorNote();
    const Section own = withParagraph(ancestor, "P1", [](Paragraph &p) {
        p.setContentText(platform::AttributedString("First One"));
    });
    const Section counterpart = withParagraph(ancestor, "P1", [](Paragraph &p) {
        p.setContentText(platform::AttributedString("One more"));
    });
    const SectionMergeResult result = own.merged(counterpart, ancestor, nullptr, std::nullopt);
    EXPECT_EQ(result.mergedSection.paragraphs().at(1).contentText().string(), "First One more");
    EXPECT_EQ(result.ownChangedParagraphs, set({"P1"}));
}

TEST(SectionMergeTests, BranchChangesSkipUntouchedParagraphs) {
    const Section ancestor = ancestorNote();
    const Section counterpart = withParagraph(ancestor, "P1", [](Paragraph &p) { p.setIsHidden(true); });
    // Told that nobody touched P1, the merge keeps own's P1 as it is.
    const SectionMergeResult skipped = ancestor.merged(counterpart, ancestor, nullptr, BranchParagraphChanges{});
    EXPECT_FALSE(skipped.mergedSection.paragraphs().at(1).isHidden());
    EXPECT_TRUE(skipped.ownChangedParagraphs.isEmpty());

    // Naming P1 in the second set alone is enough for the merge to look at it and take over the
    // counterpart's hidden flag.
    const SectionMergeResult merged =
        ancestor.merged(counterpart, ancestor, nullptr, BranchParagraphChanges{{}, {QStringLiteral("P1")}});
    EXPECT_TRUE(merged.mergedSection.paragraphs().at(1).isHidden());
    EXPECT_EQ(merged.ownChangedParagraphs, set({"P1"}));
}

// A field changed on one side only normally takes that side's value, as the title and the deletion
// mark show. The store identifier is an exception: own's D stays although only the counterpart
// changed it.
TEST(SectionMergeTests, FieldsMergeByTheirRules) {
    const Section ancestor = ancestorNote();
    Section own = ancestor;
    own.setTitle("Own title");
    own.setIsBuiltIn(true);
    own.setIsPinned(true);
    Section counterpart = ancestor;
    counterpart.setMarkedDeleted(true);
    counterpart.setIsCollapsed(true);
    counterpart.setIsCompleted(true);
    counterpart.setStartDate(at(9));
    counterpart.setStoreIdentifier("ELSEWHERE");

    const Section merged = own.merged(counterpart, ancestor);
    EXPECT_EQ(merged.title(), "Own title");
    EXPECT_TRUE(merged.isBuiltIn());
    EXPECT_TRUE(merged.markedDeleted());
    EXPECT_TRUE(merged.isCollapsed());
    EXPECT_EQ(merged.startDate(), at(9));
    EXPECT_EQ(merged.storeIdentifier(), "D");
    // Both changed the status: merged as one number, own's wins.
    EXPECT_EQ(merged.status(), SectionStatus::pinned);
    // The short overload must give the same note as the full one when that gets no context and no
    // branch changes.
    EXPECT_EQ(merged, own.merged(counterpart, ancestor, nullptr, std::nullopt).mergedSection);
}

TEST(SectionMergeTests, EventPropertiesChangedOnBothSidesFollowTheLaterEdit) {
    Section ancestor = ancestorNote();
    ancestor.setEventProperties(QVariantMap{{"title", "Ancestor"}});
    // Both versions start from the same ancestor and differ only in title and edited date, so the
    // dates alone can decide the winner.
    const auto version = [&](const char *title, std::optional<Date> edited) {
        Section section = ancestor;
        section.setEventProperties(QVariantMap{{"title", title}});
        section.setEditedDate(edited);
        return section;
    };
    // The counterpart wins if its date is later or equal, as the pair of 10 and 10 shows. If
    // either date is missing, own wins, even when the counterpart is the one that has a date.
    const struct {
        std::optional<Date> ownEdited;
        std::optional<Date> counterpartEdited;
        const char *winner;
    } cases[] = {
        {at(10), at(11), "Counterpart"},
        {at(11), at(10), "Own"},
        {at(10), at(10), "Counterpart"},
        {std::nullopt, at(11), "Own"},
        {at(10), std::nullopt, "Own"},
    };
    for (const auto &c : cases) {
        const Section merged = version("Own", c.ownEdited).merged(version("Counterpart", c.counterpartEdited), ancestor);
        EXPECT_EQ(merged.eventProperties()->value("title").toString(), c.winner);
    }

    // A side that kept the ancestor's properties gives way, also to none.
    Section unlinked = ancestor;
    unlinked.setEventProperties(std::nullopt);
    EXPECT_EQ(ancestor.merged(unlinked, ancestor).eventProperties(), std::nullopt);
    EXPECT_EQ(unlinked.merged(ancestor, ancestor).eventProperties(), std::nullopt);
}

TEST(SectionMergeTests, EditedDateIsTheLaterOneWhenBothHaveOne) {
    Section ancestor = ancestorNote();
    ancestor.setEditedDate(at(10));
    Section own = ancestor;
    Section counterpart = ancestor;
    // Only the counterpart changed its date, from 10 to 9, so the usual rule would take 9. With a
    // date on both sides the later one counts instead, and 10 stays.
    counterpart.setEditedDate(at(9));
    EXPECT_EQ(own.merged(counterpart, ancestor).editedDate(), at(10));
    // Now one side has no date, so there is nothing to compare; the counterpart's change is taken
    // and clears the date.
    counterpart.setEditedDate(std::nullopt);
    EXPECT_EQ(own.merged(counterpart, ancestor).editedDate(), std::nullopt);
}

TEST(SectionMergeTests, RepeatedParagraphIdentifiersDoNotBreakTheMerge) {
    const Section ancestor = ancestorNote();
    Section own = ancestor;
    QList<Paragraph> repeated = ancestor.paragraphs();
    // Own now holds P1 twice, at priorities 1 and 9. The merged note must contain one P1, namely
    // the first with the text "One", in its old place.
    repeated.append(mergeParagraph("P1", "A second P1 from an import", 9));
    own.setParagraphs(repeated);
    orvex::MergeContext context;
    const SectionMergeResult result = own.merged(ancestor, ancestor, &context, std::nullopt);
    EXPECT_EQ(identifiers(result.mergedSection), QStringList({"P0", "P1", "P2"}));
    EXPECT_EQ(result.mergedSection.paragraphs().at(1).contentText().string(), "One");
}

TEST(SectionMergeTests, ObsoleteParagraphsAreReported) {
    const Section ancestor = ancestorNote();
    orvex::MergeContext context;
    // Called on the newer note with the older one as argument: a paragraph that only the older
    // note has, here P2, goes into the context as an orphan.
    withoutParagraph(ancestor, "P2").deleteObsoleteValues(ancestor, context);
    const QList<Paragraph> orphans = context.orphansOfType<Paragraph>();
    ASSERT_EQ(orphans.size(), 1);
    EXPECT_EQ(orphans.first().identifier(), "P2");
}
