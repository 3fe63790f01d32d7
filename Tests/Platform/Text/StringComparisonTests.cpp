#include "Platform/Text/StringComparison.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include "Platform/Core/Locale.h"
#include "Support/TestSupport.h"

using platform::ComparisonResult;

namespace {

struct EnglishLocale {
    EnglishLocale() { platform::Locale::setCurrent(platform::Locale("en_US")); }
    ~EnglishLocale() { platform::Locale::setCurrent(std::nullopt); }
};

} // namespace

TEST(StringComparisonTests, LocalizedStandardCompareReadsNumbersAndIgnoresCase) {
    EnglishLocale locale;
    const struct {
        const char *a;
        const char *b;
        ComparisonResult expected;
    } cases[] = {
        {"Tag 2", "Tag 10", ComparisonResult::orderedAscending},
        {"Tag 10", "Tag 2", ComparisonResult::orderedDescending},
        {"ann", "Bob", ComparisonResult::orderedAscending},
        {"apple", "Apple", ComparisonResult::orderedAscending},   // ties broken, never "same"
        {"Apple", "apple", ComparisonResult::orderedDescending},
        {"same", "same", ComparisonResult::orderedSame},
        {"", "a", ComparisonResult::orderedAscending},
        {"élan", "elan", ComparisonResult::orderedDescending},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::localizedStandardCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " / " << c.b;
}

TEST(StringComparisonTests, LocalizedStandardCompareIsAStrictOrderForSorting) {
    EnglishLocale locale;
    QStringList names = {"file 10", "File 2", "file 2", "file 1", "File 1", "file 01", "zeta", "Alpha"};
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return platform::localizedStandardCompare(a, b) == ComparisonResult::orderedAscending;
    });
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_NE(platform::localizedStandardCompare(names[i - 1], names[i]), ComparisonResult::orderedDescending);
    EXPECT_EQ(names.first(), "Alpha");
    EXPECT_EQ(names.last(), "zeta");
    EXPECT_LT(names.indexOf("file 2"), names.indexOf("file 10"));
}

TEST(StringComparisonTests, LocalizedCaseInsensitiveCompareIgnoresCaseAndReadsDigitsAsText) {
    EnglishLocale locale;
    const struct {
        const char *a;
        const char *b;
        ComparisonResult expected;
    } cases[] = {
        {"banana", "Same", ComparisonResult::orderedAscending},
        {"Same", "banana", ComparisonResult::orderedDescending},
        {"apple", "APPLE", ComparisonResult::orderedSame},
        {"Tag 10", "Tag 2", ComparisonResult::orderedAscending},   // digits are not read as numbers
        {"élan", "elan", ComparisonResult::orderedDescending},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::localizedCaseInsensitiveCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " / " << c.b;
}

TEST(StringComparisonTests, UnicodeScalarOrderSortsSupplementaryCharactersLast) {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString privateUse = QString(QChar(0xE000));
    EXPECT_TRUE(platform::unicodeScalarOrderPrecedes(privateUse, emoji));
    EXPECT_FALSE(platform::unicodeScalarOrderPrecedes(emoji, privateUse));
    // Canonically equivalent texts are neither before nor after each other.
    const QString composed = QString::fromUtf8("\u00e9");
    const QString decomposed = QString::fromUtf8("e\u0301");
    EXPECT_FALSE(platform::unicodeScalarOrderPrecedes(composed, decomposed));
    EXPECT_FALSE(platform::unicodeScalarOrderPrecedes(decomposed, composed));
    EXPECT_TRUE(platform::unicodeScalarOrderPrecedes("A", "B"));
}
