#include "Platform/Values/AttributedString.h"

#include <gtest/gtest.h>
#include <random>
#include "Platform/Core/RangeError.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueTestSupport.h"

using namespace platform;

namespace {

const QString boldAttributes = QStringLiteral("bold");
const QString color = QStringLiteral("color");
const QString token = QStringLiteral("token");

Attributes attrs(std::initializer_list<std::pair<QString, QVariant>> entries) {
    Attributes result;
    for (const auto &[key, value] : entries)
        result.insert(key, value);
    return result;
}

/// "aaa" {color 1}, "bbb" {color 2}, "ccc" {}.
MutableAttributedString threeRuns() {
    return MutableAttributedString(AttributedString::withRuns(QStringLiteral("aaabbbccc"), {
        {3, attrs({{color, 1}})},
        {3, attrs({{color, 2}})},
        {3, {}},
    }));
}

std::vector<Range> runRanges(const AttributedString &string) {
    std::vector<Range> ranges;
    for (const AttributeRun &run : string.runs())
        ranges.push_back(run.range);
    return ranges;
}

} // namespace

TEST(AttributedStringTests, NeighbouringRunsWithEqualAttributesJoin) {
    const QVariant sharedToken = testsupport::token(QStringLiteral("shared"));
    const struct {
        const char *name;
        QVariant first;
        QVariant second;
        int runs;
    } cases[] = {
        {"equal texts", QStringLiteral("x"), QStringLiteral("x"), 1},
        {"integer and equal double", 1, 1.0, 1},
        {"NaN and NaN", std::nan(""), std::nan(""), 1},
        {"same identity object", sharedToken, sharedToken, 1},
        {"two identity objects", testsupport::token(QStringLiteral("a")), testsupport::token(QStringLiteral("a")), 2},
        {"Boolean and 1", true, 1, 2},
        {"text and number", QStringLiteral("1"), 1, 2},
        {"equal nested maps", QVariantMap{{QStringLiteral("k"), QVariantList{1, 2}}},
         QVariantMap{{QStringLiteral("k"), QVariantList{1.0, 2.0}}}, 1},
    };
    for (const auto &c : cases) {
        MutableAttributedString string(QStringLiteral("abcd"));
        string.setAttributes(attrs({{token, c.first}}), Range(0, 2));
        string.setAttributes(attrs({{token, c.second}}), Range(2, 2));
        EXPECT_EQ(string.runCount(), c.runs) << c.name;
        Range effective;
        (void)string.attributes(1, &effective);
        EXPECT_EQ(effective, c.runs == 1 ? Range(0, 4) : Range(0, 2)) << c.name;
    }
}

TEST(AttributedStringTests, RunsJoinAgainWhenADifferenceIsRemoved) {
    MutableAttributedString string = threeRuns();
    string.addAttribute(color, 1, Range(3, 3));
    EXPECT_EQ(runRanges(string), (std::vector<Range>{{0, 6}, {6, 3}}));
    string.removeAttribute(color, Range(0, 9));
    EXPECT_EQ(runRanges(string), (std::vector<Range>{{0, 9}}));
    EXPECT_TRUE(string.attributes(4).isEmpty());
}

TEST(AttributedStringTests, InsertedPlainTextTakesNeighbouringAttributes) {
    const struct {
        const char *name;
        Range range;
        const char *insertion;
        const char *expectedText;
        QVariant expectedColor;   // of the inserted characters
    } cases[] = {
        {"at location 0: the character after", {0, 0}, "X", "Xaaabbbccc", 1},
        {"in the middle: the character before", {3, 0}, "X", "aaaXbbbccc", 1},
        {"inside a run", {4, 0}, "X", "aaabXbbccc", 2},
        {"at the end: the character before", {9, 0}, "X", "aaabbbcccX", QVariant()},
        {"after the second run", {6, 0}, "X", "aaabbbXccc", 2},
        {"replacing: the first replaced character", {2, 3}, "X", "aaXbccc", 1},
        {"replacing from a run start", {3, 4}, "XY", "aaaXYcc", 2},
        {"replacing everything", {0, 9}, "X", "X", 1},
    };
    for (const auto &c : cases) {
        MutableAttributedString string = threeRuns();
        string.replaceCharacters(c.range, QString::fromUtf8(c.insertion));
        EXPECT_EQ(string.string(), QString::fromUtf8(c.expectedText)) << c.name;
        const QVariant color = string.attribute(QStringLiteral("color"), c.range.location);
        EXPECT_TRUE(valuesEqual(color, c.expectedColor)) << c.name << ": " << valueDescription(color).toStdString();
    }
}

