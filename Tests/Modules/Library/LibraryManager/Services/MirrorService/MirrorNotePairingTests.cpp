/*
 * Checks how notes read from a mirrored file are matched to a project's stored notes, and which
 * notes are written as a result. Each test builds stored and imported sections with one helper,
 * passes them to the pairing and inspects the returned list, which holds the notes to write and
 * leaves out those that need no change. The last test runs the same imports against two forms of
 * the stored notes, whole sections and a lighter form filled paragraph by paragraph, and expects
 * equal output. Everything works on values in memory, without a database or files.
 */
#include "LibraryManager/Services/MirrorService/MirrorNotePairing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

using testsupport::s;

// A null identifier leaves the section with the one it was constructed with, which is how the
// tests make an imported note that names no stored one. Imported notes also keep priority 0, so
// their order shows only in their place in the list.
Section note(const char *identifier, const char *title, QStringList lines, float priority = 0) {
    Section section;
    if (identifier)
        section.setIdentifier(s(identifier));
    section.setStoreIdentifier(s("D1"));
    section.setTitle(s(title));
    section.setPriority(priority);
    QList<Paragraph> paragraphs;
    for (const QString &line : lines)
        paragraphs.append(Paragraph::withText(platform::AttributedString(line), ParagraphStyle()));
    section.setParagraphs(paragraphs);
    return section;
}

/// "identifier:title" of each note written, "new:title" for a fresh one.
QStringList described(const QList<Section> &written, const QList<Section> &stored) {
    // The identifier of a fresh note cannot be written into an expected list, so one found in no
    // stored note becomes "new".
    QStringList result;
    for (const Section &each : written) {
        bool known = false;
        for (const Section &old : stored)
            known = known || old.identifier() == each.identifier();
        result.append((known ? each.identifier() : s("new")) + QLatin1Char(':') + each.title());
    }
    return result;
}

} // namespace

// An unchanged import must give an empty list although the imported notes all have priority 0 and
// the stored ones 0, 1 and 2, so a differing priority alone is no change. A stored note without a
// counterpart is left out too, not returned as a deletion: in the third case N3 is missing from
// the import and from the result.
TEST(MirrorNotePairingTests, EditedNotesKeepTheirIdentifiersNewOnesAreAddedMissingOnesStay) {
    const QList<Section> stored{note("N1", "Week", {s("Buy paint")}, 0), note("N2", "Month", {s("Plan trip")}, 1),
                                note("N3", "Year", {s("Move"), s("Sell car")}, 2)};
    const struct {
        const char *name;
        QList<Section> imported;
        QStringList written;
    } cases[] = {
        {"unchanged", {note(nullptr, "Week", {s("Buy paint")}), note(nullptr, "Month", {s("Plan trip")}),
                       note(nullptr, "Year", {s("Move"), s("Sell car")})}, {}},
        {"one edited", {note(nullptr, "Week", {s("Buy paint")}), note(nullptr, "Month", {s("Plan a long trip")}),
                        note(nullptr, "Year", {s("Move"), s("Sell car")})}, {s("N2:Month")}},
        {"edited, removed and added", {note(nullptr, "Week", {s("Buy paint")}), note(nullptr, "Month", {s("Plan a long trip")}),
                                       note(nullptr, "Fresh", {s("New thing")})}, {s("N2:Month"), s("new:Fresh")}},
        {"retitled", {note(nullptr, "Week", {s("Buy paint")}), note(nullptr, "Month", {s("Plan trip")}),
                      note(nullptr, "Next year", {s("Move"), s("Sell car")})}, {s("N3:Next year")}},
        {"inserted first", {note(nullptr, "Today", {s("Call")}), note(nullptr, "Week", {s("Buy paint")}),
                            note(nullptr, "Month", {s("Plan trip")}), note(nullptr, "Year", {s("Move"), s("Sell car")})},
         {s("new:Today")}},
        {"emptied", {}, {}},
    };
    // The retitled note stays N3 because its lines still match. In the inserted case Week moves
    // from first to second place and is still taken for N1, so place alone does not decide the
    // pairing.
    for (const auto &c : cases) {
        const QList<Section> written = pairedMirrorNotes(stored, c.imported, s("D1"));
        EXPECT_EQ(described(written, stored), c.written) << c.name;
        for (const Section &each : written)
            EXPECT_EQ(each.storeIdentifier(), s("D1")) << c.name;
    }
}

