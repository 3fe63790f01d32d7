#include "OrvexFoundation/Text/AttributedStringUtilities.h"

#include <gtest/gtest.h>
#include <vector>
#include "OrvexFoundation/Collections/CollectionUtilities.h"
#include "Platform/Core/RangeError.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueTestSupport.h"
#include "Support/TestSupport.h"

using orvex::SearchDirection;
using orvex::StringAttribute;
using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;
using platform::Range;
using Option = platform::AttributedString::EnumerationOption;

namespace {

const QString color = QStringLiteral("color");
const QString tag = QStringLiteral("tag");
const QString bold = QStringLiteral("bold");
const QString italic = QStringLiteral("italic");
const QString highlight = QStringLiteral("highlight");

AttributedString styled(std::initializer_list<std::pair<QString, Attributes>> pieces) {
    QString string;
    std::vector<std::pair<qsizetype, Attributes>> runs;
    for (const auto &[piece, attributes] : pieces) {
        string += piece;
        runs.emplace_back(piece.size(), attributes);
    }
    return AttributedString::withRuns(string, runs);
}

/// "aaa" {color 1}, "bbb" {color 2, tag x}, "ccc" {}.
AttributedString sample() {
    return styled({{"aaa", {{color, 1}}}, {"bbb", {{color, 2}, {tag, "x"}}}, {"ccc", {}}});
}

/// A value that travels as the "highlight" attribute.
struct Highlight {
    QString name;
    [[nodiscard]] StringAttribute stringAttributeValue() const { return StringAttribute(highlight, name); }
    static std::optional<Highlight> withStringAttributeValue(const StringAttribute &attribute) {
        if (attribute.key() != highlight || attribute.value().typeId() != QMetaType::QString)
            return std::nullopt;
        return Highlight{attribute.value().toString()};
    }
};
static_assert(orvex::StringAttributeRepresentable<Highlight>);

enum class StyleKey { bold, italic };
QString rawValue(StyleKey key) {
    return key == StyleKey::bold ? bold : italic;
}
std::optional<StyleKey> fromRawValue(std::type_identity<StyleKey>, const QString &raw) {
    return orvex::caseWithRawValue(raw, {StyleKey::bold, StyleKey::italic});
}
static_assert(orvex::AttributeCorrespondence<StyleKey>);

struct Visit {
    QVariant value;
    Range range;
    friend bool operator==(const Visit &a, const Visit &b) {
        return platform::valuesEqual(a.value, b.value) && a.range == b.range;
    }
    friend void PrintTo(const Visit &visit, std::ostream *os) {
        *os << platform::valueDescription(visit.value).toStdString() << " @" << visit.range.location << ","
            << visit.range.length;
    }
};

} // namespace

TEST(AttributedStringUtilitiesTests, AddSetsOneAttributeReplacingWhatTheKeyHeld) {
    const struct {
        const char *what;
        StringAttribute attribute;
        std::optional<Range> range;
        AttributedString expected;
    } cases[] = {
        {"over a range", StringAttribute(color, 9), Range(2, 3),
         styled({{"aa", {{color, 1}}}, {"a", {{color, 9}}}, {"bb", {{color, 9}, {tag, "x"}}},
                 {"b", {{color, 2}, {tag, "x"}}}, {"ccc", {}}})},
        {"no range: the whole text", StringAttribute(color, 9), std::nullopt,
         styled({{"aaa", {{color, 9}}}, {"bbb", {{color, 9}, {tag, "x"}}}, {"ccc", {{color, 9}}}})},
        {"a new key keeps the others", StringAttribute(bold, true), Range(3, 3),
         styled({{"aaa", {{color, 1}}}, {"bbb", {{color, 2}, {tag, "x"}, {bold, true}}}, {"ccc", {}}})},
        {"an empty range changes nothing", StringAttribute(bold, true), Range(4, 0), sample()},
        {"an absent value removes the key", StringAttribute(color, QVariant()), Range(0, 6),
         styled({{"aaa", {}}, {"bbb", {{tag, "x"}}}, {"ccc", {}}})},
    };
    for (const auto &c : cases) {
        MutableAttributedString string(sample());
        orvex::add(string, c.attribute, c.range);
        EXPECT_EQ(AttributedString(string), c.expected) << c.what;
    }
    MutableAttributedString string(sample());
    EXPECT_THROW(orvex::add(string, StringAttribute(bold, true), Range(8, 2)), platform::RangeError);
}