TEST(AttributedStringTests, TextInsertedIntoAnEmptyStringHasNoAttributes) {
    MutableAttributedString string;
    string.replaceCharacters(Range(0, 0), QStringLiteral("abc"));
    EXPECT_EQ(string.string(), QStringLiteral("abc"));
    EXPECT_TRUE(string.attributes(0).isEmpty());
    EXPECT_EQ(string.runCount(), 1);

    MutableAttributedString emptied(QStringLiteral("x"), attrs({{boldAttributes, true}}));
    emptied.deleteCharacters(Range(0, 1));
    emptied.replaceCharacters(Range(0, 0), QStringLiteral("y"));
    EXPECT_TRUE(emptied.attributes(0).isEmpty());
}

TEST(AttributedStringTests, InsertedAttributedTextKeepsItsOwnAttributes) {
    MutableAttributedString string = threeRuns();
    const AttributedString insertion(QStringLiteral("XY"), attrs({{color, 2}}));
    string.insert(insertion, 2);
    EXPECT_EQ(string.string(), QStringLiteral("aaXYabbbccc"));
    EXPECT_EQ(runRanges(string), (std::vector<Range>{{0, 2}, {2, 2}, {4, 1}, {5, 3}, {8, 3}}));
    // Inserted next to an equal run, it joins it.
    string.insert(AttributedString(QStringLiteral("Z"), attrs({{color, 2}})), 8);
    EXPECT_EQ(runRanges(string), (std::vector<Range>{{0, 2}, {2, 2}, {4, 1}, {5, 4}, {9, 3}}));
    string.append(AttributedString(QStringLiteral("!")));
    EXPECT_EQ(string.string(), QStringLiteral("aaXYabbbZccc!"));
    EXPECT_EQ(string.runCount(), 5);
}

TEST(AttributedStringTests, AStringCanBeInsertedIntoItself) {
    MutableAttributedString string = threeRuns();
    string.insert(string, 3);
    EXPECT_EQ(string.string(), QStringLiteral("aaaaaabbbcccbbbccc"));
    EXPECT_EQ(runRanges(string), (std::vector<Range>{{0, 6}, {6, 3}, {9, 3}, {12, 3}, {15, 3}}));
}

TEST(AttributedStringTests, DeletingJoinsTheRunsOnBothSides) {
    MutableAttributedString string = threeRuns();
    string.setAttributes(attrs({{color, 1}}), Range(6, 3));
    EXPECT_EQ(string.runCount(), 3);
    string.deleteCharacters(Range(3, 3));
    EXPECT_EQ(string.string(), QStringLiteral("aaaccc"));
    EXPECT_EQ(runRanges(string), (std::vector<Range>{{0, 6}}));
}

TEST(AttributedStringTests, LongestEffectiveRangesSpanRunsWithEqualValues) {
    MutableAttributedString string = threeRuns();
    string.addAttribute(boldAttributes, true, Range(0, 9));
    string.addAttribute(boldAttributes, false, Range(8, 1));
    Range range;
    EXPECT_TRUE(valuesEqual(string.attribute(boldAttributes, 4, &range), true));
    EXPECT_EQ(range, Range(3, 3));   // the run
    EXPECT_TRUE(valuesEqual(string.attribute(boldAttributes, 4, &range, Range(0, 9)), true));
    EXPECT_EQ(range, Range(0, 8));   // across runs
    (void)string.attribute(boldAttributes, 4, &range, Range(2, 5));
    EXPECT_EQ(range, Range(2, 5));   // clipped
    (void)string.attributes(4, &range, Range(4, 5));
    EXPECT_EQ(range, Range(4, 2));
    EXPECT_FALSE(string.attribute(QStringLiteral("missing"), 4, &range, Range(0, 9)).isValid());
    EXPECT_EQ(range, Range(0, 9));
}

TEST(AttributedStringTests, EnumerationVisitsRunsForwardAndBackward) {
    const MutableAttributedString string = threeRuns();
    const struct {
        const char *name;
        Range range;
        AttributedString::EnumerationOptions options;
        std::vector<Range> expected;
    } cases[] = {
        {"forward", {0, 9}, {}, {{0, 3}, {3, 3}, {6, 3}}},
        {"reverse", {0, 9}, AttributedStringEnumerationOption::reverse, {{6, 3}, {3, 3}, {0, 3}}},
        {"clipped forward", {2, 5}, {}, {{2, 1}, {3, 3}, {6, 1}}},
        {"clipped reverse", {2, 5}, AttributedStringEnumerationOption::reverse, {{6, 1}, {3, 3}, {2, 1}}},
        {"empty range", {4, 0}, {}, {}},
    };
    for (const auto &c : cases) {
        std::vector<Range> visited;
        string.enumerateAttributes(c.range, c.options, [&](const Attributes &, Range range, bool &) { visited.push_back(range); });
        EXPECT_EQ(visited, c.expected) << c.name;
    }
}

