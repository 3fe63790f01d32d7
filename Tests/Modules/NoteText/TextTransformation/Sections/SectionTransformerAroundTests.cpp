// Reading back and showing only around the edits must give exactly what a
// whole read-back and a whole refresh give: the note's paragraphs, their
// texts, styles, identifiers and numbers, and the view text with all its
// attributes.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include "Editing/EditedTextStorage.h"
#include "Models/InlineMetadataText.h"
#include "Models/Section.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Sections/SectionViewText.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

namespace {

Paragraph aroundParagraph(const QString &identifier, const QString &text, const ParagraphStyle &style = ParagraphStyle()) {
    Paragraph made = Paragraph::withText(AttributedString(text), style);
    made.setIdentifier(identifier);
    return made;
}

Section aroundNote(QList<Paragraph> paragraphs) {
    for (qsizetype index = 0; index < paragraphs.size(); ++index)
        paragraphs[index].setPriority(float(index));
    Section section;
    section.setIdentifier("NOTE");
    section.setStoreIdentifier(QStringLiteral("STORE"));
    section.setParagraphs(paragraphs);
    return section;
}

/// The paragraphs of a note as comparable text: an identifier the note had
/// before the edit by name, a new one as "new".
QStringList aroundDescription(const Section &section, const Section &before) {
    QSet<QString> old;
    for (const Paragraph &paragraph : before.paragraphs())
        old.insert(paragraph.identifier());
    QStringList lines;
    for (const Paragraph &paragraph : section.paragraphs())
        lines.append(QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(old.contains(paragraph.identifier()) ? paragraph.identifier() : QStringLiteral("new"),
                              paragraph.contentText().string(), QString::number(int(paragraph.paragraphStyle().styleCase())))
                         .arg(double(paragraph.priority()))
                         .arg(paragraph.storeIdentifier().value_or(QString())));
    return lines;
}

QStringList aroundOldIdentifiers(const QSet<QString> &identifiers, const Section &before) {
    QStringList kept;
    for (const Paragraph &paragraph : before.paragraphs())
        if (identifiers.contains(paragraph.identifier()))
            kept.append(paragraph.identifier());
    return kept;
}

/// Puts `text` in at `location` as the editor does: with the attributes of
/// the character at the caret (the paragraph's identifier among them).
void aroundType(MutableAttributedString &view, qsizetype location, const QString &text) {
    const qsizetype from = std::min(location, view.length() - 1);
    const platform::Attributes attributes = from >= 0 ? view.attributes(from) : platform::Attributes();
    MutableAttributedString inserted(text);
    inserted.addAttributes(attributes, inserted.wholeRange());
    view.replaceCharacters(Range(location, 0), inserted);
}

/// A paragraph holding one attachment: a picture shown full width, or a
/// file shown as a card.
Paragraph aroundAttached(const QString &identifier, bool picture) {
    const InlineMetadata::AttachmentInfo info(identifier + "-file", "BLOB", picture ? "photo.jpeg" : "file.pdf",
                                              QString(picture ? "image/jpeg" : "application/pdf"),
                                              picture ? Attachment::DisplayStyle::fullWidth : Attachment::DisplayStyle::thumbnailWithDetails,
                                              Attachment::DisplaySize::medium, picture, std::nullopt, 10);
    const AttributedString text = withMetadata(picture ? "photo.jpeg" : "file.pdf", InlineMetadata::attachment(info));
    Paragraph made = Paragraph::withText(text, ParagraphStyle());
    made.setIdentifier(identifier);
    made.setAttachments(ParagraphTransformer::extractAttachments(text));
    return made;
}

/// The cell paragraphs of a two by one table, shown as one widget.
QList<Paragraph> aroundTable() {
    QList<Paragraph> cells;
    for (const QString &row : {QStringLiteral("r0"), QStringLiteral("r1")}) {
        MutableAttributedString text(QStringLiteral("cell ") + row);
        addInlineMetadata(text, InlineMetadata::table({"TABLE", row + "c0", row, "c0", TableTextAlignment::left}),
                          text.wholeRange());
        Paragraph made = Paragraph::withText(text, ParagraphStyle());
        made.setIdentifier(QStringLiteral("T") + row);
        cells.append(made);
    }
    return cells;
}

/// The view with each widget's paragraph identifier and attachment object
/// left out: a whole refresh builds a table's widget anew, with a fresh
/// identifier, where a refresh around the edits keeps the one shown. The
/// widget's data (its cells) is compared.
AttributedString aroundWidgetsAlike(const AttributedString &view) {
    MutableAttributedString alike(view);
    for (qsizetype at = 0; at < alike.length(); ++at) {
        if (!alike.attribute(WidgetAttributeName::widgetType, at).isValid())
            continue;
        alike.removeAttribute(viewtext::paragraphIdentifierKey(), Range(at, 1));
        alike.removeAttribute(platform::TextAttributeName::attachment, Range(at, 1));
    }
    return alike;
}

struct AroundCase {
    const char *name;
    Section note;
    /// The edit, made on the shown view; returns the range the editor reports as edited.
    std::function<Range(MutableAttributedString &)> edit;
    /// Whether reading back only around the edit can be done for it.
    bool readsAround = true;
    /// Whether showing only around the edit can be done for it; not looked at when unset.
    std::optional<bool> refreshesAround = std::nullopt;
    /// Whether a whole refresh builds paragraphs with objects again, which
    /// makes their objects anew (two whole refreshes differ so too): the
    /// views are then compared by what their objects hold.
    bool objectsMadeAnew = false;
};

} // namespace