// Of three stored paragraphs only the first has a partner in the import. The other two come back
// marked deleted instead of being left out, so the list still has 3 entries and a reader of it
// must check the mark. The stored priority 4 wins over the imported 0.
TEST(MirrorNotePairingTests, AnEditedNoteKeepsItsParagraphIdentifiersByPlaceAndDropsTheRest) {
    const Section stored = note("N1", "Week", {s("one"), s("two"), s("three")}, 4);
    const QList<Section> written = pairedMirrorNotes({stored}, {note(nullptr, "Week", {s("uno")})}, s("D1"));
    ASSERT_EQ(written.size(), 1);
    const QList<Paragraph> &paragraphs = written[0].paragraphs();
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs[0].identifier(), stored.paragraphs()[0].identifier());
    EXPECT_EQ(paragraphs[0].contentText().string(), s("uno"));
    EXPECT_FALSE(paragraphs[0].markedDeleted());
    EXPECT_TRUE(paragraphs[1].markedDeleted() && paragraphs[2].markedDeleted());
    EXPECT_EQ(written[0].priority(), 4.0f);
    EXPECT_EQ(paragraphs[0].sectionIdentifier(), s("N1"));
}

// A and C are unchanged, so only Z, B and D come back, in the order of the import. The neighbours
// are not renumbered to make room: with A at 1 and C at 3, B has to fit strictly between them.
TEST(MirrorNotePairingTests, NewNotesAreOrderedBetweenTheirNeighbours) {
    const QList<Section> stored{note("N1", "A", {s("a")}, 1), note("N2", "C", {s("c")}, 3)};
    const QList<Section> written = pairedMirrorNotes(
        stored, {note(nullptr, "Z", {s("z")}), note(nullptr, "A", {s("a")}), note(nullptr, "B", {s("b")}),
                 note(nullptr, "C", {s("c")}), note(nullptr, "D", {s("d")})},
        s("D1"));
    ASSERT_EQ(written.size(), 3);
    EXPECT_LT(written[0].priority(), 1.0f);
    EXPECT_GT(written[1].priority(), 1.0f);
    EXPECT_LT(written[1].priority(), 3.0f);
    EXPECT_GT(written[2].priority(), 3.0f);
}

TEST(MirrorNotePairingTests, LinesAddedAtTheEndOfAnEditedNoteFollowItsStoredLinesWhateverTheirPriorities) {
    // Stored priorities numbered from 0 (the positions), from 1 (as a note
    // read in from a file is numbered) and from further on.
    for (const float first : {0.0f, 1.0f, 10.0f}) {
        // With first at 10 the stored lines have priorities 10, 11 and 12. Numbering the added
        // lines by place would give them 3 and 4 and sort them before "one"; with first at 1,
        // place 3 would tie with "three".
        Section stored = note("N1", "Week", {s("one"), s("two"), s("three")});
        QList<Paragraph> numbered = stored.paragraphs();
        for (qsizetype index = 0; index < numbered.size(); ++index)
            numbered[index].setPriority(first + float(index));
        stored.setParagraphs(numbered);
        const QList<Section> written = pairedMirrorNotes(
            {stored}, {note(nullptr, "Week", {s("one"), s("two"), s("three"), s("four"), s("five")})}, s("D1"));
        ASSERT_EQ(written.size(), 1) << first;
        QList<Paragraph> ordered = written[0].paragraphs();
        // Sorted as a project read sorts them, since the priorities are under test and not the
        // order of the returned list. The stored lines must keep their numbers as well: for first
        // at 10, "three" stays at 12.
        std::sort(ordered.begin(), ordered.end());
        QStringList texts;
        for (const Paragraph &paragraph : ordered)
            texts.append(paragraph.contentText().string());
        EXPECT_EQ(texts, (QStringList{s("one"), s("two"), s("three"), s("four"), s("five")})) << first;
        EXPECT_EQ(ordered[0].identifier(), numbered[0].identifier()) << first;
        EXPECT_EQ(ordered[2].priority(), first + 2.0f) << first;
    }
}