TEST(AttributedStringTests, EnumerationStopsWhenAsked) {
    const MutableAttributedString string = threeRuns();
    for (const auto options : {AttributedString::EnumerationOptions{}, AttributedString::EnumerationOptions{AttributedStringEnumerationOption::reverse}}) {
        int calls = 0;
        string.enumerateAttributes(string.wholeRange(), options, [&](const Attributes &, Range, bool &stop) {
            ++calls;
            stop = calls == 2;
        });
        EXPECT_EQ(calls, 2);
        calls = 0;
        string.enumerateAttribute(color, string.wholeRange(), options, [&](const QVariant &, Range, bool &stop) {
            ++calls;
            stop = true;
        });
        EXPECT_EQ(calls, 1);
    }
}

TEST(AttributedStringTests, AttributeEnumerationJoinsEqualValuesUnlessNotRequired) {
    MutableAttributedString string = threeRuns();
    string.addAttribute(boldAttributes, true, Range(0, 6));   // bold over the first two runs, which differ in colour
    const struct {
        const char *name;
        AttributedString::EnumerationOptions options;
        std::vector<std::pair<Range, QVariant>> expected;
    } cases[] = {
        {"longest", {}, {{{0, 6}, true}, {{6, 3}, QVariant()}}},
        {"per run", AttributedStringEnumerationOption::longestEffectiveRangeNotRequired,
         {{{0, 3}, true}, {{3, 3}, true}, {{6, 3}, QVariant()}}},
        {"longest reverse", AttributedStringEnumerationOption::reverse, {{{6, 3}, QVariant()}, {{0, 6}, true}}},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<Range, QVariant>> visited;
        string.enumerateAttribute(boldAttributes, string.wholeRange(), c.options,
                                  [&](const QVariant &value, Range range, bool &) { visited.emplace_back(range, value); });
        ASSERT_EQ(visited.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < visited.size(); ++i) {
            EXPECT_EQ(visited[i].first, c.expected[i].first) << c.name << " #" << i;
            EXPECT_TRUE(valuesEqual(visited[i].second, c.expected[i].second)) << c.name << " #" << i;
        }
    }
}

