/*
 * Exercises the functions that read and edit annotated text: extracting content without
 * decorations, normalising attributes, comparing, looking up, enumerating and replacing
 * annotations, and finding paragraph identifiers. Each test builds a text from runs, pairs of a
 * length and an attribute set whose lengths add up to the text, calls a function and checks
 * characters, ranges or attributes. A helper turns annotation values into raw attributes, so tests
 * can mix them with platform attributes or with malformed values written by hand. Locations and
 * lengths count UTF-16 units of the original text.
 */
#include "Models/InlineMetadataText.h"

#include <gtest/gtest.h>
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// Adds the string form of each value to a starting set. That set is taken by value, so the
// caller's copy is unchanged and calls can be nested to layer one group of attributes over
// another.
Attributes attributesOf(std::initializer_list<InlineMetadata> metadata, Attributes others = {}) {
    for (const InlineMetadata &value : metadata) {
        const orvex::StringAttribute attribute = value.stringAttributeValue();
        others.insert(attribute.key(), attribute.value());
    }
    return others;
}

// Only the style varies between these attachments, which lets a test show that style, not the
// attachment key, decides the outcome.
InlineMetadata attachmentOfStyle(Attachment::DisplayStyle style) {
    return InlineMetadata::attachment(InlineMetadata::AttachmentInfo("A", "B", "n", std::nullopt, style,
                                                                     Attachment::DisplaySize::large, true, std::nullopt, 1));
}

const InlineMetadata marker = InlineMetadata::listMarker(InlineMetadata::ListMarker::dash);
const InlineMetadata placeholder = InlineMetadata::insertionPointPlaceholder();

} // namespace

TEST(InlineMetadataTextTests, EmptyTextHasNoContentAndNoMetadata) {
    // In an empty text location 0 is already the end, so lookups there must return nothing instead
    // of reading a character.
    const AttributedString empty;
    EXPECT_EQ(contentLength(empty), 0);
    EXPECT_EQ(content(empty), "");
    EXPECT_EQ(attributedContent(empty), AttributedString());
    EXPECT_FALSE(inlineMetadata(empty, Key::paragraphIdentifier, 0));
    EXPECT_FALSE(paragraphIdentifier(empty, 0));
}

TEST(InlineMetadataTextTests, DecorativeRunsAreNotContent) {
    const Attributes paragraph = attributesOf({InlineMetadata::paragraphIdentifier("P")});
    // The eight characters split into runs of 2, 4, 1 and 1: the dash with its space, "item", the
    // line separator, and "x". All of them carry the paragraph identifier, so a run is left out
    // because of its marker or placeholder and not because it lacks a paragraph.
    const AttributedString text = AttributedString::withRuns(
        "– item\u2028x", {{2, attributesOf({marker, InlineMetadata::paragraphIdentifier("P")})},
                          {4, paragraph},
                          {1, attributesOf({placeholder}, paragraph)},
                          {1, paragraph}});
    // The marker and the placeholder character are left out.
    EXPECT_EQ(content(text), "itemx");
    EXPECT_EQ(contentLength(text), 5);
    EXPECT_EQ(attributedContent(text), AttributedString("itemx", paragraph));
    QList<Range> ranges;
    enumerateContent(text, [&](Range range) { ranges.append(range); });
    // Ranges refer to the original text, not to the extracted content: "x" is reported at 7,
    // although it sits at index 4 of "itemx". Code that edits the text through these ranges relies
    // on that.
    EXPECT_EQ(ranges, (QList<Range>{Range(2, 4), Range(7, 1)}));
}

TEST(InlineMetadataTextTests, NormalisationDropsPlatformAttributesAndOptionallyTemporaryMetadata) {
    // The expected result keeps the tag and "body", the one attribute here that is neither an
    // annotation nor dropped as a platform or private attribute.
    const Attributes kept = attributesOf({InlineMetadata::tag("t", std::nullopt, "T")}, {{"body", QVariantMap{}}});
    const Attributes all = attributesOf({InlineMetadata::selection(InlineMetadata::SelectionStatus::selected),
                                         InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::standard)},
                                        attributesOf({InlineMetadata::tag("t", std::nullopt, "T")},
                                                     {{"body", QVariantMap{}},
                                                      {"NSFont", "Helvetica"},
                                                      {"UIColor", "red"},
                                                      {"_private", 1},
                                                      {"NSLink", "https://example.com"}}));
    const AttributedString text("abc", all);

    // With true, the selection and search match go as well; with false, as checked below, they
    // stay while the platform and private attributes are still removed.
    EXPECT_EQ(AttributedString(attributeNormalized(text, true)), AttributedString("abc", kept));
    const Attributes withTemporary =
        attributesOf({InlineMetadata::selection(InlineMetadata::SelectionStatus::selected),
                      InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::standard)},
                     kept);
    EXPECT_EQ(AttributedString(attributeNormalized(text, false)), AttributedString("abc", withTemporary));
    EXPECT_EQ(attributeNormalized(AttributedString("abc", kept), true).string(), "abc");
}

