#include <gtest/gtest.h>
#include "Models/InlineStyle.h"
#include "OndrixMacEditor/TextEditor/Inspector/InspectorStyleTransitions.h"

using namespace ondrix;
namespace transitions = ondrix::InspectorStyleTransitions;

namespace {

struct TransitionCase {
    const char *name;
    ParagraphStyle old;
    int tag;
    ParagraphStyle expected;
};

void PrintTo(const TransitionCase &c, std::ostream *os) { *os << c.name; }

class ParagraphButtonTransitions : public ::testing::TestWithParam<TransitionCase> {};
class ListButtonTransitions : public ::testing::TestWithParam<TransitionCase> {};

} // namespace

TEST_P(ParagraphButtonTransitions, GiveTheNewStyle) {
    const auto &c = GetParam();
    const auto result = transitions::afterParagraphButton(c.old, c.tag);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inspector, ParagraphButtonTransitions,
    ::testing::Values(
        TransitionCase{"heading2OnHeading2TogglesOff", ParagraphStyle::heading(HeadingLevel::heading2), 2, ParagraphStyle::body(0)},
        TransitionCase{"heading2OnIndentedListDropsIndentation", ParagraphStyle::list(ListStyle::bulleted, 3), 2,
                       ParagraphStyle::heading(HeadingLevel::heading2)},
        TransitionCase{"heading1OnHeading3Switches", ParagraphStyle::heading(HeadingLevel::heading3), 1,
                       ParagraphStyle::heading(HeadingLevel::heading1)},
        TransitionCase{"heading4OnHeading6IsNotAToggle", ParagraphStyle::heading(HeadingLevel::heading6), 4,
                       ParagraphStyle::heading(HeadingLevel::heading4)},
        TransitionCase{"preformattedKeepsIndentation", ParagraphStyle::body(2), 5,
                       ParagraphStyle::preformatted(PreformattedContentType::text, 2)},
        TransitionCase{"preformattedAgainGivesBodyAtSameLevel", ParagraphStyle::preformatted(PreformattedContentType::text, 2), 5,
                       ParagraphStyle::body(2)},
        TransitionCase{"bodyTagKeepsIndentation", ParagraphStyle::checklist(4, true), 0, ParagraphStyle::body(4)},
        TransitionCase{"bodyTagOnHeadingGivesLevelZero", ParagraphStyle::heading(HeadingLevel::heading1), 0, ParagraphStyle::body(0)},
        TransitionCase{"bodyTagOnBodyIsUnchanged", ParagraphStyle::body(0), 0, ParagraphStyle::body(0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(ListButtonTransitions, GiveTheNewStyle) {
    const auto &c = GetParam();
    const auto result = transitions::afterListButton(c.old, c.tag);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inspector, ListButtonTransitions,
    ::testing::Values(
        TransitionCase{"numberedOnBulletedSwitchesKeepingLevel", ParagraphStyle::list(ListStyle::bulleted, 1), 2,
                       ParagraphStyle::list(ListStyle::numbered, 1)},
        TransitionCase{"numberedAgainGivesBody", ParagraphStyle::list(ListStyle::numbered, 1), 2, ParagraphStyle::body(1)},
        TransitionCase{"bulletOnBody", ParagraphStyle::body(2), 1, ParagraphStyle::list(ListStyle::bulleted, 2)},
        TransitionCase{"checklistOnCheckedItemUnchecks", ParagraphStyle::checklist(0, true), 3, ParagraphStyle::checklist(0, false)},
        TransitionCase{"checklistOnUncheckedItemGivesBody", ParagraphStyle::checklist(0, false), 3, ParagraphStyle::body(0)},
        TransitionCase{"checklistOnHeadingStartsAtZero", ParagraphStyle::heading(HeadingLevel::heading2), 3,
                       ParagraphStyle::checklist(0, false)},
        TransitionCase{"bodyTagOnList", ParagraphStyle::list(ListStyle::bulleted, 5), 0, ParagraphStyle::body(5)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InspectorStyleTransitions, UnknownTagsChangeNothing) {
    EXPECT_FALSE(transitions::afterParagraphButton(ParagraphStyle::body(0), 9).has_value());
    EXPECT_FALSE(transitions::afterParagraphButton(ParagraphStyle::body(0), -1).has_value());
    EXPECT_FALSE(transitions::afterListButton(ParagraphStyle::body(0), 4).has_value());
    EXPECT_FALSE(transitions::inlineStyle(7).has_value());
    EXPECT_FALSE(transitions::inlineStyle(-1).has_value());
}

TEST(InspectorStyleTransitions, IndentationStopsAtZeroAndSkipsHeadings) {
    EXPECT_EQ(transitions::afterIndentation(ParagraphStyle::body(0), -1), ParagraphStyle::body(0));
    EXPECT_EQ(transitions::afterIndentation(ParagraphStyle::checklist(1, true), 1), ParagraphStyle::checklist(2, true));
    EXPECT_EQ(transitions::afterIndentation(ParagraphStyle::list(ListStyle::numbered, 2), -1),
              ParagraphStyle::list(ListStyle::numbered, 1));
    EXPECT_EQ(transitions::afterIndentation(ParagraphStyle::heading(HeadingLevel::heading1), 1),
              ParagraphStyle::heading(HeadingLevel::heading1));
}

TEST(InspectorStyleTransitions, CharacterTagsFollowTheButtonOrder) {
    const QList<InlineStyle> expected{InlineStyle::bold,          InlineStyle::italic,     InlineStyle::underline,
                                      InlineStyle::strikethrough, InlineStyle::fixedWidth, InlineStyle::superscript,
                                      InlineStyle::subscriptStyle};
    for (int tag = 0; tag < expected.size(); ++tag)
        EXPECT_EQ(transitions::inlineStyle(tag), expected.at(tag)) << tag;
}