TEST(SectionTransformerAround, ReadBackAndRefreshAroundEditsMatchWholeOnes) {
    const QString lines = QStringLiteral("first shared line\nsecond shared line\n\nafter a blank line\n\n\nlast words");
    // Enough untouched text that the edits are a small share of the note,
    // as reading around them is meant for.
    QList<Paragraph> filler;
    for (int index = 0; index < 40; ++index)
        filler.append(aroundParagraph(QStringLiteral("F%1").arg(index),
                                      index % 5 == 4 ? QString() : QStringLiteral("untouched paragraph %1").arg(index)));
    const Section plain = aroundNote(QList<Paragraph>{aroundParagraph("A", "alpha"), aroundParagraph("B", ""),
                                                      aroundParagraph("C", "gamma")} +
                                     filler + QList<Paragraph>{aroundParagraph("D", "delta"), aroundParagraph("E", "epsilon")});
    const ParagraphStyle numbered = ParagraphStyle::list(ListStyle::numbered, 0);
    const Section listed = aroundNote(filler + QList<Paragraph>{aroundParagraph("A", "alpha"), aroundParagraph("B", "beta"),
                                                               aroundParagraph("L1", "one", numbered),
                                                               aroundParagraph("L2", "two", numbered)});
    const QList<Paragraph> ends{aroundParagraph("D", "delta"), aroundParagraph("E", "epsilon")};
    const QList<Paragraph> starts{aroundParagraph("A", "alpha"), aroundParagraph("B", ""), aroundParagraph("C", "gamma")};
    // Objects the view shows as U+FFFC, far before the edits or right next to them.
    const Section farPicture = aroundNote(QList<Paragraph>{aroundAttached("P", true)} + starts + filler + ends);
    const Section farCard = aroundNote(starts + QList<Paragraph>{aroundAttached("P", false)} + filler + ends);
    const Section pictureNextToEnd =
        aroundNote(starts + filler + QList<Paragraph>{ends.at(0), aroundAttached("P", true), ends.at(1)});
    const Section cardAfterMiddle =
        aroundNote(starts + QList<Paragraph>{aroundAttached("P", false)} + filler + ends);
    const Section farTable = aroundNote(starts + aroundTable() + filler + ends);
    const Section tableFarAfter = aroundNote(starts + filler + aroundTable() + ends);
    const Section tableBeforeEnd = aroundNote(starts + filler + QList<Paragraph>{ends.at(0)} + aroundTable() +
                                              QList<Paragraph>{ends.at(1)});
    const auto linesAtTheEnd = [&](MutableAttributedString &view) {
        const qsizetype at = view.length();
        aroundType(view, at, QStringLiteral("\n") + lines);
        return Range(at, lines.size() + 1);
    };
    const auto linesInGamma = [&](MutableAttributedString &view) {
        const qsizetype at = view.string().indexOf("gamma") + 2;
        aroundType(view, at, lines);
        return Range(at, lines.size());
    };
    // The middle of a note, as the share window inserts there: a line break
    // and the lines at the end of a paragraph, every paragraph after them
    // moving to another place.
    const auto linesAfter = [&](const QString &words) {
        return [&lines, words](MutableAttributedString &view) {
            const qsizetype at = view.string().indexOf(words) + words.size();
            aroundType(view, at, QStringLiteral("\n") + lines);
            return Range(at, lines.size() + 1);
        };
    };
    const Paragraph middleWords = aroundParagraph("M", "middle words");
    const QList<Paragraph> items{aroundParagraph("L1", "one", numbered), aroundParagraph("L2", "two", numbered),
                                 aroundParagraph("L3", "three", numbered)};
    const Section prose = aroundNote(filler.mid(0, 20) + QList<Paragraph>{middleWords} + filler.mid(20) + ends);
    const Section listInTheMiddle =
        aroundNote(filler.mid(0, 20) + QList<Paragraph>{middleWords} + items + filler.mid(20) + ends);
    const Section listAtTheEnd = aroundNote(filler + QList<Paragraph>{middleWords} + items);
    const Section headingInTheMiddle =
        aroundNote(filler.mid(0, 20) +
                   QList<Paragraph>{middleWords, aroundParagraph("H", "a heading", ParagraphStyle::heading(HeadingLevel::heading2))} +
                   filler.mid(20) + ends);
    const Section pictureFarAfter =
        aroundNote(filler.mid(0, 20) + QList<Paragraph>{middleWords} + filler.mid(20) + QList<Paragraph>{aroundAttached("P", true)} + ends);
    const Section cardFarAfter =
        aroundNote(filler.mid(0, 20) + QList<Paragraph>{middleWords} + filler.mid(20) + QList<Paragraph>{aroundAttached("P", false)} + ends);
    // A note ending in empty paragraphs: the view shows each but the last
    // as a line feed of its own, the last as nothing after the line feed
    // ending the paragraph before it.
    const Paragraph blankEnd = aroundParagraph("Z1", "");
    const Paragraph secondBlankEnd = aroundParagraph("Z2", "");
    const Section proseThenBlank = aroundNote(prose.paragraphs() + QList<Paragraph>{blankEnd});
    const Section proseThenTwoBlanks = aroundNote(prose.paragraphs() + QList<Paragraph>{blankEnd, secondBlankEnd});
    const AroundCase cases[] = {
        {"lines in the middle of prose ending in an empty paragraph", proseThenBlank, linesAfter("middle words"), true,
         true},
        {"lines in the middle of prose ending in two empty paragraphs", proseThenTwoBlanks, linesAfter("middle words"),
         true, true},
        {"lines after the last words before an empty paragraph", proseThenBlank, linesAfter("epsilon"), true, true},
        {"lines after the last words before two empty paragraphs", proseThenTwoBlanks, linesAfter("epsilon"), true,
         true},
        {"lines at the end, a picture far before", farPicture, linesAtTheEnd, true, true},
        {"lines at the end, a file card far before", farCard, linesAtTheEnd, true, true},
        {"lines inside a middle paragraph, a picture far before", farPicture, linesInGamma},
        {"lines at the end, a picture in the paragraph before", pictureNextToEnd, linesAtTheEnd, false},
        {"lines inside a middle paragraph, a file card in the paragraph after", cardAfterMiddle, linesInGamma, false},
        // A table far from the edits is one widget for paragraphs the note
        // holds unchanged; next to them it finds no window.
        {"lines at the end, a table far before", farTable, linesAtTheEnd, true, true},
        {"lines inside a middle paragraph, a table far after", tableFarAfter, linesInGamma, true},
        {"lines at the end, a table in the paragraph before", tableBeforeEnd, linesAtTheEnd, false},
        {"lines inside a middle paragraph, a table in the paragraph after", farTable, linesInGamma, false},

        {"lines in the middle of prose", prose, linesAfter("middle words"), true, true},
        {"lines just before a numbered list", listInTheMiddle, linesAfter("middle words"), true, true},
        {"lines inside a numbered list", listInTheMiddle, linesAfter("one"), true, true},
        {"lines inside a numbered list that ends the note", listAtTheEnd, linesAfter("one"), true, true},
        {"lines just before a heading", headingInTheMiddle, linesAfter("middle words"), true, true},
        {"lines in the middle of prose, a picture far after", pictureFarAfter, linesAfter("middle words"), true, true, true},
        {"lines in the middle of prose, a file card far after", cardFarAfter, linesAfter("middle words"), true, true, true},

        {"lines at the end", plain,
         [&](MutableAttributedString &view) {
             const qsizetype at = view.length();
             aroundType(view, at, QStringLiteral("\n") + lines);
             return Range(at, lines.size() + 1);
         }},
        {"lines inside a middle paragraph", plain,
         [&](MutableAttributedString &view) {
             const qsizetype at = view.string().indexOf("gamma") + 2;
             aroundType(view, at, lines);
             return Range(at, lines.size());
         }},
        {"a letter in the first paragraph", plain,
         [](MutableAttributedString &view) {
             aroundType(view, 1, QStringLiteral("x"));
             return Range(1, 1);
         }},
        {"a blank paragraph typed into", plain,
         [](MutableAttributedString &view) {
             const qsizetype at = view.string().indexOf("\n\n") + 1;
             aroundType(view, at, QStringLiteral("now full"));
             return Range(at, 8);
         }},
        {"two paragraphs joined", plain,
         [](MutableAttributedString &view) {
             const qsizetype at = view.string().indexOf("gamma") + 5;
             view.deleteCharacters(Range(at, 1));
             return Range(at, 0);
         }},
        {"a paragraph deleted", plain,
         [](MutableAttributedString &view) {
             const qsizetype at = view.string().indexOf("delta");
             view.deleteCharacters(Range(at, 6));
             return Range(at, 0);
         }},
        {"a line before a numbered list", listed,
         [](MutableAttributedString &view) {
             const qsizetype at = view.string().indexOf("beta") + 4;
             aroundType(view, at, QStringLiteral("\nmore"));
             return Range(at, 5);
         }},
        // A line carrying another paragraph's identifier (a paste of the
        // note's own text) must get one of its own, as a whole read gives it.
        {"a copy of an untouched paragraph", plain,
         [](MutableAttributedString &view) {
             const qsizetype at = view.string().indexOf("epsilon") + 7;
             MutableAttributedString copy(view.attributedSubstring(Range(0, 6)));
             view.replaceCharacters(Range(at, 0), copy);
             return Range(at, copy.length());
         },
         false},
    };
    for (const AroundCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        SectionTransformer transformer(genericSheet());
        auto shown = std::make_shared<MutableAttributedString>();
        transformer.transformToView(entry.note, *shown, std::nullopt);
        EditedTextStorage edits(shown);
        edits.markTextAsShown();
        // The pictures, cards and tables above are the paragraphs "P", "Tr0" and "Tr1".
        const bool holdsObject = std::any_of(entry.note.paragraphs().cbegin(), entry.note.paragraphs().cend(),
                                             [](const Paragraph &each) {
                                                 return each.identifier() == "P" || each.identifier().startsWith("Tr");
                                             });
        EXPECT_EQ(shown->string().contains(QChar(0xFFFC)), holdsObject) << "an object is shown as one character";
        const AttributedString unedited = *shown;
        const Range edited = entry.edit(*shown);
        edits.addParagraphEdits(edited);
        ASSERT_TRUE(edits.changedSinceShown());
        EXPECT_TRUE(edits.changedSinceShown()->location <= edited.location &&
                    edits.changedSinceShown()->end() >= edited.end())
            << "the changes the text storage saw cover the edit";
        EXPECT_EQ(AttributedString(shown->attributedSubstring(Range(0, edits.changedSinceShown()->location))),
                  unedited.attributedSubstring(Range(0, edits.changedSinceShown()->location)))
            << "before the changes the text is as shown";

        std::optional<QSet<QString>> wholeEdited = edits.editedParagraphIdentifiers();
        const Section whole = transformer.transformFromView(*shown, entry.note, wholeEdited);
        QSet<QString> aroundEdited = edits.editedParagraphIdentifiers();
        const std::optional<Section> around =
            transformer.transformFromViewAround(*shown, entry.note, aroundEdited, *edits.changedSinceShown(), std::nullopt);
        ASSERT_EQ(around.has_value(), entry.readsAround);
        if (!around)
            continue;
        EXPECT_EQ(aroundDescription(*around, entry.note), aroundDescription(whole, entry.note));
        EXPECT_EQ(aroundOldIdentifiers(aroundEdited, entry.note), aroundOldIdentifiers(*wholeEdited, entry.note));
        EXPECT_EQ(aroundEdited.size(), wholeEdited->size());

        // Both views brought up to date with the same note end equal.
        MutableAttributedString wholeView(*shown);
        transformer.transformToView(*around, wholeView, aroundEdited);
        MutableAttributedString aroundView(*shown);
        const bool refreshedAround = transformer.transformToViewAround(*around, aroundView, aroundEdited,
                                                                       *edits.changedSinceShown(), &entry.note.paragraphs());
        if (entry.refreshesAround) {
            EXPECT_EQ(refreshedAround, *entry.refreshesAround);
        }
        if (!refreshedAround) {
            EXPECT_EQ(AttributedString(aroundView), AttributedString(*shown)) << "a refused refresh leaves the view";
            transformer.transformToView(*around, aroundView, aroundEdited);
        }
        EXPECT_EQ(aroundView.string(), wholeView.string());
        if (entry.objectsMadeAnew)
            EXPECT_EQ(aroundView.description(), wholeView.description());
        else
            EXPECT_EQ(aroundWidgetsAlike(aroundView), aroundWidgetsAlike(wholeView));
    }
}

