#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/AttributedStringEditObservation.h"

// An observed mutable attributed string tells its observers, after each
// change, which characters the change touched (in the text after it), how
// the length changed, and whether characters or only attributes changed;
// changes that leave the string as it was tell nothing.

using namespace platform;

namespace {

const QString colour = QStringLiteral("colour");
const QString bold = QStringLiteral("bold");

/// "aaa" {colour 1}, "bbb" {colour 2}, "ccc" {}.
MutableAttributedString editTestThreeRuns() {
    return MutableAttributedString(AttributedString::withRuns(QStringLiteral("aaabbbccc"), {
        {3, {{colour, 1}}},
        {3, {{colour, 2}}},
        {3, {}},
    }));
}

struct HeardEdit {
    AttributedStringEditActions actions;
    Range range;
    qsizetype changeInLength;
    /// The one attribute an edit of attributes alone set or removed.
    QString attribute = QString();
    friend bool operator==(const HeardEdit &, const HeardEdit &) = default;
};

std::ostream &operator<<(std::ostream &stream, const HeardEdit &edit) {
    return stream << "{actions " << edit.actions.toInt() << ", (" << edit.range.location << ", " << edit.range.length
                  << "), " << edit.changeInLength << ", " << edit.attribute.toStdString() << "}";
}

constexpr AttributedStringEditActions characters = AttributedStringEditAction::characters;
constexpr AttributedStringEditActions attributesOnly = AttributedStringEditAction::attributes;
constexpr AttributedStringEditActions both = AttributedStringEditAction::characters | AttributedStringEditAction::attributes;

} // namespace

TEST(AttributedStringEdit, EachChangeIsAnnouncedWithItsRangeAndChangeInLength) {
    const struct {
        const char *name;
        std::function<void(MutableAttributedString &)> edit;
        std::vector<HeardEdit> expected;
    } cases[] = {
        {"typing inside a run", [](auto &s) { s.replaceCharacters(Range(4, 0), QStringLiteral("q")); },
         {{characters, Range(4, 1), 1}}},
        {"replacing across runs", [](auto &s) { s.replaceCharacters(Range(1, 4), QStringLiteral("xy")); },
         {{characters, Range(1, 2), -2}}},
        {"replacing by formatted text", [](auto &s) { s.replaceCharacters(Range(9, 0), AttributedString(QStringLiteral("dd"), {{bold, true}})); },
         {{both, Range(9, 2), 2}}},
        {"appending", [](auto &s) { s.append(AttributedString(QStringLiteral("\n"))); }, {{both, Range(9, 1), 1}}},
        {"deleting", [](auto &s) { s.deleteCharacters(Range(2, 4)); }, {{characters, Range(2, 0), -4}}},
        {"deleting nothing", [](auto &s) { s.deleteCharacters(Range(2, 0)); }, {}},
        {"replacing nothing by nothing", [](auto &s) { s.replaceCharacters(Range(5, 0), QString()); }, {}},
        {"an attribute over two runs, one of which holds it already",
         [](auto &s) { s.addAttribute(colour, 2, Range(0, 6)); }, {{attributesOnly, Range(0, 3), 0, colour}}},
        {"an attribute the range holds already", [](auto &s) { s.addAttribute(colour, 1, Range(0, 3)); }, {}},
        {"removing an attribute the range lacks", [](auto &s) { s.removeAttribute(colour, Range(6, 3)); }, {}},
        {"removing an attribute", [](auto &s) { s.removeAttribute(colour, Range(2, 5)); },
         {{attributesOnly, Range(2, 4), 0, colour}}},
        {"an invalid value removes", [](auto &s) { s.addAttribute(colour, QVariant(), Range(7, 2)); }, {}},
        {"several attributes", [](auto &s) { s.addAttributes({{colour, 2}, {bold, true}}, Range(3, 3)); },
         {{attributesOnly, Range(3, 3), 0}}},
        {"several attributes held already", [](auto &s) { s.addAttributes({{colour, 2}}, Range(3, 3)); }, {}},
        {"setting the attributes a run has", [](auto &s) { s.setAttributes({{colour, 2}}, Range(3, 3)); }, {}},
        {"setting attributes over runs", [](auto &s) { s.setAttributes({}, Range(1, 8)); },
         {{attributesOnly, Range(1, 5), 0}}},
        {"replacing the whole string", [](auto &s) { s.setAttributedString(AttributedString(QStringLiteral("z"))); },
         {{both, Range(0, 1), -8}}},
        {"assigning another string", [](auto &s) { s = MutableAttributedString(QStringLiteral("hello, world")); },
         {{both, Range(0, 12), 3}}},
    };
    for (const auto &c : cases) {
        const auto string = std::make_shared<MutableAttributedString>(editTestThreeRuns());
        std::vector<HeardEdit> heard;
        const AttributedStringEditObservation observation(string, [&](const AttributedStringEdit &edit) {
            heard.push_back(HeardEdit{edit.actions, edit.range, edit.changeInLength, edit.attribute});
        });
        c.edit(*string);
        EXPECT_EQ(heard, c.expected) << c.name;
    }
}

TEST(AttributedStringEdit, OnlyTheObservedStringObjectIsTold) {
    const auto string = std::make_shared<MutableAttributedString>(QStringLiteral("abc"));
    int told = 0;
    auto observation = std::make_unique<AttributedStringEditObservation>(
        string, [&](const AttributedStringEdit &) { ++told; });

    MutableAttributedString copy = *string;
    copy.append(AttributedString(QStringLiteral("d")));
    MutableAttributedString moved = std::move(copy);
    moved.append(AttributedString(QStringLiteral("e")));
    EXPECT_EQ(told, 0) << "copies and strings moved to are not observed";

    string->append(AttributedString(QStringLiteral("f")));
    EXPECT_EQ(told, 1);
    observation.reset();
    string->append(AttributedString(QStringLiteral("g")));
    EXPECT_EQ(told, 1) << "an ended observation hears nothing";
    EXPECT_EQ(string->string(), QStringLiteral("abcfg"));
}

TEST(AttributedStringEdit, MovingOutOfAnObservedStringIsAReplacement) {
    const auto string = std::make_shared<MutableAttributedString>(QStringLiteral("abcd"));
    std::vector<HeardEdit> heard;
    const AttributedStringEditObservation observation(string, [&](const AttributedStringEdit &edit) {
        heard.push_back(HeardEdit{edit.actions, edit.range, edit.changeInLength});
    });
    MutableAttributedString taken = std::move(*string);
    EXPECT_EQ(taken.string(), QStringLiteral("abcd"));
    MutableAttributedString other(QStringLiteral("xy"));
    *string = std::move(other);
    other = std::move(*string);
    EXPECT_EQ(heard, (std::vector<HeardEdit>{{both, Range(0, 0), -4}, {both, Range(0, 2), 2}, {both, Range(0, 0), -2}}));
}

TEST(AttributedStringEdit, AnObserverMayEndAnotherObservationWhileTold) {
    const auto string = std::make_shared<MutableAttributedString>(QStringLiteral("abc"));
    int first = 0;
    int second = 0;
    std::unique_ptr<AttributedStringEditObservation> secondObservation;
    const AttributedStringEditObservation firstObservation(string, [&](const AttributedStringEdit &) {
        ++first;
        secondObservation.reset();
    });
    secondObservation = std::make_unique<AttributedStringEditObservation>(
        string, [&](const AttributedStringEdit &) { ++second; });
    string->deleteCharacters(Range(0, 1));
    string->deleteCharacters(Range(0, 1));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0) << "ended before its turn, it is not told";
}