// "deux" takes over the identifier of the stored paragraph in its place, while "four" has no
// stored partner. Both must name N1 as their note, not the imported section they were read into.
TEST(MirrorNotePairingTests, AnEditedNoteHoldsItsUnchangedParagraphsAsStoredAndItsChangedOnesAsRead) {
    const Section stored = note("N1", "Week", {s("one"), s("two"), s("three")}, 2);
    const QList<Section> written =
        pairedMirrorNotes({stored}, {note(nullptr, "Week", {s("one"), s("deux"), s("three"), s("four")})}, s("D1"));
    ASSERT_EQ(written.size(), 1);
    const QList<Paragraph> &paragraphs = written[0].paragraphs();
    ASSERT_EQ(paragraphs.size(), 4);
    // A large note's unchanged paragraphs are not held a second time.
    EXPECT_TRUE(paragraphs[0].sharesStorage(stored.paragraphs()[0]));
    EXPECT_TRUE(paragraphs[2].sharesStorage(stored.paragraphs()[2]));
    EXPECT_FALSE(paragraphs[1].sharesStorage(stored.paragraphs()[1]));
    EXPECT_EQ(paragraphs[1].identifier(), stored.paragraphs()[1].identifier());
    EXPECT_EQ(paragraphs[1].contentText().string(), s("deux"));
    EXPECT_EQ(paragraphs[1].sectionIdentifier(), s("N1"));
    EXPECT_EQ(paragraphs[3].contentText().string(), s("four"));
    EXPECT_EQ(paragraphs[3].sectionIdentifier(), s("N1"));
}

namespace {

/// The notes with their paragraphs in the order a project read gives them
/// (by priority, then identifier).
QList<Section> asRead(QList<Section> notes) {
    for (Section &each : notes) {
        QList<Paragraph> paragraphs = each.paragraphs();
        std::sort(paragraphs.begin(), paragraphs.end());
        each.setParagraphs(paragraphs);
    }
    return notes;
}

/// The stored notes as the mirror reads them for pairing: their paragraphs
/// added in reverse, as rows may arrive in any order.
QList<MirrorStoredNote> storedForPairing(const QList<Section> &stored) {
    QList<MirrorStoredNote> result;
    for (const Section &each : stored) {
        // The light note is made from the section, then given its paragraphs one by one, and
        // finish() is called once after the last of them. A light form that simply kept the order
        // of arrival would pair lines with the wrong places and fail the comparison.
        MirrorStoredNote light(each);
        const QList<Paragraph> &paragraphs = each.paragraphs();
        for (auto paragraph = paragraphs.crbegin(); paragraph != paragraphs.crend(); ++paragraph)
            light.add(*paragraph);
        light.finish();
        result.append(light);
    }
    return result;
}

/// What a written note says: identifiers, title, priority, and each
/// paragraph's identifier, priority, note, deletion and (unless deleted) text.
QStringList pairingOutcome(const QList<Section> &written) {
    QStringList lines;
    for (const Section &each : written) {
        lines.append(QStringLiteral("note %1 %2 %3 %4")
                         .arg(each.identifier(), each.storeIdentifier().value_or(QString()), each.title())
                         .arg(double(each.priority())));
        for (const Paragraph &paragraph : each.paragraphs())
            lines.append(QStringLiteral("  %1 %2 %3 %4 %5")
                             .arg(paragraph.identifier(), paragraph.sectionIdentifier().value_or(QString()),
                                  paragraph.storeIdentifier().value_or(QString()))
                             .arg(double(paragraph.priority()))
                             .arg(paragraph.markedDeleted() ? QStringLiteral("deleted")
                                                            : paragraph.contentText().string()));
    }
    return lines;
}

} // namespace