TEST(AttributedStringUtilitiesTests, RemoveTakesTheKeyAwayWhateverItHeld) {
    const struct {
        const char *what;
        StringAttribute attribute;
        std::optional<Range> range;
        AttributedString expected;
    } cases[] = {
        {"no range: the whole text", StringAttribute(color, 1), std::nullopt,
         styled({{"aaa", {}}, {"bbb", {{tag, "x"}}}, {"ccc", {}}})},
        {"over a range, another value too", StringAttribute(color, 1), Range(2, 2),
         styled({{"aa", {{color, 1}}}, {"a", {}}, {"b", {{tag, "x"}}}, {"bb", {{color, 2}, {tag, "x"}}}, {"ccc", {}}})},
        {"a key nobody carries", StringAttribute(bold, true), std::nullopt, sample()},
    };
    for (const auto &c : cases) {
        MutableAttributedString string(sample());
        orvex::remove(string, c.attribute, c.range);
        EXPECT_EQ(AttributedString(string), c.expected) << c.what;
    }
}

TEST(AttributedStringUtilitiesTests, ValuesAndKeyCasesStandForTheirAttributes) {
    MutableAttributedString string(styled({{"ab", {{bold, true}, {italic, true}}}, {"cd", {{bold, true}}}}));
    orvex::add(string, Highlight{QStringLiteral("yellow")}, Range(1, 2));
    EXPECT_EQ(AttributedString(string), styled({{"a", {{bold, true}, {italic, true}}},
                                                {"b", {{bold, true}, {italic, true}, {highlight, "yellow"}}},
                                                {"c", {{bold, true}, {highlight, "yellow"}}},
                                                {"d", {{bold, true}}}}));
    ASSERT_EQ(orvex::fromAttributedStringKey<StyleKey>(bold), StyleKey::bold);
    orvex::remove(string, StyleKey::bold);
    orvex::remove(string, StyleKey::italic, Range(0, 1));
    EXPECT_EQ(AttributedString(string), styled({{"a", {}},
                                                {"b", {{italic, true}, {highlight, "yellow"}}},
                                                {"c", {{highlight, "yellow"}}},
                                                {"d", {}}}));
}

TEST(AttributedStringUtilitiesTests, WholeTextAndListOperations) {
    MutableAttributedString string(sample());
    orvex::addAttribute(string, bold, true);
    orvex::removeAttribute(string, color);
    EXPECT_EQ(AttributedString(string), styled({{"aaa", {{bold, true}}}, {"bbb", {{bold, true}, {tag, "x"}}}, {"ccc", {{bold, true}}}}));
    orvex::removeAttributes(string, {bold, tag, italic}, Range(2, 5));
    EXPECT_EQ(AttributedString(string), styled({{"aa", {{bold, true}}}, {"abbbc", {}}, {"cc", {{bold, true}}}}));
    EXPECT_THROW(orvex::removeAttributes(string, {bold}, Range(5, 9)), platform::RangeError);
}