TEST(SectionTransformerAround, EditedTextStorageFollowsChangesUntilTheTextIsShown) {
    auto text = std::make_shared<MutableAttributedString>(QStringLiteral("one\ntwo\nthree"));
    EditedTextStorage edits(text);
    EXPECT_EQ(edits.changedSinceShown(), Range(0, text->length())) << "nothing is known before the text is shown";
    edits.markTextAsShown();
    EXPECT_FALSE(edits.changedSinceShown());
    text->replaceCharacters(Range(4, 0), QStringLiteral("new "));
    EXPECT_EQ(edits.changedSinceShown(), Range(4, 4));
    // A deletion before the changes moves them; one after them widens them.
    text->deleteCharacters(Range(0, 2));
    EXPECT_EQ(edits.changedSinceShown(), Range(0, 6));
    text->addAttribute(QStringLiteral("key"), true, Range(10, 2));
    EXPECT_EQ(edits.changedSinceShown(), Range(0, 12));
    edits.markTextAsShown();
    EXPECT_FALSE(edits.changedSinceShown());
}

// A table shown far from the edits leaves the window alone, unless the
// table itself was edited (its widget's paragraph is reported) or it lies in
// the window or next to it.
TEST(SectionTransformerAround, ATableWidgetLeavesTheWindowAloneOnlyFarAndUnedited) {
    QList<Paragraph> filler;
    for (int index = 0; index < 6; ++index)
        filler.append(aroundParagraph(QStringLiteral("F%1").arg(index), QStringLiteral("filler %1").arg(index)));
    const Section note = aroundNote(QList<Paragraph>{aroundParagraph("A", "alpha")} + aroundTable() + filler +
                                    QList<Paragraph>{aroundParagraph("E", "epsilon")});
    SectionTransformer transformer(genericSheet());
    MutableAttributedString view;
    transformer.transformToView(note, view, std::nullopt);
    const qsizetype widget = view.string().indexOf(QChar(0xFFFC));
    ASSERT_GE(widget, 0);
    const std::optional<QString> widgetParagraph = viewtext::identifierIn(view, Range(widget, 1));
    ASSERT_TRUE(widgetParagraph);
    const auto paragraphAt = [&](const QString &text) {
        return platform::paragraphRange(view.string(), Range(view.string().indexOf(text), 0));
    };
    const struct {
        const char *name;
        Range around;
        QSet<QString> reported;
        bool leavesAlone;
    } cases[] = {
        {"far, nothing reported", paragraphAt("epsilon"), {}, true},
        {"far, the edited paragraph reported", paragraphAt("epsilon"), {"E"}, true},
        {"far, its table reported as edited", paragraphAt("epsilon"), {"E", *widgetParagraph}, false},
        {"in the window", platform::paragraphRange(view.string(), Range(widget, 0)), {}, false},
        {"in the paragraph before the window", paragraphAt("filler 0"), {}, false},
        {"in the paragraph after the window", paragraphAt("alpha"), {}, false},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(viewtext::objectsLeaveWindowAlone(view, entry.around, entry.reported), entry.leavesAlone);
    }
}