TEST(InlineMetadataTextTests, ContentEquivalenceIgnoresDisplayAndTemporaryAttributes) {
    const Attributes tag = attributesOf({InlineMetadata::tag("t", std::nullopt, "T")});
    const AttributedString plain = AttributedString::withRuns("ab#t", {{2, {}}, {2, tag}});
    // Differs from the plain text in everything that should not count: fonts, a platform link, a
    // selection, a search match and an extra placeholder character. The texts have four and five
    // characters, so a plain length comparison would wrongly tell them apart.
    const AttributedString decorated = AttributedString::withRuns(
        "ab|#t", {{1, {{"NSFont", "Bold"}, {"NSLink", "x"}}},
                  {1, attributesOf({InlineMetadata::selection(InlineMetadata::SelectionStatus::selected)})},
                  {1, attributesOf({placeholder})},
                  {2, attributesOf({InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::selected)}, tag)}});
    EXPECT_TRUE(isContentEquivalent(plain, decorated));
    // The same characters and the same tag identifier, but the tag now has a value. Equivalence
    // compares the whole annotation, not just its identity.
    const AttributedString otherTag = AttributedString::withRuns(
        "ab#t", {{2, {}}, {2, attributesOf({InlineMetadata::tag("t", QString("1"), "T")})}});
    EXPECT_FALSE(isContentEquivalent(plain, otherTag));
    EXPECT_FALSE(isContentEquivalent(plain, AttributedString("ab#u")));
}

TEST(InlineMetadataTextTests, MetadataLookupStopsBeforeTheEnd) {
    const AttributedString text("ab", attributesOf({InlineMetadata::paragraphIdentifier("P")}));
    EXPECT_EQ(inlineMetadata(text, Key::paragraphIdentifier, 1), InlineMetadata::paragraphIdentifier("P"));
    // Valid locations run from 0 to length - 1. For "ab", 2 is the end and gives nothing, as does
    // a negative location, so callers may pass a cursor position at the end of the text.
    EXPECT_FALSE(inlineMetadata(text, Key::paragraphIdentifier, 2));
    EXPECT_FALSE(inlineMetadata(text, Key::paragraphIdentifier, -1));
    EXPECT_FALSE(inlineMetadata(text, Key::tag, 0));
    // The key is right but the value is not a readable selection, and the result is no status
    // rather than a default one.
    const AttributedString malformed("ab", {{"selection", "x"}});
    EXPECT_FALSE(selectionStatus(malformed, 0));
    const AttributedString selected("ab", attributesOf({InlineMetadata::selection(InlineMetadata::SelectionStatus::trailingSelection)}));
    EXPECT_EQ(selectionStatus(selected, 0), InlineMetadata::SelectionStatus::trailingSelection);
}

TEST(InlineMetadataTextTests, EnumerationVisitsReadableRunsInsideTheRange) {
    // The runs start at 0, 2, 4 and 6. The second has the tag key with an unreadable value and the
    // third has no tag, so neither may reach the callback, and the first must not stop the walk
    // before the last.
    const AttributedString text = AttributedString::withRuns(
        "aabbccdd", {{2, attributesOf({InlineMetadata::tag("a", std::nullopt, "1")})},
                     {2, {{"tag", "not a dictionary"}}},
                     {2, {}},
                     {2, attributesOf({InlineMetadata::tag("d", std::nullopt, "4")})}});
    QList<QPair<Range, QString>> visited;
    enumerateInlineMetadata(text, Key::tag, std::nullopt, [&](Range range, const InlineMetadata &metadata) {
        visited.append({range, metadata.tagPayload()->name});
    });
    EXPECT_EQ(visited, (QList<QPair<Range, QString>>{{Range(0, 2), "a"}, {Range(6, 2), "d"}}));
    visited.clear();
    // Covers locations 1 to 4. The first tag is reported clipped to the overlap, (1, 1), not with
    // its full run of (0, 2), and the tag at 6 lies outside.
    enumerateInlineMetadata(text, Key::tag, Range(1, 4), [&](Range range, const InlineMetadata &metadata) {
        visited.append({range, metadata.tagPayload()->name});
    });
    EXPECT_EQ(visited, (QList<QPair<Range, QString>>{{Range(1, 1), "a"}}));
}