TEST(AttributedStringUtilitiesTests, EnumerateVisitsOnlyRunsThatCarryTheAttribute) {
    // color 1 | color 1 + tag | nothing | color 2 | color 2
    const AttributedString text = styled({{"aa", {{color, 1}}}, {"bb", {{color, 1}, {tag, "x"}}}, {"cc", {}},
                                          {"dd", {{color, 2}}}, {"ee", {{color, 2}, {bold, true}}}});
    const struct {
        const char *what;
        QString key;
        std::optional<Range> range;
        AttributedString::EnumerationOptions options;
        std::vector<Visit> expected;
    } cases[] = {
        {"equal values joined", color, std::nullopt, {}, {{1, Range(0, 4)}, {2, Range(6, 4)}}},
        {"reverse", color, std::nullopt, Option::reverse, {{2, Range(6, 4)}, {1, Range(0, 4)}}},
        {"stored runs", color, std::nullopt, Option::longestEffectiveRangeNotRequired,
         {{1, Range(0, 2)}, {1, Range(2, 2)}, {2, Range(6, 2)}, {2, Range(8, 2)}}},
        {"clipped to the range", color, Range(3, 4), {}, {{1, Range(3, 1)}, {2, Range(6, 1)}}},
        {"a key carried once", tag, std::nullopt, {}, {{"x", Range(2, 2)}}},
        {"a key nobody carries", italic, std::nullopt, {}, {}},
        {"an empty range", color, Range(1, 0), {}, {}},
    };
    for (const auto &c : cases) {
        std::vector<Visit> visits;
        orvex::enumerate(text, c.key, c.range, c.options, [&](const QVariant &value, Range range, bool &) {
            visits.push_back({value, range});
        });
        EXPECT_EQ(visits, c.expected) << c.what;
    }
    std::vector<Visit> visits;
    orvex::enumerate(text, color, std::nullopt, {}, [&](const QVariant &value, Range range, bool &stop) {
        visits.push_back({value, range});
        stop = true;
    });
    EXPECT_EQ(visits.size(), 1u);

    std::vector<Visit> all;
    orvex::enumerateAttribute(text, tag, {}, [&](const QVariant &value, Range range, bool &) { all.push_back({value, range}); });
    EXPECT_EQ(all, (std::vector<Visit>{{QVariant(), Range(0, 2)}, {"x", Range(2, 2)}, {QVariant(), Range(4, 6)}}));
}

TEST(AttributedStringUtilitiesTests, EnumerateLetsTheBlockReplaceItsRun) {
    // Tokens written out as text, as a converter does: each run of the tag
    // becomes "#" and its name, and the walk goes on after the new text.
    MutableAttributedString text(styled({{"see ", {}}, {"T1", {{tag, "one"}}}, {" and ", {}}, {"T2", {{tag, "two"}}}, {"!", {}}}));
    for (const auto options : {AttributedString::EnumerationOptions(), AttributedString::EnumerationOptions(Option::reverse)}) {
        MutableAttributedString string(text);
        std::vector<Visit> visits;
        orvex::enumerate(string, tag, std::nullopt, options, [&](const QVariant &value, Range range, bool &) {
            visits.push_back({value, range});
            string.replaceCharacters(range, AttributedString(QStringLiteral("#") + value.toString()));
        });
        EXPECT_EQ(string.string(), QStringLiteral("see #one and #two!"));
        EXPECT_EQ(visits.size(), 2u);
    }
}

TEST(AttributedStringUtilitiesTests, FirstMatchSkipsRunsWithIgnoredKeys) {
    const AttributedString text = styled({{"aa", {}}, {"bb", {{color, 1}, {tag, "x"}}}, {"cc", {{color, 1}}},
                                          {"dd", {{color, 1}, {bold, true}}}, {"ee", {{color, 2}}}});
    const struct {
        const char *what;
        QString attribute;
        std::optional<Range> in;
        QList<QString> ignoring;
        std::optional<Range> range;
        QVariant value;
    } cases[] = {
        {"first run, as far as the value stays", color, std::nullopt, {}, Range(2, 6), 1},
        {"ignoring a key skips its runs", color, std::nullopt, {tag}, Range(4, 4), 1},
        {"an ignored key ends the match", color, std::nullopt, {tag, bold}, Range(4, 2), 1},
        {"inside a range", color, Range(7, 3), {}, Range(7, 1), 1},
        {"a later value", color, Range(8, 2), {}, Range(8, 2), 2},
        {"nothing carries it", italic, std::nullopt, {}, std::nullopt, QVariant()},
        {"only where ignored", tag, std::nullopt, {tag}, std::nullopt, QVariant()},
        {"an empty range", color, Range(3, 0), {}, std::nullopt, QVariant()},
    };
    for (const auto &c : cases) {
        const std::optional<orvex::AttributeMatch> match = orvex::firstMatch(text, c.attribute, c.in, c.ignoring);
        ASSERT_EQ(match.has_value(), c.range.has_value()) << c.what;
        if (match) {
            EXPECT_EQ(match->range, *c.range) << c.what;
            EXPECT_TRUE(platform::valuesEqual(match->value, c.value)) << c.what;
        }
    }
}

