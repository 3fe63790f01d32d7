/*
 * Takes paragraph styles through their two stored forms, a string attribute and a property
 * dictionary, and back again. The encoding test covers intact values, the tests after it damaged
 * values of known keys and keys that are unknown. The remaining tests look at equality, at the
 * three-way merge and at the raw values behind the enumerations. Each test builds its own styles,
 * so they share no state and can run in any order.
 */
#include "Models/ParagraphStyle.h"

#include <gtest/gtest.h>
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using orvex::StringAttribute;

namespace {

// Builds a quint64 variant, the kind in which indentation levels are written. A bare literal such
// as 2 would make an int variant instead.
QVariant u(quint64 value) {
    return QVariant::fromValue(value);
}

} // namespace

TEST(ParagraphStyleTests, DefaultIsBodyAtLevelZero) {
    EXPECT_EQ(ParagraphStyle(), ParagraphStyle::body(0));
    EXPECT_EQ(ParagraphStyle().indentationLevel(), std::optional<quint64>(0));
    // A heading has no indentation, so its level is empty; that is a different answer from level
    // 0.
    EXPECT_FALSE(ParagraphStyle::heading(HeadingLevel::heading2).indentationLevel());
}

TEST(ParagraphStyleTests, EncodesEveryCaseAsItsAttribute) {
    const struct {
        ParagraphStyle style;
        StringAttribute attribute;
    } cases[] = {
        {ParagraphStyle::heading(HeadingLevel::heading3), {"heading", QVariant::fromValue(qint64(3))}},
        {ParagraphStyle::list(ListStyle::numbered, 2), {"list", QVariantMap{{"style", 1}, {"indentationLevel", u(2)}}}},
        {ParagraphStyle::list(ListStyle::bulleted, 0), {"list", QVariantMap{{"style", 0}, {"indentationLevel", u(0)}}}},
        {ParagraphStyle::checklist(0, true),
         {"checklist", QVariantMap{{"indentationLevel", u(0)}, {"isChecked", true}}}},
        {ParagraphStyle::body(4), {"body", QVariantMap{{"indentationLevel", u(4)}}}},
        {ParagraphStyle::preformatted(PreformattedContentType::text, 1),
         {"preformatted", QVariantMap{{"indentationLevel", u(1)}, {"contentType", 0}}}},
    };
    for (const auto &c : cases) {
        // The attribute just written is also what gets decoded below, so the round trip checks the
        // style's real output and not only the table's copy of it.
        const StringAttribute written = c.style.stringAttributeValue();
        EXPECT_EQ(written, c.attribute) << written.key().toStdString();
        // Each value kind is kept: levels are unsigned, booleans stay booleans.
        EXPECT_EQ(ParagraphStyle::withStringAttributeValue(written), std::optional<ParagraphStyle>(c.style));
        // The dictionary form has one entry, named after the attribute: body(4) is stored under
        // the single key "body". Two keys at once would leave the style ambiguous.
        const QVariantMap dictionary = c.style.propertyDictionary();
        EXPECT_EQ(dictionary.keys(), QStringList{c.attribute.key()});
        EXPECT_EQ(ParagraphStyle::withPropertyDictionary(dictionary), c.style);
    }
    // The type id is read directly, so a number 1 written in place of true fails here, whatever
    // variant equality makes of the two.
    const QVariant isChecked =
        ParagraphStyle::checklist(0, true).stringAttributeValue().value().toMap().value("isChecked");
    EXPECT_EQ(isChecked.typeId(), QMetaType::Bool);
}