TEST(SectionTransformerAround, ParagraphsBehindTheEditsAreShownInPlaceOnlyWhenTheyMovedAlone) {
    // An insertion moves every paragraph behind it; one that changed more
    // than its place, or a view whose note is not known, is left to a whole refresh.
    QList<Paragraph> paragraphs{aroundParagraph("A", "alpha"), aroundParagraph("M", "middle words")};
    for (int index = 0; index < 30; ++index)
        paragraphs.append(aroundParagraph(QStringLiteral("B%1").arg(index), QStringLiteral("behind %1").arg(index)));
    const Section note = aroundNote(paragraphs);
    const struct {
        const char *name;
        bool knowsShownNote;
        std::function<void(Paragraph &)> alsoChange;
        bool refreshesAround;
    } cases[] = {
        {"moved alone", true, nullptr, true},
        {"the note shown not known", false, nullptr, false},
        {"a paragraph behind has other text", true,
         [](Paragraph &behind) { behind.setContentText(AttributedString(QStringLiteral("other words"))); }, false},
        {"a paragraph behind has another style", true,
         [](Paragraph &behind) { behind.setParagraphStyle(ParagraphStyle::heading(HeadingLevel::heading1)); }, false},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        SectionTransformer transformer(genericSheet());
        auto shown = std::make_shared<MutableAttributedString>();
        transformer.transformToView(note, *shown, std::nullopt);
        EditedTextStorage edits(shown);
        edits.markTextAsShown();
        const qsizetype at = shown->string().indexOf("middle words") + 12;
        aroundType(*shown, at, QStringLiteral("\nnew line"));
        edits.addParagraphEdits(Range(at, 9));
        QSet<QString> edited = edits.editedParagraphIdentifiers();
        std::optional<Section> read =
            transformer.transformFromViewAround(*shown, note, edited, *edits.changedSinceShown(), std::nullopt);
        ASSERT_TRUE(read);
        ASSERT_TRUE(edited.contains("B20")) << "the paragraphs behind moved";
        if (entry.alsoChange) {
            QList<Paragraph> changed = read->paragraphs();
            for (Paragraph &each : changed)
                if (each.identifier() == "B20")
                    entry.alsoChange(each);
            read->setParagraphs(changed);
        }
        MutableAttributedString wholeView(*shown);
        transformer.transformToView(*read, wholeView, edited);
        MutableAttributedString aroundView(*shown);
        EXPECT_EQ(transformer.transformToViewAround(*read, aroundView, edited, *edits.changedSinceShown(),
                                                    entry.knowsShownNote ? &note.paragraphs() : nullptr),
                  entry.refreshesAround);
        if (entry.refreshesAround)
            EXPECT_EQ(AttributedString(aroundView), AttributedString(wholeView));
        else
            EXPECT_EQ(AttributedString(aroundView), AttributedString(*shown)) << "a refused refresh leaves the view";
    }
}