TEST(AttributedStringUtilitiesTests, KeysOccurringAnywhereInARange) {
    const AttributedString text = sample();
    const struct { Range range; QSet<QString> expected; } cases[] = {
        {Range(0, 9), {color, tag}},
        {Range(0, 3), {color}},
        {Range(2, 2), {color, tag}},
        {Range(6, 3), {}},
        {Range(4, 0), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::attributedStringKeys(text, c.range), c.expected) << c.range.location << "," << c.range.length;
}

TEST(AttributedStringUtilitiesTests, AttributedRunsGiveEachRunsTextAndAttributes) {
    const QList<QVariantMap> runs = orvex::attributedRuns(sample());
    ASSERT_EQ(runs.size(), 3);
    const struct { QString string; Attributes attributes; } expected[] = {
        {"aaa", {{color, 1}}},
        {"bbb", {{color, 2}, {tag, "x"}}},
        {"ccc", {}},
    };
    for (qsizetype i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].value(QStringLiteral("string")).toString(), expected[i].string);
        EXPECT_TRUE(platform::dictionariesEqual(runs[i].value(QStringLiteral("attributes")).toMap(), expected[i].attributes));
    }
    EXPECT_TRUE(orvex::attributedRuns(AttributedString()).isEmpty());
}

TEST(AttributedStringUtilitiesTests, TheRunDirectlyPrecedingARange) {
    // "ab" table 1 | "cd" table 1 + bold | "\n" | "ef" table 2
    const QString table = QStringLiteral("table");
    const AttributedString text = styled({{"ab", {{table, 1}}}, {"cd", {{table, 1}, {bold, true}}}, {"\n", {}},
                                          {"ef", {{table, 2}}}});
    const struct {
        Range range;
        QString key;
        std::optional<Range> run;
        QVariant value;
    } cases[] = {
        {Range(4, 0), table, Range(0, 4), 1},         // the whole stretch of equal values
        {Range(4, 1), table, Range(0, 4), 1},
        {Range(2, 0), table, std::nullopt, 1},        // the run goes on past the location
        {Range(7, 0), table, Range(5, 2), 2},         // at the end of the text
        {Range(5, 0), table, std::nullopt, QVariant()},
        {Range(0, 2), table, std::nullopt, QVariant()},
        {Range(4, 0), bold, Range(2, 2), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::rangeOfAttribute(text, c.key, c.range), c.run) << c.range.location << " " << c.key.toStdString();
        EXPECT_TRUE(platform::valuesEqual(orvex::attribute(text, c.key, c.range), c.value)) << c.range.location;
    }
    EXPECT_THROW((void)orvex::rangeOfAttribute(text, table, Range(8, 0)), platform::RangeError);
}