TEST(InlineMetadataTextTests, ReplacementByIdentityOrByEquality) {
    const InlineMetadata link = InlineMetadata::link("ondrix://note/1");
    const InlineMetadata newLink = InlineMetadata::link("ondrix://note/2");
    const AttributedString text = AttributedString::withRuns(
        "aa-bb", {{2, attributesOf({link})}, {1, {}}, {2, attributesOf({link}, {{"NSFont", "x"}})}});

    MutableAttributedString byIdentity(text);
    // The last argument selects matching by identity. Links have none, so even the very same link
    // is not found and the text must come back unchanged.
    replaceInlineMetadata(byIdentity, link, newLink, true);
    EXPECT_EQ(AttributedString(byIdentity), text) << "links have no identity";

    MutableAttributedString byEquality(text);
    replaceInlineMetadata(byEquality, link, newLink, false);
    EXPECT_EQ(inlineMetadata(byEquality, Key::link, 0), newLink);
    EXPECT_EQ(inlineMetadata(byEquality, Key::link, 4), newLink);
    // Replacement touches only the annotation's own key, so the font on the same run survives.
    EXPECT_EQ(byEquality.attribute("NSFont", 4), QVariant("x"));

    const InlineMetadata tag = InlineMetadata::tag("old", std::nullopt, "T");
    MutableAttributedString tagged(AttributedString::withRuns(
        "#a #b #c", {{3, attributesOf({tag})},
                     {3, attributesOf({InlineMetadata::tag("renamed", QString("v"), "T")})},
                     {2, attributesOf({InlineMetadata::tag("other", std::nullopt, "U")})}}));
    // The first two tags share identifier "T" in spite of different names and values, so both are
    // replaced. The third has identifier "U" and must remain, which location 7, its second
    // character, confirms.
    replaceInlineMetadata(tagged, tag, InlineMetadata::tag("new", std::nullopt, "N"), true);
    EXPECT_EQ(inlineMetadata(tagged, Key::tag, 0)->tagPayload()->identifier, "N");
    EXPECT_EQ(inlineMetadata(tagged, Key::tag, 4)->tagPayload()->identifier, "N");
    EXPECT_EQ(inlineMetadata(tagged, Key::tag, 7)->tagPayload()->identifier, "U");
}

TEST(InlineMetadataTextTests, TypingAttributesLoseWhatMustNotContinue) {
    const struct {
        const char *name;
        InlineMetadata metadata;
        bool kept;
    } cases[] = {
        {"inline attachment", attachmentOfStyle(Attachment::DisplayStyle::inline_), true},
        {"thumbnail attachment", attachmentOfStyle(Attachment::DisplayStyle::thumbnail), false},
        {"list marker", marker, false},
        {"horizontal rule", InlineMetadata::horizontalRule("H"), false},
        {"insertion point", placeholder, false},
        {"tag", InlineMetadata::tag("t", std::nullopt, "T"), true},
        {"paragraph", InlineMetadata::paragraphIdentifier("P"), true},
    };
    for (const auto &c : cases) {
        // "NSFont" and "heading" are not annotation keys, so they must pass through whatever
        // happens to the annotation beside them.
        const Attributes typing = attributesOf({c.metadata}, {{"NSFont", "x"}, {"heading", 1}});
        const Attributes result = untypableAttributesRemoved(typing);
        // The outcome follows the value and not just the key: the two attachment rows use the same
        // key, yet only the inline one is kept.
        EXPECT_EQ(result.contains(c.metadata.stringAttributeValue().key()), c.kept) << c.name;
        EXPECT_TRUE(result.contains("NSFont")) << c.name;
        EXPECT_TRUE(result.contains("heading")) << c.name;
    }

    MutableAttributedString text(AttributedString::withRuns(
        "abcd", {{2, attributesOf({InlineMetadata::horizontalRule("H")})}, {2, attributesOf({InlineMetadata::horizontalRule("H2")})}}));
    // The range covers locations 1 and 2, one character from each rule. Removal must split both
    // runs, leaving the rule on 0 and 3.
    removeUntypableAttributes(text, Range(1, 2));
    EXPECT_TRUE(inlineMetadata(text, Key::horizontalRule, 0));
    EXPECT_FALSE(inlineMetadata(text, Key::horizontalRule, 1));
    EXPECT_FALSE(inlineMetadata(text, Key::horizontalRule, 2));
    EXPECT_TRUE(inlineMetadata(text, Key::horizontalRule, 3));
}