TEST(AttributedStringTests, TheBlockMayReplaceTheRunItVisits) {
    // Each run's text is replaced by a text of another length; every original
    // run is visited exactly once and the walk ends at the new end.
    const struct {
        const char *name;
        AttributedString::EnumerationOptions options;
        QString (*replacement)(const QString &);
        const char *expected;
    } cases[] = {
        {"longer, forward", {}, [](const QString &s) { return s + s; }, "aaaaaabbbbbbcccccc"},
        {"shorter, forward", {}, [](const QString &s) { return s.left(1); }, "abc"},
        {"removed, forward", {}, [](const QString &) { return QString(); }, ""},
        {"longer, reverse", AttributedStringEnumerationOption::reverse, [](const QString &s) { return s + s; }, "aaaaaabbbbbbcccccc"},
        {"removed, reverse", AttributedStringEnumerationOption::reverse, [](const QString &) { return QString(); }, ""},
    };
    for (const auto &c : cases) {
        MutableAttributedString string = threeRuns();
        std::vector<QString> visitedTexts;
        string.enumerateAttributes(string.wholeRange(), c.options, [&](const Attributes &, Range range, bool &) {
            const QString text = string.string().mid(range.location, range.length);
            visitedTexts.push_back(text);
            string.replaceCharacters(range, c.replacement(text));
        });
        EXPECT_EQ(string.string(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(visitedTexts.size(), 3u) << c.name;
    }
}

TEST(AttributedStringTests, TheBlockMayReplaceTokensWhileWalkingOneAttribute) {
    // The typical use: turn each run that carries a token into a marker text.
    MutableAttributedString string(QStringLiteral("see @ann and @bob now"));
    string.addAttribute(token, QStringLiteral("ann"), Range(4, 4));
    string.addAttribute(token, QStringLiteral("bob"), Range(13, 4));
    std::vector<Range> ranges;
    string.enumerateAttribute(token, string.wholeRange(), {}, [&](const QVariant &value, Range range, bool &) {
        ranges.push_back(range);
        if (value.isValid()) {
            string.replaceCharacters(range, QStringLiteral("[%1]").arg(value.toString().toUpper()));
            string.removeAttribute(token, Range(range.location, 5));
        }
    });
    EXPECT_EQ(string.string(), QStringLiteral("see [ANN] and [BOB] now"));
    EXPECT_EQ(ranges, (std::vector<Range>{{0, 4}, {4, 4}, {9, 5}, {14, 4}, {19, 4}}));
    EXPECT_EQ(string.runCount(), 1);
}

TEST(AttributedStringTests, TheBlockMayChangeAttributesOfItsRun) {
    MutableAttributedString string = threeRuns();
    int calls = 0;
    string.enumerateAttributes(string.wholeRange(), {}, [&](const Attributes &, Range range, bool &) {
        ++calls;
        string.setAttributes(attrs({{color, 9}}), range);   // joins with the run before
    });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(runRanges(string), (std::vector<Range>{{0, 9}}));
}

TEST(AttributedStringTests, SubstringsKeepTheirAttributes) {
    const MutableAttributedString string = threeRuns();
    const AttributedString substring = string.attributedSubstring(Range(2, 5));
    EXPECT_EQ(substring.string(), QStringLiteral("abbbc"));
    EXPECT_EQ(runRanges(substring), (std::vector<Range>{{0, 1}, {1, 3}, {4, 1}}));
    EXPECT_TRUE(valuesEqual(substring.attribute(color, 0), 1));
    EXPECT_TRUE(valuesEqual(substring.attribute(color, 1), 2));
    EXPECT_TRUE(substring.attributedSubstring(Range(0, 0)).isEmpty());
    EXPECT_EQ(string.attributedSubstring(string.wholeRange()), string);
}

TEST(AttributedStringTests, EqualityComparesCharactersAndAttributes) {
    const AttributedString a = threeRuns();
    MutableAttributedString b = threeRuns();
    EXPECT_EQ(a, b);
    b.addAttribute(color, 1.0, Range(0, 1));   // an equal value changes nothing
    EXPECT_EQ(a, b);
    b.addAttribute(color, 3, Range(0, 1));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(AttributedString(QStringLiteral("x")) == AttributedString(QStringLiteral("y")));
    EXPECT_EQ(AttributedString(), AttributedString(QString()));
    EXPECT_EQ(qHash(a), qHash(AttributedString(threeRuns())));
}

TEST(AttributedStringTests, AMutableStringHandedOverIsCopied) {
    MutableAttributedString mutableString(QStringLiteral("draft"), attrs({{boldAttributes, true}}));
    const AttributedString kept = mutableString;
    const QVariant keptValue = QVariant::fromValue(AttributedString(mutableString));
    mutableString.append(AttributedString(QStringLiteral("!")));
    mutableString.addAttribute(color, 1, Range(0, 2));
    EXPECT_EQ(kept.string(), QStringLiteral("draft"));
    EXPECT_EQ(kept.runCount(), 1);
    EXPECT_EQ(attributedStringValue(keptValue)->string(), QStringLiteral("draft"));
    EXPECT_EQ(mutableString.string(), QStringLiteral("draft!"));
}

TEST(AttributedStringTests, AMovedFromStringIsEmpty) {
    AttributedString source(QStringLiteral("abc"), attrs({{boldAttributes, true}}));
    const AttributedString target = std::move(source);
    EXPECT_EQ(target.string(), QStringLiteral("abc"));
    EXPECT_EQ(source.length(), 0);   // NOLINT(bugprone-use-after-move): the state is specified
    EXPECT_EQ(source.runCount(), 0);
}

TEST(AttributedStringTests, AbsentValuesAreNeverStored) {
    MutableAttributedString string(QStringLiteral("ab"), attrs({{boldAttributes, QVariant()}, {color, 1}}));
    EXPECT_EQ(string.attributes(0), attrs({{color, 1}}));
    string.addAttribute(color, QVariant(), Range(0, 1));   // removes
    EXPECT_TRUE(string.attributes(0).isEmpty());
    EXPECT_EQ(string.runCount(), 2);
}

TEST(AttributedStringTests, OutOfBoundsRangesThrow) {
    MutableAttributedString string = threeRuns();
    const std::function<void()> calls[] = {
        [&] { (void)string.attributes(9); },
        [&] { (void)string.attributes(-1); },
        [&] { (void)string.attribute(color, 4, nullptr, Range(5, 2)); },   // range without the location
        [&] { (void)string.attributedSubstring(Range(8, 2)); },
        [&] { (void)string.attributedSubstring(Range::notFoundRange()); },
        [&] { string.enumerateAttributes(Range(0, 10), {}, [](const Attributes &, Range, bool &) {}); },
        [&] { string.setAttributes({}, Range(10, 0)); },
        [&] { string.addAttribute(color, 1, Range(-1, 2)); },
        [&] { string.replaceCharacters(Range(9, 1), QStringLiteral("x")); },
        [&] { string.deleteCharacters(Range(0, std::numeric_limits<qsizetype>::max())); },
        [&] { string.insert(AttributedString(QStringLiteral("x")), 10); },
        [&] { (void)AttributedString::withRuns(QStringLiteral("abc"), {{2, {}}}); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_THROW(calls[i](), RangeError) << "call #" << i;
        EXPECT_EQ(string, threeRuns()) << "call #" << i << " changed the string";
    }
    try {
        (void)string.attributes(12);
    } catch (const RangeError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("AttributedString::attributes(at:): index 12 out of bounds; length 9"));
    }
}

TEST(AttributedStringTests, DescriptionShowsEachRunWithItsAttributes) {
    MutableAttributedString string(QStringLiteral("ab"));
    string.addAttribute(color, 1, Range(1, 1));
    EXPECT_EQ(string.description(), QStringLiteral("a{\n}b{\n    color = 1;\n}"));
}

TEST(AttributedStringTests, AttributeDictionariesAreShared) {
    const Attributes attributes = attrs({{color, 1}, {boldAttributes, true}});
    MutableAttributedString string(QStringLiteral("abc"), attributes);
    string.addAttributes(attributes, Range(0, 3));
    EXPECT_TRUE(string.attributes(1).isSharedWith(attributes));
    const AttributedString copy = string;
    EXPECT_TRUE(copy.attributes(0).isSharedWith(attributes));
}

TEST(AttributedStringTests, RandomEditsAgreeWithACharacterByCharacterModel) {
    // The model keeps one dictionary per character; the string must always
    // show the same characters and attributes, in maximal runs.
    std::mt19937 random(20240301);
    const QVariant tokens[] = {testsupport::token(QStringLiteral("t1")), testsupport::token(QStringLiteral("t2"))};
    const auto someValue = [&]() -> QVariant {
        switch (random() % 5) {
        case 0: return int(random() % 3);
        case 1: return double(random() % 3);
        case 2: return tokens[random() % 2];
        case 3: return QStringLiteral("v%1").arg(random() % 2);
        default: return QVariant();
        }
    };
    const QString keys[] = {boldAttributes, color, token};
    for (int round = 0; round < 100; ++round) {
        MutableAttributedString string;
        QString modelText;
        std::vector<Attributes> model;
        for (int step = 0; step < 200; ++step) {
            const qsizetype length = modelText.size();
            const qsizetype location = qsizetype(random() % (length + 1));
            const qsizetype rangeLength = qsizetype(random() % (length - location + 1));
            const Range range(location, std::min<qsizetype>(rangeLength, 6));
            switch (random() % 7) {
            case 0: {
                const QString key = keys[random() % 3];
                const QVariant value = someValue();
                string.addAttribute(key, value, range);
                for (qsizetype i = range.location; i < range.end(); ++i) {
                    if (value.isValid())
                        model[size_t(i)].insert(key, value);
                    else
                        model[size_t(i)].remove(key);
                }
                break;
            }
            case 1: {
                const QString key = keys[random() % 3];
                string.removeAttribute(key, range);
                for (qsizetype i = range.location; i < range.end(); ++i)
                    model[size_t(i)].remove(key);
                break;
            }
            case 2: {
                Attributes attributes;
                if (random() % 2)
                    attributes.insert(keys[random() % 3], someValue());
                string.setAttributes(attributes, range);
                Attributes stored;
                for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                    if (it.value().isValid())
                        stored.insert(it.key(), it.value());
                }
                for (qsizetype i = range.location; i < range.end(); ++i)
                    model[size_t(i)] = stored;
                break;
            }
            case 3: {
                const QString insertion = QString(qsizetype(random() % 4), QLatin1Char(char('a' + random() % 26)));
                Attributes inherited;
                if (!insertion.isEmpty()) {
                    if (range.length > 0)
                        inherited = model[size_t(range.location)];
                    else if (range.location > 0)
                        inherited = model[size_t(range.location - 1)];
                    else if (!model.empty())
                        inherited = model[0];
                }
                string.replaceCharacters(range, insertion);
                modelText.replace(range.location, range.length, insertion);
                model.erase(model.begin() + range.location, model.begin() + range.end());
                model.insert(model.begin() + range.location, size_t(insertion.size()), inherited);
                break;
            }
            case 4: {
                Attributes attributes;
                attributes.insert(keys[random() % 3], someValue());
                const AttributedString insertion = AttributedString::withRuns(QStringLiteral("xyz"), {{1, {}}, {2, attributes}});
                string.replaceCharacters(range, insertion);
                Attributes stored = attributes;
                if (!stored.first().isValid())
                    stored.clear();
                modelText.replace(range.location, range.length, QStringLiteral("xyz"));
                model.erase(model.begin() + range.location, model.begin() + range.end());
                model.insert(model.begin() + range.location, {Attributes(), stored, stored});
                break;
            }
            case 5: {
                Attributes attributes;
                for (int k = 0; k < 2; ++k)
                    attributes.insert(keys[random() % 3], someValue());
                string.addAttributes(attributes, range);
                for (qsizetype i = range.location; i < range.end(); ++i) {
                    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                        if (it.value().isValid())
                            model[size_t(i)].insert(it.key(), it.value());
                    }
                }
                break;
            }
            default:
                string.deleteCharacters(range);
                modelText.remove(range.location, range.length);
                model.erase(model.begin() + range.location, model.begin() + range.end());
                break;
            }
            ASSERT_EQ(string.string(), modelText) << "round " << round << " step " << step;
            const std::vector<AttributeRun> runs = string.runs();
            qsizetype position = 0;
            for (size_t r = 0; r < runs.size(); ++r) {
                ASSERT_EQ(runs[r].range.location, position);
                ASSERT_GT(runs[r].range.length, 0);
                if (r > 0) {
                    ASSERT_FALSE(dictionariesEqual(runs[r - 1].attributes, runs[r].attributes)) << "runs not joined, step " << step;
                }
                for (qsizetype i = runs[r].range.location; i < runs[r].range.end(); ++i)
                    ASSERT_TRUE(dictionariesEqual(runs[r].attributes, model[size_t(i)])) << "round " << round << " step " << step << " at " << i;
                position = runs[r].range.end();
            }
            ASSERT_EQ(position, modelText.size());
        }
    }
}

