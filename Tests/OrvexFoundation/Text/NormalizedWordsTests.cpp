#include "OrvexFoundation/Text/NormalizedWords.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include "Platform/Text/SearchFolding.h"
#include "Support/TestSupport.h"

using namespace orvex;

namespace {
QString utf8(const char *text) { return QString::fromUtf8(text); }

QStringList words(std::initializer_list<const char *> list) {
    QStringList result;
    for (const char *word : list)
        result.append(utf8(word));
    return result;
}

// An oracle of our own for the folding of one word: fold, compose, keep runs
// of letters and digits (and spacing marks, which belong to their letters).
QStringList foldedRuns(const QString &segment) {
    const QString folded = platform::foldedForSearch(segment).normalized(QString::NormalizationForm_KC);
    QStringList runs;
    QString current;
    const auto codePoints = folded.toUcs4();
    for (const char32_t c : codePoints) {
        const auto category = QChar::category(c);
        const bool keep = QChar::isLetterOrNumber(c) || category == QChar::Mark_SpacingCombining;
        if (keep && !(c < 0x80 && !QChar::isLetterOrNumber(c))) {
            current.append(QString::fromUcs4(&c, 1));
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        runs.append(current);
    return runs;
}
} // namespace

TEST(NormalizedWordsTests, FoldsCaseDiacriticsAndCompatibilityForms) {
    const struct { const char *text; QStringList expected; } cases[] = {
        {"", {}},
        {"   \t\n", {}},
        {"Budget review", words({"budget", "review"})},
        {"CAF\xC3\x89 caf\xC3\xA9 cafe\xCC\x81", words({"cafe", "cafe", "cafe"})},
        {"Stra\xC3\x9F" "e", words({"strasse"})},
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3 \xEF\xAC\x81le", words({"abc", "file"})},   // full width, ligature
        {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", words({"\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"})},
        {"Q4 2024 r2d2", words({"q4", "2024", "r2d2"})},
        {"\xF0\x9F\x98\x80 \xE2\x9C\x93 ... --", {}},   // emoji, check mark, punctuation
        // Devanagari: the nonspacing virama and vowel sign fold away like accents, the
        // spacing vowel sign stays with its word.
        {"\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4\x95\xE0\xA4\xBE",
         words({"\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA4\xA4", "\xE0\xA4\x95\xE0\xA4\xBE"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizedWords(utf8(c.text)), c.expected) << c.text;
}

TEST(NormalizedWordsTests, NoWordCarriesQueryLanguageSyntax) {
    // Each text must give exactly the words of its plain form: quotes,
    // operators, wildcards and column filters fall away.
    const struct { const char *text; QStringList expected; } cases[] = {
        {"budg*", words({"budg"})},
        {"\"budget review\"", words({"budget", "review"})},
        {"'); DROP TABLE SearchIndex; --", words({"drop", "table", "searchindex"})},
        {"budget AND review OR plan NOT x", words({"budget", "and", "review", "or", "plan", "not", "x"})},
        {"budget NEAR/3 review", words({"budget", "near", "3", "review"})},
        {"(budget) -review ^plan sectionContent:budget", words({"budget", "review", "plan", "sectioncontent", "budget"})},
        {"don't l'\xC3\xA9t\xC3\xA9 e-mail snake_case 3.14", words({"don", "t", "l", "ete", "e", "mail", "snake", "case", "3", "14"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizedWords(utf8(c.text)), c.expected) << c.text;
}

TEST(NormalizedWordsTests, NormalizedComposesWithoutFolding) {
    EXPECT_EQ(normalized(utf8("Cafe\xCC\x81")), utf8("Caf\xC3\xA9"));
    EXPECT_EQ(normalized(utf8("#Tag @Anna \xEF\xAC\x81")), utf8("#Tag @Anna \xEF\xAC\x81"));
}

// The word boundaries are those of UAX #29: every line of the Unicode
// consortium's own test file gives, word by word, the letters and digits of
// the segments the file marks.
TEST(NormalizedWordsTests, AgreesWithTheUnicodeWordBreakTest) {
    QFile file(QStringLiteral("/usr/share/unicode/auxiliary/WordBreakTest.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "WordBreakTest.txt is missing: scripts/setup installs it with the unicode-data package";
    int checked = 0;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QString text;
        QStringList segments(QString{});
        bool surrogate = false;
        for (const QString &token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token == QStringLiteral("\u00F7")) {
                if (!segments.last().isEmpty())
                    segments.append(QString{});
            } else if (token != QStringLiteral("\u00D7")) {
                const char32_t c = token.toUInt(nullptr, 16);
                surrogate = surrogate || (c >= 0xD800 && c <= 0xDFFF);
                const QString character = QString::fromUcs4(&c, 1);
                text += character;
                segments.last() += character;
            }
        }
        if (surrogate)
            continue;   // a lone surrogate has no place in UTF-16 text
        QStringList expected;
        for (const QString &segment : segments)
            expected += foldedRuns(segment);
        EXPECT_EQ(normalizedWords(text), expected) << "line " << lineNumber << ": " << line.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}