// A known key still yields a style of its own kind when its value is damaged, and each bad part
// falls back alone. A list with style 1 and level -3 stays numbered and only its level becomes 0.
// The number 2.0 counts as 2, but text is not converted: style "1" gives a bulleted list and level
// "2" gives level 0.
TEST(ParagraphStyleTests, MalformedValuesOfKnownAttributesFallBackToDefaults) {
    const struct {
        const char *name;
        StringAttribute attribute;
        ParagraphStyle expected;
    } cases[] = {
        {"heading 7", {"heading", 7}, ParagraphStyle::heading(HeadingLevel::heading1)},
        {"heading 0", {"heading", 0}, ParagraphStyle::heading(HeadingLevel::heading1)},
        {"heading 6", {"heading", 6}, ParagraphStyle::heading(HeadingLevel::heading6)},
        {"heading 2.0 from JSON", {"heading", 2.0}, ParagraphStyle::heading(HeadingLevel::heading2)},
        {"heading text", {"heading", "two"}, ParagraphStyle::heading(HeadingLevel::heading1)},
        {"list number", {"list", 5}, ParagraphStyle::list(ListStyle::bulleted, 0)},
        {"list style 2", {"list", QVariantMap{{"style", 2}}}, ParagraphStyle::list(ListStyle::bulleted, 0)},
        {"list style text", {"list", QVariantMap{{"style", "1"}}}, ParagraphStyle::list(ListStyle::bulleted, 0)},
        {"list negative level", {"list", QVariantMap{{"style", 1}, {"indentationLevel", -3}}},
         ParagraphStyle::list(ListStyle::numbered, 0)},
        {"checklist level only", {"checklist", QVariantMap{{"indentationLevel", 3}}}, ParagraphStyle::checklist(3, false)},
        {"checklist text", {"checklist", "x"}, ParagraphStyle::checklist(0, false)},
        {"body not a dictionary", {"body", true}, ParagraphStyle::body(0)},
        {"body level text", {"body", QVariantMap{{"indentationLevel", "2"}}}, ParagraphStyle::body(0)},
        {"preformatted unknown content type", {"preformatted", QVariantMap{{"contentType", 9}, {"indentationLevel", 2}}},
         ParagraphStyle::preformatted(PreformattedContentType::text, 2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParagraphStyle::withStringAttributeValue(c.attribute), std::optional<ParagraphStyle>(c.expected))
            << c.name;
}

TEST(ParagraphStyleTests, UnknownAttributeDecodesToNothingAndPropertyDictionaryToBody) {
    // An unknown key gives no style at all, unlike a known key with a bad value. Keys are matched
    // by exact case, so "Heading" is as unknown as "quote".
    EXPECT_FALSE(ParagraphStyle::withStringAttributeValue({"quote", 1}));
    EXPECT_FALSE(ParagraphStyle::withStringAttributeValue({"Heading", 1}));

    ParagraphStyle style = ParagraphStyle::heading(HeadingLevel::heading2);
    style.setPropertyValues({});
    EXPECT_EQ(style, ParagraphStyle::heading(HeadingLevel::heading2)) << "an empty dictionary changes nothing";
    // A dictionary that has entries but no known key does replace the style: the heading becomes
    // body at level 0 and is not kept.
    style.setPropertyValues({{"quote", 1}});
    EXPECT_EQ(style, ParagraphStyle::body(0));
}

// Each pair differs in one respect, such as the check mark, the list style or the level, so a
// comparison that forgets that part fails on its own line. Body and preformatted share level 0 to
// show that the case itself counts.
TEST(ParagraphStyleTests, EqualityComparesCaseAndEveryPayload) {
    EXPECT_NE(ParagraphStyle::checklist(1, true), ParagraphStyle::checklist(1, false));
    EXPECT_NE(ParagraphStyle::list(ListStyle::numbered, 1), ParagraphStyle::list(ListStyle::bulleted, 1));
    EXPECT_NE(ParagraphStyle::list(ListStyle::numbered, 1), ParagraphStyle::list(ListStyle::numbered, 2));
    EXPECT_NE(ParagraphStyle::body(0), ParagraphStyle::preformatted(PreformattedContentType::text, 0));
    EXPECT_NE(ParagraphStyle::heading(HeadingLevel::heading1), ParagraphStyle::heading(HeadingLevel::heading2));
}

TEST(ParagraphStyleTests, MergeTakesTheSideThatChanged) {
    const ParagraphStyle ancestor = ParagraphStyle::body(0);
    const ParagraphStyle heading = ParagraphStyle::heading(HeadingLevel::heading1);
    const ParagraphStyle list = ParagraphStyle::list(ListStyle::bulleted, 0);
    // The arguments are own, counterpart and ancestor. Here own equals the ancestor, so the
    // counterpart's heading is taken; the next call has the sides the other way round.
    EXPECT_EQ(orvex::merged(ancestor, heading, ancestor), heading);
    EXPECT_EQ(orvex::merged(list, ancestor, ancestor), list);
    EXPECT_EQ(orvex::merged(list, heading, ancestor), list) << "both changed: own wins";
}

// The values tried lie at the edges of each range: headings run from 1 to 6, so 0 and 7 give
// nothing, and 2 is just past the last list style. The text keys are compared with their case, so
// "Body" is no match.
TEST(ParagraphStyleTests, RawValuesOfItsEnumerations) {
    EXPECT_EQ(orvex::fromRawValue<HeadingLevel>(0), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<HeadingLevel>(6), HeadingLevel::heading6);
    EXPECT_EQ(orvex::fromRawValue<HeadingLevel>(7), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<ListStyle>(1), ListStyle::numbered);
    EXPECT_EQ(orvex::fromRawValue<ListStyle>(2), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<PreformattedContentType>(1), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<ParagraphStyle::AttributeKey>(QStringLiteral("checklist")),
              ParagraphStyle::AttributeKey::checklist);
    EXPECT_EQ(orvex::fromRawValue<ParagraphStyle::AttributeKey>(QStringLiteral("Body")), std::nullopt);
}