// Where two texts differ, from the start and from the end, with characters and
// attributes compared: what an undo keeps of an edit.
TEST(AttributedStringCommonEnds, CharactersAndAttributesAreComparedFromBothEnds) {
    const QString key = QStringLiteral("bold");
    MutableAttributedString base{AttributedString(QStringLiteral("one two three"))};
    base.addAttribute(key, true, Range(8, 5)); // "three"
    const AttributedString original(base);
    const auto edited = [&](const std::function<void(MutableAttributedString &)> &edit) {
        MutableAttributedString copy(original);
        edit(copy);
        return AttributedString(copy);
    };
    const struct {
        const char *name;
        AttributedString other;
        qsizetype prefix, suffix;
    } cases[] = {
        {"the same text", original, 13, 0},
        {"a word made bold", edited([&](auto &text) { text.addAttribute(key, true, Range(4, 3)); }), 4, 6},
        {"bold taken off the last word", edited([&](auto &text) { text.removeAttribute(key, Range(8, 5)); }), 8, 0},
        {"a letter typed", edited([&](auto &text) { text.replaceCharacters(Range(3, 0), QStringLiteral("x")); }), 3, 10},
        {"a word deleted", edited([&](auto &text) { text.deleteCharacters(Range(0, 4)); }), 0, 9},
        {"a bold letter typed in the bold word",
         edited([&](auto &text) { text.replaceCharacters(Range(10, 0), QStringLiteral("r")); }), 11, 2},
        {"everything new", AttributedString(QStringLiteral("xyz")), 0, 0},
    };
    for (const auto &c : cases) {
        const AttributedString::CommonEnds ends = AttributedString::commonEnds(original, c.other);
        EXPECT_EQ(ends.prefix, c.prefix) << c.name;
        EXPECT_EQ(ends.suffix, c.suffix) << c.name;
        EXPECT_LE(ends.prefix + ends.suffix, std::min(original.length(), c.other.length())) << c.name;
    }
}