namespace {

/// The note a store holds after writing `read` as a save writes it: every
/// paragraph `edited` names, written when the note holds it and removed when
/// not; every other paragraph as `before` had it. In the order of places.
QList<Paragraph> aroundStoredAfter(const Section &before, const Section &read, const QSet<QString> &edited) {
    QList<Paragraph> stored;
    for (const Paragraph &paragraph : before.paragraphs())
        if (!edited.contains(paragraph.identifier()))
            stored.append(paragraph);
    for (const Paragraph &paragraph : read.paragraphs())
        if (edited.contains(paragraph.identifier()))
            stored.append(paragraph);
    std::stable_sort(stored.begin(), stored.end(),
                     [](const Paragraph &one, const Paragraph &other) { return one.priority() < other.priority(); });
    return stored;
}

/// Identifier and text of each paragraph; a new identifier as "new".
QStringList aroundTexts(const QList<Paragraph> &paragraphs, const Section &before) {
    Section section;
    section.setParagraphs(paragraphs);
    QStringList texts;
    for (const QString &line : aroundDescription(section, before))
        texts.append(line.section(u'|', 0, 1));
    return texts;
}

} // namespace

// The note's empty last paragraph has no line of its own: the view ends in
// the line feed of the line before it. Whatever an edit does before it, the
// note read back ends in it, under its identifier and after every other
// paragraph, and a store that writes only the paragraphs read back as
// edited holds the same note, which shows as the edited view does; an edit
// that takes away the line feed ending the view takes it away from both.
TEST(SectionTransformerAround, AnEmptyLastParagraphStaysLastThroughEditsAndTheirSave) {
    QList<Paragraph> filler;
    for (int index = 0; index < 30; ++index)
        filler.append(aroundParagraph(QStringLiteral("F%1").arg(index), QStringLiteral("untouched paragraph %1").arg(index)));
    const QList<Paragraph> prose = filler.mid(0, 15) + QList<Paragraph>{aroundParagraph("M", "middle words")} +
                                   filler.mid(15) +
                                   QList<Paragraph>{aroundParagraph("D", "delta"), aroundParagraph("E", "epsilon")};
    const Section oneBlank = aroundNote(prose + QList<Paragraph>{aroundParagraph("Z1", "")});
    const Section twoBlanks = aroundNote(prose + QList<Paragraph>{aroundParagraph("Z1", ""), aroundParagraph("Z2", "")});
    using Edit = std::function<Range(MutableAttributedString &)>;
    const auto typedAfter = [](const QString &words, qsizetype into, const QString &text) -> Edit {
        return [=](MutableAttributedString &view) {
            const qsizetype at = view.string().indexOf(words) + into;
            aroundType(view, at, text);
            return Range(at, text.size());
        };
    };
    const QString lines = QStringLiteral("\nfirst line\nsecond line\n\nafter a blank line");
    const Edit severalLinesInTheMiddle = typedAfter("middle words", 12, lines);
    const Edit returnAtTheLastWordsEnd = typedAfter("epsilon", 7, QStringLiteral("\n"));
    const Edit returnInTheLastWords = typedAfter("epsilon", 4, QStringLiteral("\n"));
    const Edit linesAfterTheLastWords = typedAfter("epsilon", 7, lines);
    const Edit letterInTheMiddle = typedAfter("middle words", 7, QStringLiteral("x"));
    // The edit reports the characters it takes away before it does.
    const auto deleted = [](const QString &words, qsizetype length) {
        return [=](MutableAttributedString &view, EditedTextStorage &edits) {
            const qsizetype at = words.isEmpty() ? view.length() - length : view.string().indexOf(words);
            edits.addParagraphEdits(Range(at, length));
            view.deleteCharacters(Range(at, length));
        };
    };
    const struct {
        const char *name;
        Section note;
        Edit edit = nullptr;
        std::function<void(MutableAttributedString &, EditedTextStorage &)> deletion = nullptr;
        /// The empty paragraphs the note read back ends in.
        QStringList blanksLeft;
        /// Whether reading back only around the edit can be done for it (a
        /// line break in a paragraph leaves its identifier on both halves,
        /// which only a whole read tells apart).
        bool readsAround = true;
    } cases[] = {
        {"several lines in the middle, one empty paragraph", oneBlank, severalLinesInTheMiddle, nullptr, {"Z1"}},
        {"several lines in the middle, two empty paragraphs", twoBlanks, severalLinesInTheMiddle, nullptr, {"Z1", "Z2"}},
        {"lines after the last words, one empty paragraph", oneBlank, linesAfterTheLastWords, nullptr, {"Z1"}},
        {"Return at the end of the last words, one empty paragraph", oneBlank, returnAtTheLastWordsEnd, nullptr,
         {"new", "Z1"}, false},
        {"Return at the end of the last words, two empty paragraphs", twoBlanks, returnAtTheLastWordsEnd, nullptr,
         {"new", "Z1", "Z2"}, false},
        {"Return in the last words, one empty paragraph", oneBlank, returnInTheLastWords, nullptr, {"Z1"}, false},
        {"Return in the last words, two empty paragraphs", twoBlanks, returnInTheLastWords, nullptr, {"Z1", "Z2"}, false},
        {"the last words deleted, one empty paragraph", oneBlank, nullptr, deleted("epsilon", 8), {"Z1"}},
        {"the last words deleted, two empty paragraphs", twoBlanks, nullptr, deleted("epsilon", 8), {"Z1", "Z2"}},
        {"a letter in the middle, one empty paragraph", oneBlank, letterInTheMiddle, nullptr, {"Z1"}},
        {"a letter in the middle, two empty paragraphs", twoBlanks, letterInTheMiddle, nullptr, {"Z1", "Z2"}},
        // The view no longer ends in a line feed: the paragraph after it is gone.
        {"the line feed ending the view deleted, one empty paragraph", oneBlank, nullptr, deleted(QString(), 1), {}},
        {"the line feed ending the view deleted, two empty paragraphs", twoBlanks, nullptr, deleted(QString(), 1),
         {"Z2"}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        SectionTransformer transformer(genericSheet());
        auto shown = std::make_shared<MutableAttributedString>();
        transformer.transformToView(entry.note, *shown, std::nullopt);
        ASSERT_TRUE(shown->string().endsWith(u'\n'));
        EditedTextStorage edits(shown);
        edits.markTextAsShown();
        if (entry.edit)
            edits.addParagraphEdits(entry.edit(*shown));
        else
            entry.deletion(*shown, edits);
        const QString view = shown->string();

        std::optional<QSet<QString>> wholeEdited = edits.editedParagraphIdentifiers();
        const Section whole = transformer.transformFromView(*shown, entry.note, wholeEdited);
        const QStringList read = aroundTexts(whole.paragraphs(), entry.note);
        QStringList blanks;
        for (qsizetype index = read.size() - entry.blanksLeft.size(); index < read.size(); ++index)
            blanks.append(read.at(index).section(u'|', 0, 0) + (read.at(index).endsWith(u'|') ? "" : " (not empty)"));
        EXPECT_EQ(blanks, entry.blanksLeft) << read.join(u'\n').toStdString();
        EXPECT_EQ(read.count(QStringLiteral("Z1|")) + read.count(QStringLiteral("Z2|")),
                  entry.blanksLeft.count("Z1") + entry.blanksLeft.count("Z2"))
            << "no empty paragraph of the note's end anywhere else";
        for (qsizetype index = 1; index < whole.paragraphs().size(); ++index)
            ASSERT_LT(whole.paragraphs().at(index - 1).priority(), whole.paragraphs().at(index).priority()) << index;

        // The store holds what was read, and shows as the view the edit left.
        const QList<Paragraph> stored = aroundStoredAfter(entry.note, whole, *wholeEdited);
        EXPECT_EQ(aroundTexts(stored, entry.note), read);
        Section storedNote = entry.note;
        storedNote.setParagraphs(stored);
        MutableAttributedString shownAgain;
        transformer.transformToView(storedNote, shownAgain, std::nullopt);
        EXPECT_EQ(shownAgain.string(), view) << "the note loaded again looks as the edited view";

        // Reading around the edits gives the same, where it reads.
        QSet<QString> aroundEdited = edits.editedParagraphIdentifiers();
        const std::optional<Section> around =
            transformer.transformFromViewAround(*shown, entry.note, aroundEdited, *edits.changedSinceShown(), std::nullopt);
        ASSERT_EQ(around.has_value(), entry.readsAround);
        if (around) {
            EXPECT_EQ(aroundDescription(*around, entry.note), aroundDescription(whole, entry.note));
            EXPECT_EQ(aroundOldIdentifiers(aroundEdited, entry.note), aroundOldIdentifiers(*wholeEdited, entry.note));
        }
    }
}
