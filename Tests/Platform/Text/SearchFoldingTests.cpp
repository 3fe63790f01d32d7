#include <gtest/gtest.h>
#include "Platform/Text/SearchFolding.h"

using platform::SearchFolding;
using platform::SearchFoldingOptions;
using platform::foldedForSearch;

namespace {

const SearchFoldingOptions both = SearchFolding::caseInsensitive | SearchFolding::diacriticInsensitive;

} // namespace

TEST(SearchFoldingTests, CaseAndDiacriticsFoldByOneRule) {
    const struct {
        const char *name;
        QString text;
        SearchFoldingOptions options;
        QString expected;
    } cases[] = {
        {"ascii lower-cases", "Hello World", both, "hello world"},
        {"composed accent", QString::fromUtf8("Café"), both, "cafe"},
        {"decomposed accent", QString::fromUtf8("Cafe\u0301"), both, "cafe"},
        {"ring and umlaut", QString::fromUtf8("Ångström Über"), both, "angstrom uber"},
        {"full case folding expands", QString::fromUtf8("STRASSE Straße"), both, "strasse strasse"},
        {"final and medial sigma", QString::fromUtf8("ΟΔΟΣ οδος"), both, QString::fromUtf8("οδοσ οδοσ")},
        {"dotted capital I", QString::fromUtf8("İstanbul"), both, "istanbul"},
        {"full width", QString::fromUtf8("ＡＢＣ１"), both, "abc1"},
        {"ligature", QString::fromUtf8("ﬁle"), both, "file"},
        {"enclosing mark", QString::fromUtf8("1\u20E3"), both, "1"},
        {"a mark alone folds to nothing", QString::fromUtf8("\u0301"), both, ""},
        {"spacing modifiers stay", QString::fromUtf8("👍🏽"), both, QString::fromUtf8("👍🏽")},
        {"letters outside the BMP", QString::fromUtf8("𐐀"), both, QString::fromUtf8("𐐨")},
        {"empty", "", both, ""},
        {"case only keeps accents", QString::fromUtf8("CAFÉ"), SearchFolding::caseInsensitive, QString::fromUtf8("café")},
        {"diacritics only keeps case", QString::fromUtf8("CAFÉ"), SearchFolding::diacriticInsensitive, "CAFE"},
        {"ascii with diacritics only is unchanged", "CaFe", SearchFolding::diacriticInsensitive, "CaFe"},
        {"no options leave the text alone", QString::fromUtf8("Café"), SearchFoldingOptions(), QString::fromUtf8("Café")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldedForSearch(c.text, c.options), c.expected) << c.name;
}

TEST(SearchFoldingTests, FoldingTwiceChangesNothing) {
    for (const QString &text : {QString::fromUtf8("Straße Ǆ ﬃ ΐ"), QString::fromUtf8("ＡＢＣ e\u0301 ὒ")})
        EXPECT_EQ(foldedForSearch(foldedForSearch(text)), foldedForSearch(text)) << text.toStdString();
}