TEST(InlineMetadataTextTests, ParagraphIdentifierOfTheParagraphHoldingALocation) {
    // The paragraphs start at 0, 4 and 8, and the runs of 4, 4, 2 and 3 cover all thirteen
    // characters. The identifier of the third begins only at 10, two characters into "three".
    const AttributedString text = AttributedString::withRuns(
        "one\ntwo\nthree", {{4, attributesOf({InlineMetadata::paragraphIdentifier("1")})},
                            {4, {}},
                            {2, {}},
                            {3, attributesOf({InlineMetadata::paragraphIdentifier("3")})}});
    EXPECT_EQ(paragraphIdentifier(text, 0), QString("1"));
    // Location 3 is the line break, which belongs to the paragraph it ends.
    EXPECT_EQ(paragraphIdentifier(text, 3), QString("1"));
    // A paragraph without an identifier yields none; it does not borrow one from a neighbour.
    EXPECT_EQ(paragraphIdentifier(text, 5), std::nullopt);
    EXPECT_EQ(paragraphIdentifier(text, 8), QString("3")) << "the first run with the attribute in the paragraph";
    EXPECT_EQ(paragraphIdentifier(text, 99), QString("3")) << "clamped to the last paragraph";
    // Negative locations are clamped to the start, unlike the single-character lookup, which
    // returns nothing for them.
    EXPECT_EQ(paragraphIdentifier(text, -5), QString("1"));
}

TEST(InlineMetadataTextTests, PlaceholderCriterionAndStringAttributes) {
    const AttributedString text = AttributedString::withRuns("a|b", {{1, {}}, {1, attributesOf({placeholder})}, {1, {}}});
    EXPECT_TRUE(insertionPointPlaceholderIsAbsent(text, 0));
    EXPECT_FALSE(insertionPointPlaceholderIsAbsent(text, 1));
    // Location 3 is the end of the text, where there is no character; that counts as having no
    // placeholder.
    EXPECT_TRUE(insertionPointPlaceholderIsAbsent(text, 3));
    const AttributedString twoPlaceholders =
        AttributedString::withRuns("a||b", {{1, {}}, {2, attributesOf({placeholder})}, {1, {}}});
    // Placeholders occupy 1 and 2. Going forward from 1 passes both and lands on 3, going backward
    // from 2 lands on 0, and a location that is not on a placeholder is returned as it is.
    EXPECT_EQ(neighboringLocationSkippingInsertionPoint(twoPlaceholders, 1, orvex::SearchDirection::forward), 3);
    EXPECT_EQ(neighboringLocationSkippingInsertionPoint(twoPlaceholders, 2, orvex::SearchDirection::backward), 0);
    EXPECT_EQ(neighboringLocationSkippingInsertionPoint(twoPlaceholders, 0, orvex::SearchDirection::forward), 0);
    const AttributedString onlyPlaceholder("|", attributesOf({placeholder}));
    EXPECT_EQ(neighboringLocationSkippingInsertionPoint(onlyPlaceholder, 0, orvex::SearchDirection::forward), 1);
    // With nothing but a placeholder, forward ends at the text length and backward ends below
    // zero. Callers must check the result against the text before using it as an index.
    EXPECT_LT(neighboringLocationSkippingInsertionPoint(onlyPlaceholder, 0, orvex::SearchDirection::backward), 0);
    const QList<orvex::StringAttribute> attributes = stringAttributes({{"b", 2}, {"a", 1}});
    // The list comes out sorted by key, whatever order the attributes were written in.
    EXPECT_EQ(attributes, (QList<orvex::StringAttribute>{{"a", 1}, {"b", 2}}));
}