TEST(MirrorNotePairingTests, PairingWithTheStoredNotesHeldLightlyWritesWhatPairingTheWholeNotesWrites) {
    // Stored paragraphs of one note sharing a priority are ordered by
    // identifier, as a project read gives them; the light form, given them
    // in another order, must order them so too.
    Section tied = note("N4", "Tied", {s("first"), s("second"), s("third")}, 3);
    QList<Paragraph> tiedParagraphs = tied.paragraphs();
    // Code-unit order: a character past U+FFFF (a surrogate pair) sorts
    // before U+E000, unlike in UTF-8.
    const QStringList tiedIdentifiers{s("P-c"), QStringLiteral("P-\U0001F600"), QStringLiteral("P-\uE000")};
    // After the common "P-" the first code units are 0x63, 0xD83D and 0xE000, so the listed order
    // is the sorted one. Comparing UTF-8 bytes would swap the last two, whose leading bytes are F0
    // and EE.
    for (qsizetype index = 0; index < tiedParagraphs.size(); ++index) {
        tiedParagraphs[index].setIdentifier(tiedIdentifiers[index]);
        tiedParagraphs[index].setPriority(1.0f);
    }
    std::sort(tiedParagraphs.begin(), tiedParagraphs.end());
    tied.setParagraphs(tiedParagraphs);
    // The other notes' paragraphs all have priority 0: identifiers order them.
    const QList<Section> stored = asRead({note("N1", "Week", {s("Buy paint"), s("Call"), s("Write")}, 0),
                                          note("N2", "Month", {s("Plan trip"), s("Plan trip"), s("Book")}, 1),
                                          note("N3", "Year", {s("Move"), s(""), s("Sell car"), s("")}, 2), tied});
    // Sorting by identifier means that the first stored line of Week need not be "Buy paint". The
    // cases therefore take texts by their stored place through these two helpers, so that
    // "unchanged" holds whatever order the identifiers gave.
    const auto line = [&](qsizetype noteIndex, qsizetype paragraph) {
        return stored[noteIndex].paragraphs()[paragraph].contentText().string();
    };
    const auto lines = [&](qsizetype noteIndex) {
        QStringList texts;
        for (const Paragraph &paragraph : stored[noteIndex].paragraphs())
            texts.append(paragraph.contentText().string());
        return texts;
    };
    const struct {
        const char *name;
        QList<Section> imported;
    } cases[] = {
        {"unchanged", {note(nullptr, "Week", lines(0)), note(nullptr, "Month", lines(1)), note(nullptr, "Year", lines(2)),
                       note(nullptr, "Tied", lines(3))}},
        {"tied note edited", {note(nullptr, "Week", lines(0)), note(nullptr, "Tied", {s("second"), s("3rd")})}},
        {"edited middle", {note(nullptr, "Week", {line(0, 0), s("Call Ann"), line(0, 2)}), note(nullptr, "Month", lines(1))}},
        {"appended", {note(nullptr, "Week", lines(0) + QStringList{s("Read"), s("Sleep")})}},
        {"deleted lines", {note(nullptr, "Week", {line(0, 0)}), note(nullptr, "Month", {line(1, 2)})}},
        {"reordered notes", {note(nullptr, "Year", lines(2)), note(nullptr, "Week", lines(0)), note(nullptr, "Month", lines(1))}},
        {"duplicate texts", {note(nullptr, "Month", {s("Plan trip"), s("Plan trip"), s("Plan trip")}),
                             note(nullptr, "Week", {s("Plan trip"), s("Buy paint")})}},
        {"retitled by shared lines", {note(nullptr, "Weekly", {line(0, 0), line(0, 1), s("Read")}),
                                      note(nullptr, "Yearly", {s("Move"), s("Sell house")})}},
        {"lines broken inside a paragraph", {note(nullptr, "Weekly", {s("Buy paint\nCall"), s("Write")}),
                                             note(nullptr, "Year", {s("Move\n\nSell car")})}},
        {"new and emptied", {note(nullptr, "Fresh", {s("New thing")}), note(nullptr, "", {})}},
        {"nothing", {}},
    };
    const QList<MirrorStoredNote> light = storedForPairing(stored);
    // The second check keeps the comparison from passing on two empty results: every case but
    // "unchanged" and "nothing" must write something, a mere reordering of notes included. The
    // names are wrapped in std::string because comparing the pointers would compare addresses.
    for (const auto &c : cases) {
        const QStringList whole = pairingOutcome(pairedMirrorNotes(stored, c.imported, s("D1")));
        EXPECT_EQ(pairingOutcome(pairedMirrorNotes(light, c.imported, s("D1"))), whole) << c.name;
        EXPECT_EQ(whole.isEmpty(), std::string(c.name) == "unchanged" || std::string(c.name) == "nothing") << c.name;
    }
}
