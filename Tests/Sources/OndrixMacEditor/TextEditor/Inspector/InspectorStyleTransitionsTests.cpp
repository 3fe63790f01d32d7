#include <gtest/gtest.h>
#include "Models/InlineStyle.h"
#include "OndrixMacEditor/TextEditor/Inspector/InspectorStyleTransitions.h"

using namespace ondrix;
namespace transitions = ondrix::InspectorStyleTransitions;

namespace {

using Transition = std::optional<ParagraphStyle> (*)(const ParagraphStyle &, int);
constexpr Transition paragraphButton = &transitions::afterParagraphButton;
constexpr Transition listButton = &transitions::afterListButton;

struct TransitionCase {
    const char *name;
    Transition button;
    ParagraphStyle old;
    int tag;
    ParagraphStyle expected;
};

void PrintTo(const TransitionCase &c, std::ostream *os) { *os << c.name; }

class InspectorButtonTransitions : public ::testing::TestWithParam<TransitionCase> {};

} // namespace

TEST_P(InspectorButtonTransitions, GiveTheNewStyle) {
    const auto &c = GetParam();
    const auto result = c.button(c.old, c.tag);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paragraph, InspectorButtonTransitions,
    ::testing::Values(
        TransitionCase{"heading2OnHeading2TogglesOff", paragraphButton, ParagraphStyle::heading(HeadingLevel::heading2), 2, ParagraphStyle::body(0)},
        TransitionCase{"heading2OnIndentedListDropsIndentation", paragraphButton, ParagraphStyle::list(ListStyle::bulleted, 3), 2,
                       ParagraphStyle::heading(HeadingLevel::heading2)},
        TransitionCase{"heading1OnHeading3Switches", paragraphButton, ParagraphStyle::heading(HeadingLevel::heading3), 1,
                       ParagraphStyle::heading(HeadingLevel::heading1)},
        TransitionCase{"heading4OnHeading6IsNotAToggle", paragraphButton, ParagraphStyle::heading(HeadingLevel::heading6), 4,
                       ParagraphStyle::heading(HeadingLevel::heading4)},
        TransitionCase{"preformattedKeepsIndentation", paragraphButton, ParagraphStyle::body(2), 5,
                       ParagraphStyle::preformatted(PreformattedContentType::text, 2)},
        TransitionCase{"preformattedAgainGivesBodyAtSameLevel", paragraphButton, ParagraphStyle::preformatted(PreformattedContentType::text, 2), 5,
                       ParagraphStyle::body(2)},
        TransitionCase{"bodyTagKeepsIndentation", paragraphButton, ParagraphStyle::checklist(4, true), 0, ParagraphStyle::body(4)},
        TransitionCase{"bodyTagOnHeadingGivesLevelZero", paragraphButton, ParagraphStyle::heading(HeadingLevel::heading1), 0, ParagraphStyle::body(0)},
        TransitionCase{"bodyTagOnBodyIsUnchanged", paragraphButton, ParagraphStyle::body(0), 0, ParagraphStyle::body(0)}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    List, InspectorButtonTransitions,
    ::testing::Values(
        TransitionCase{"numberedOnBulletedSwitchesKeepingLevel", listButton, ParagraphStyle::list(ListStyle::bulleted, 1), 2,
                       ParagraphStyle::list(ListStyle::numbered, 1)},
        TransitionCase{"numberedAgainGivesBody", listButton, ParagraphStyle::list(ListStyle::numbered, 1), 2, ParagraphStyle::body(1)},
        TransitionCase{"bulletOnBody", listButton, ParagraphStyle::body(2), 1, ParagraphStyle::list(ListStyle::bulleted, 2)},
        TransitionCase{"checklistOnCheckedItemUnchecks", listButton, ParagraphStyle::checklist(0, true), 3, ParagraphStyle::checklist(0, false)},
        TransitionCase{"checklistOnUncheckedItemGivesBody", listButton, ParagraphStyle::checklist(0, false), 3, ParagraphStyle::body(0)},
        TransitionCase{"checklistOnHeadingStartsAtZero", listButton, ParagraphStyle::heading(HeadingLevel::heading2), 3,
                       ParagraphStyle::checklist(0, false)},
        TransitionCase{"bodyTagOnList", listButton, ParagraphStyle::list(ListStyle::bulleted, 5), 0, ParagraphStyle::body(5)}),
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
