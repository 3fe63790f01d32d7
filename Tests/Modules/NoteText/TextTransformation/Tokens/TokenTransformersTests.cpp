/*
 * Runs the person, tag and attachment transformers on small texts and checks both the characters
 * and the inline metadata they leave. Most tests go from the editor's text back to the stored note
 * through readBack; one goes the other way to see which separators surround pictures. The shown
 * text is the source of names and values, while the metadata already on it supplies identifiers,
 * so many cases make the two disagree on purpose. The capped style sheet adds boundary characters
 * to show how a damaged token is recognised.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadataRepresentable.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Support/TestSupport.h"
#include "TextTransformation/Tokens/AttachmentTransformer.h"
#include "TextTransformation/Tokens/PersonTransformer.h"
#include "TextTransformation/Tokens/TagTransformer.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// Collects the runs in the order they are reported, which the tests read as text order. The list
// is filled by reference, so it relies on the callbacks running before the enumeration returns.
QList<std::pair<Range, InlineMetadata>> metadataRuns(const AttributedString &text, Key key) {
    QList<std::pair<Range, InlineMetadata>> runs;
    enumerateInlineMetadata(text, key, std::nullopt,
                            [&](Range range, const InlineMetadata &metadata) { runs.append({range, metadata}); });
    return runs;
}

// A style sheet whose tokens have caps, as the editor's do.
class CappedSheet : public GenericSectionStyleSheet {
public:
    char16_t leadingTokenAttachmentCharacter() const override { return platform::attachmentCharacter; }
    char16_t trailingTokenAttachmentCharacter() const override { return platform::attachmentCharacter; }
    void addToken(TokenType, MutableAttributedString &to, const orvex::StringAttribute &, Range in) override {
        const QString cap{QChar(platform::attachmentCharacter)};
        // The trailing cap goes in first because an insertion shifts everything after it. For
        // "anna" at 0 to 4, inserting at 4 leaves 0 valid; the other way round the trailing cap
        // would land before the last letter.
        to.replaceCharacters(Range(in.end(), 0), cap);
        to.replaceCharacters(Range(in.location, 0), cap);
    }
    void removeTokens(MutableAttributedString &from) override {
        QString string = from.string();
        // Walks from the end, so a deletion moves only characters already visited and the indexes
        // of the string copied beforehand still match the text.
        for (qsizetype index = string.size() - 1; index >= 0; --index) {
            // A real attachment uses the same character as a cap. The attachment attribute tells
            // them apart, and only characters without it are deleted.
            if (string.at(index).unicode() == platform::attachmentCharacter &&
                !from.attribute(platform::TextAttributeName::attachment, index).isValid())
                from.deleteCharacters(Range(index, 1));
        }
    }
};

} // namespace

TEST(PersonTransformerTests, TypedMentionsBecomeTokensAfterWhiteSpaceOnly) {
    // A mention must stand at the start or after white space, so "mail@anna" stays as typed. The
    // alias ends at the first character it cannot hold: "@anna's" gives "anna" and keeps "'s" as
    // ordinary text, while hyphens, digits and underscores belong to it.
    const struct {
        QString typed;
        QString text;
        QStringList aliases;
    } cases[] = {
        {"@anna", "anna", {"anna"}},
        {"hi\t@anna", "hi\tanna", {"anna"}},
        {"mail@anna", "mail@anna", {}},
        {"@anna's", "anna's", {"anna"}},
        {"@jo-hn_2", "jo-hn_2", {"jo-hn_2"}},
        {"@ alone", "@ alone", {}},
        {"@!", "@!", {}},
        {"@a and @b", "a and b", {"a", "b"}},
    };
    for (const auto &c : cases) {
        PersonTransformer transformer(genericSheet());
        MutableAttributedString text(c.typed);
        const auto pass = context();
        readBack(transformer, text, pass);
        EXPECT_EQ(text.string(), c.text) << c.typed;
        QStringList aliases;
        // A set drops duplicates, so comparing its size with the alias count shows that each new
        // mention got an identifier of its own.
        QSet<QString> identifiers;
        for (const auto &[range, metadata] : metadataRuns(text, Key::person)) {
            aliases.append(metadata.personPayload()->alias);
            identifiers.insert(metadata.personPayload()->identifier);
            // The metadata must cover exactly the alias, not the text that follows it, such as the
            // "'s" above.
            EXPECT_EQ(text.string().mid(range.location, range.length), metadata.personPayload()->alias);
        }
        EXPECT_EQ(aliases, c.aliases) << c.typed;
        EXPECT_EQ(identifiers.size(), aliases.size()) << c.typed;
        // The pass is told about altered children only when at least one mention became a token.
        EXPECT_EQ(pass->results().paragraphChildrenWereAlteredByMarkdown, !c.aliases.isEmpty()) << c.typed;
    }
}

TEST(PersonTransformerTests, MentionsStayInPreformattedTextAfterDeletionsAndBesideLinks) {
    PersonTransformer transformer(genericSheet());
    MutableAttributedString preformatted("@anna");
    readBack(transformer, preformatted, context(), ParagraphStyle::preformatted(PreformattedContentType::text, 0));
    EXPECT_EQ(preformatted.string(), "@anna");
    MutableAttributedString deleted("@anna");
    // Markdown parsing stays on here, so it is the deletion flag alone that keeps the mention as
    // typed.
    readBack(transformer, deleted, context(true, true));
    EXPECT_EQ(deleted.string(), "@anna");
    MutableAttributedString linked(withMetadata("@anna", InlineMetadata::link("https://example.com")));
    readBack(transformer, linked);
    EXPECT_EQ(linked.string(), "@anna");
}

TEST(PersonTransformerTests, AnEditedTokenKeepsItsIdentityAndAnEmptiedOneBecomesText) {
    PersonTransformer transformer(genericSheet());
    // The text says "bob" but the metadata says "anna", as after typing inside a token. The alias
    // must follow the text, while both identifiers stay.
    MutableAttributedString edited(withMetadata("bob", InlineMetadata::person("anna", "P1", QString("C1"))));
    readBack(transformer, edited);
    const auto runs = metadataRuns(edited, Key::person);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().second, InlineMetadata::person("bob", "P1", QString("C1")));

    // "!!" holds no character an alias can be made of, so the metadata goes and the characters
    // remain.
    MutableAttributedString emptied(withMetadata("!!", InlineMetadata::person("anna", "P1", std::nullopt)));
    readBack(transformer, emptied);
    EXPECT_TRUE(metadataRuns(emptied, Key::person).isEmpty());
    EXPECT_EQ(emptied.string(), "!!");
}

TEST(PersonTransformerTests, ParsePersonFindsTheFirstAlias) {
    const auto parsed = PersonTransformer::parsePerson("  bob smith");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first, "bob");
    // Neither the @ nor a clean start is needed: the two leading blanks are skipped, and the range
    // covers only the three letters of "bob".
    EXPECT_EQ(parsed->second, Range(2, 3));
    EXPECT_FALSE(PersonTransformer::parsePerson("!!!"));
}

TEST(TokenizedAttributeTransformerTests, CapsDecideHowATokenIsReadBack) {
    const auto sheet = std::make_shared<CappedSheet>();
    const QString cap{QChar(platform::attachmentCharacter)};
    const InlineMetadata anna = InlineMetadata::person("anna", "P1", std::nullopt);
    // Both caps: the label is the person. Leading cap gone: plain text.
    const struct {
        QString shown;
        bool person;
    } cases[] = {{cap + "anna" + cap, true}, {"anna" + cap, false}, {"anna", true}};
    // A label with neither cap still counts as the person, so missing caps alone do not end a
    // token; a trailing cap without its leading one does.
    for (const auto &c : cases) {
        PersonTransformer transformer(sheet);
        MutableAttributedString text(withMetadata(c.shown, anna));
        readBack(transformer, text);
        // Clears whatever caps the read-back left, so that all three cases can be compared with
        // the bare label.
        sheet->removeTokens(text);
        EXPECT_EQ(text.string(), "anna");
        EXPECT_EQ(!metadataRuns(text, Key::person).isEmpty(), c.person) << c.shown;
    }
}

TEST(TagTransformerTests, TypedTagsFollowThePattern) {
    // A tag also needs white space or the start of the text before its hash. An opened parenthesis
    // that never closes leaves "#open( later" untouched, hash included, whereas "#ab-c(" loses its
    // hash and yields only the name "ab-", with "c(" following as plain text.
    const struct {
        QString typed;
        QString text;
        QStringList names;
    } cases[] = {
        {"#work", "work", {"work"}},
        {"a #work b", "a work b", {"work"}},
        {"x#work", "x#work", {}},
        {"#open( later", "#open( later", {}},
        {"#open later", "open later", {"open"}},
        {"#ab-c(", "ab-c(", {"ab-"}},
        {"#one #two", "one two", {"one", "two"}},
    };
    for (const auto &c : cases) {
        TagTransformer transformer(genericSheet());
        MutableAttributedString text(c.typed);
        readBack(transformer, text);
        EXPECT_EQ(text.string(), c.text) << c.typed;
        QStringList names;
        for (const auto &[range, metadata] : metadataRuns(text, Key::tag))
            names.append(metadata.tagPayload()->name);
        EXPECT_EQ(names, c.names) << c.typed;
    }
}

TEST(TagTransformerTests, ValuesAreWrittenCanonicallyAndKindChangesRenewTheIdentifier) {
    TagTransformer transformer(genericSheet());
    MutableAttributedString typed("#size( 3 )");
    readBack(transformer, typed);
    const auto runs = metadataRuns(typed, Key::tag);
    ASSERT_EQ(runs.size(), 1);
    // The expected string comes from TagValue itself, so the test does not fix how a number is
    // written.
    EXPECT_EQ(runs.first().second.tagPayload()->valueString, TagValue::number(3).stringValue());
    // Only the value is rewritten; the blanks typed inside the parentheses stay.
    EXPECT_EQ(typed.string(), "size( " + TagValue::number(3).stringValue() + " )");

    // The stored value is 3 and the shown one 4. Both are numbers, so the tag is still the same
    // one and keeps T1.
    MutableAttributedString sameKind(withMetadata("size(4)", InlineMetadata::tag("size", QString("3"), "T1")));
    readBack(transformer, sameKind);
    EXPECT_EQ(metadataRuns(sameKind, Key::tag).first().second.tagPayload()->identifier, "T1");

    // "big" is text where a number was stored. That change of kind makes it a new tag, so T1 must
    // not survive.
    MutableAttributedString otherKind(withMetadata("size(big)", InlineMetadata::tag("size", QString("3"), "T1")));
    readBack(transformer, otherKind);
    EXPECT_NE(metadataRuns(otherKind, Key::tag).first().second.tagPayload()->identifier, "T1");
}

TEST(TagTransformerTests, StarSymbolsAreStoredOnceAtTheEndWithTheFirstIdentifier) {
    TagTransformer transformer(genericSheet());
    MutableAttributedString text("a ");
    text.append(withMetadata("star", InlineMetadata::tag("star", std::nullopt, "S1")));
    text.append(AttributedString(" b "));
    text.append(withMetadata("star", InlineMetadata::tag("star", std::nullopt, "S2")));
    readBack(transformer, text);
    // Both symbols are taken out, leaving "a " and " b ", five characters with two blanks in the
    // middle. One star is then put at the end, hence the range 5, 4 below.
    EXPECT_EQ(text.string(), "a  b star");
    const auto runs = metadataRuns(text, Key::tag);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().second.tagPayload()->identifier, "S1");
    EXPECT_EQ(runs.first().first, Range(5, 4));
}

TEST(TagTransformerTests, ParseTagReadsNameValueAndRange) {
    const auto parsed = TagTransformer::parseTag("#due( tomorrow ) now");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "due");
    EXPECT_TRUE(parsed->value.has_value());
    // The range counts the hash, the name and the whole parenthesised value with its blanks: 1 + 3
    // + 12 = 16. The trailing " now" is outside.
    EXPECT_EQ(parsed->range, Range(0, 16));
    // The hash is optional here: the first word of a text is its first tag.
    EXPECT_EQ(TagTransformer::parseTag("see #due")->name, "see");
    EXPECT_FALSE(TagTransformer::parseTag("!!!"));
}

TEST(AttachmentTransformerTests, PicturesCollapseToOneSpaceAndInlineTokensKeepNames) {
    const InlineMetadata::AttachmentInfo picture("A1", "B1", "photo.png", std::nullopt, Attachment::DisplayStyle::thumbnail,
                                                 Attachment::DisplaySize::small, false, std::nullopt, 10);
    AttachmentTransformer transformer(genericSheet(), false);

    // The picture is one attachment character with the metadata laid over it. Reading back swaps
    // that character for a blank and must keep the metadata equal.
    MutableAttributedString shown(platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
    addInlineMetadata(shown, InlineMetadata::attachment(picture), shown.wholeRange());
    readBack(transformer, shown);
    EXPECT_EQ(shown.string(), " ");
    EXPECT_EQ(inlineMetadata(shown, Key::attachment, 0), InlineMetadata::attachment(picture));

    // The separator and blanks carry the picture's metadata but the attachment character is gone,
    // which means the picture was deleted. The leftovers must go with it.
    MutableAttributedString deleted(withMetadata("\u2028  ", InlineMetadata::attachment(picture)));
    readBack(transformer, deleted);
    EXPECT_EQ(deleted.string(), "");

    InlineMetadata::AttachmentInfo inlineInfo = picture;
    inlineInfo.setDisplayStyle(Attachment::DisplayStyle::inline_);
    // An inline attachment is shown by its name, so a label with nothing but blanks falls back to
    // the stored name.
    MutableAttributedString cleared(withMetadata("  ", InlineMetadata::attachment(inlineInfo)));
    readBack(transformer, cleared);
    EXPECT_EQ(cleared.string(), "photo.png");
    // Other text in the label renames the attachment; the surrounding blanks are trimmed from both
    // the text and the name.
    MutableAttributedString renamed(withMetadata(" report ", InlineMetadata::attachment(inlineInfo)));
    readBack(transformer, renamed);
    EXPECT_EQ(renamed.string(), "report");
    EXPECT_EQ(inlineMetadata(renamed, Key::attachment, 0)->attachmentPayload()->name(), "report");
}

TEST(AttachmentTransformerTests, PicturesGetSeparatorsByWhatSurroundsThem) {
    const auto info = [](Attachment::DisplayStyle style, const QString &identifier) {
        return InlineMetadata::attachment(InlineMetadata::AttachmentInfo(identifier, "B", "n", std::nullopt, style,
                                                                         Attachment::DisplaySize::large, true,
                                                                         std::nullopt, 1));
    };
    const QString separator{QChar(platform::lineSeparatorCharacter)};
    // Builds the editor's view of a body paragraph with no preceding paragraphs and returns only
    // its characters, so separators can be compared directly.
    const auto shown = [](const AttributedString &stored) {
        AttachmentTransformer transformer(genericSheet(), false);
        MutableAttributedString text(stored);
        transformer.transformToView(text, ParagraphStyle::body(0), {});
        return text.string();
    };
    using S = Attachment::DisplayStyle;
    MutableAttributedString twoThumbnails(withMetadata(" ", info(S::thumbnail, "1")));
    twoThumbnails.append(withMetadata(" ", info(S::thumbnail, "2")));
    const QString picture{QChar(platform::attachmentCharacter)};
    // Neighbouring thumbnails are parted by two blanks, not a line separator, so they can share a
    // line.
    EXPECT_EQ(shown(twoThumbnails), picture + "  " + picture);
    MutableAttributedString thumbnailThenText(withMetadata(" ", info(S::thumbnail, "1")));
    thumbnailThenText.append(AttributedString("text"));
    EXPECT_EQ(shown(thumbnailThenText), picture + separator + "text");
    EXPECT_EQ(shown(withMetadata(" ", info(S::thumbnail, "1"))), picture);
    MutableAttributedString fullThenText(withMetadata(" ", info(S::fullWidth, "1")));
    fullThenText.append(AttributedString("text"));
    EXPECT_EQ(shown(fullThenText), picture + separator + "text");
    MutableAttributedString textThenFull("text");
    textThenFull.append(withMetadata(" ", info(S::fullWidth, "1")));
    textThenFull.append(AttributedString("\n"));
    // A full-width picture is set off from the text before it by a line separator, but before a
    // newline it is followed by two blanks instead.
    EXPECT_EQ(shown(textThenFull), "text" + separator + picture + "  \n");
}

TEST(TokenizedAttributeTransformerTests, OnlyTheEditorsPlaceholderIsSkippedInAToken) {
    const InlineMetadata anna = InlineMetadata::person("anna", "P1", std::nullopt);
    PersonTransformer transformer(genericSheet());

    MutableAttributedString marked(withMetadata("ONDRIX-INSERTION-POINTanna", anna));
    // The placeholder is 22 characters long; marking exactly those leaves "anna" at 22 to 26 as
    // the label.
    addInlineMetadata(marked, InlineMetadata::insertionPointPlaceholder(), Range(0, 22));
    readBack(transformer, marked);
    const auto markedRuns = metadataRuns(marked, Key::person);
    ASSERT_FALSE(markedRuns.isEmpty());
    // The last run is taken, so the check holds whether or not the placeholder has a person run of
    // its own in front.
    EXPECT_EQ(markedRuns.constLast().second.personPayload()->alias, "anna");
    EXPECT_EQ(markedRuns.constLast().first, Range(22, 4));

    // The same letters without the placeholder metadata are ordinary typing, so the token's run
    // must begin at 0.
    MutableAttributedString typed(withMetadata("ONDRIX-INSERTION-POINTanna", anna));
    readBack(transformer, typed);
    const auto typedRuns = metadataRuns(typed, Key::person);
    ASSERT_EQ(typedRuns.size(), 1);
    EXPECT_EQ(typedRuns.first().first.location, 0) << "typed letters are the token's own text";
}