TEST(AttributedStringUtilitiesTests, AnAttributeIsAbsentWhereNoCharacterCarriesIt) {
    const AttributedString text = sample();
    const struct { QString key; qsizetype at; bool absent; } cases[] = {
        {tag, 3, false}, {tag, 2, true}, {tag, 6, true}, {color, 0, false},
        {color, 9, true},   // the end of the text holds no character
        {color, -1, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::attributeIsAbsent(text, c.key, c.at), c.absent) << c.key.toStdString() << " at " << c.at;
}

TEST(AttributedStringUtilitiesTests, FirstLocationMeetingACriterion) {
    // The placeholder sits on 2..3 and 6; the criterion is its absence.
    const QString placeholder = QStringLiteral("placeholder");
    const AttributedString text = styled({{"ab", {}}, {"cd", {{placeholder, true}}}, {"ef", {}}, {"g", {{placeholder, true}}}});
    const auto free = [&](qsizetype location) { return orvex::attributeIsAbsent(text, placeholder, location); };
    const struct { qsizetype near; SearchDirection direction; qsizetype expected; } cases[] = {
        {2, SearchDirection::forward, 4},
        {0, SearchDirection::forward, 0},
        {6, SearchDirection::forward, 7},    // none: the length
        {9, SearchDirection::forward, 9},    // already beyond
        {-3, SearchDirection::forward, 0},
        {3, SearchDirection::backward, 1},
        {6, SearchDirection::backward, 5},
        {-1, SearchDirection::backward, -1},
        {12, SearchDirection::backward, 5},  // from beyond: the last character first
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::firstLocation(text, c.near, c.direction, free), c.expected) << c.near;
    const AttributedString covered = styled({{"xy", {{placeholder, true}}}});
    const auto freeThere = [&](qsizetype location) { return orvex::attributeIsAbsent(covered, placeholder, location); };
    EXPECT_EQ(orvex::firstLocation(covered, 1, SearchDirection::backward, freeThere), -1);
    EXPECT_EQ(orvex::firstLocation(covered, 0, SearchDirection::forward, freeThere), 2);
}

TEST(AttributedStringUtilitiesTests, StringAttributeValuesAtALocation) {
    const AttributedString text = styled({{"ab", {{highlight, "yellow"}, {bold, true}, {color, 3}}}, {"c", {{highlight, 7}}}});
    const QList<QString> allowed{color, highlight};
    const QList<StringAttribute> attributes = orvex::stringAttributes(text, allowed, 1);
    EXPECT_EQ(attributes, (QList<StringAttribute>{StringAttribute(color, 3), StringAttribute(highlight, "yellow")}));
    const QList<Highlight> highlights = orvex::stringAttributeRepresentables<Highlight>(text, allowed, 0);
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights.front().name, QStringLiteral("yellow"));
    EXPECT_TRUE(orvex::stringAttributeRepresentables<Highlight>(text, allowed, 2).isEmpty());   // not a text
    EXPECT_TRUE(orvex::stringAttributes(text, allowed, 3).isEmpty());                           // the end
    EXPECT_TRUE(orvex::stringAttributes(text, {bold}, -1).isEmpty());
}

TEST(AttributedStringUtilitiesTests, EncloseRangesPutsBookendsAroundEveryRun) {
    const struct {
        const char *what;
        AttributedString text;
        QString key, left;
        std::optional<QString> right;
        QString expected;
    } cases[] = {
        {"markup around each run", styled({{"a ", {}}, {"b", {{bold, true}}}, {" c ", {}}, {"d", {{bold, true}}}}), bold,
         "<b>", QStringLiteral("</b>"), "a <b>b</b> c <b>d</b>"},
        {"the left bookend on both sides", styled({{"x", {{bold, true}}}, {"y", {}}}), bold, "**", std::nullopt, "**x**y"},
        {"an empty right bookend", styled({{"see ", {}}, {"home", {{tag, "home"}}}}), tag, "#", QString(), "see #home"},
        {"neighbouring runs of different values", styled({{"one", {{tag, "1"}}}, {"two", {{tag, "2"}}}}), tag, "#",
         QString(), "#one#two"},
        {"no run", styled({{"plain", {}}}), bold, "<b>", QStringLiteral("</b>"), "plain"},
    };
    for (const auto &c : cases) {
        MutableAttributedString string(c.text);
        orvex::encloseRanges(string, c.key, c.left, c.right);
        EXPECT_EQ(string.string(), c.expected) << c.what;
    }
}

TEST(AttributedStringUtilitiesTests, EnclosuresOfSharedAttributesNest) {
    // Bold inside italic: the bold bookends keep the italic attribute, so
    // the italic enclosure that follows goes around them.
    MutableAttributedString string(styled({{"a", {{italic, true}}}, {"b", {{italic, true}, {bold, true}}}, {"c", {}}}));
    orvex::encloseRanges(string, bold, QStringLiteral("<b>"), QStringLiteral("</b>"));
    orvex::encloseRanges(string, italic, QStringLiteral("<i>"), QStringLiteral("</i>"));
    EXPECT_EQ(string.string(), QStringLiteral("<i>a<b>b</b></i>c"));
    // The bookends never carry the enclosed attribute.
    EXPECT_TRUE(orvex::attributeIsAbsent(string, bold, string.string().indexOf(QStringLiteral("</b>"))));
}
