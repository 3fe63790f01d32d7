#include "OrvexFoundation/Text/StringUtilities.h"

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace orvex;

namespace {
QString utf8Text(const char *text) { return QString::fromUtf8(text); }
}

TEST(StringUtilitiesTests, DigestsAreLowerCaseHexOfTheUTF8Bytes) {
    const struct { const char *text; const char *sha1; const char *md5; } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12",
         "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sha1(utf8Text(c.text)), QString::fromLatin1(c.sha1)) << c.text;
        EXPECT_EQ(sha1(QByteArray(c.text)), QString::fromLatin1(c.sha1)) << c.text;
        EXPECT_EQ(md5(utf8Text(c.text)), QString::fromLatin1(c.md5)) << c.text;
        EXPECT_EQ(md5(QByteArray(c.text)), QString::fromLatin1(c.md5)) << c.text;
    }
    // A text is digested as UTF-8, not Latin-1 or UTF-16.
    EXPECT_EQ(sha1(utf8Text("\xC3\xA9")), sha1(QByteArray("\xC3\xA9")));
    EXPECT_NE(sha1(utf8Text("\xC3\xA9")), sha1(QByteArray("\xE9")));
}

TEST(StringUtilitiesTests, CapitalizingFirstLetter) {
    const struct { const char *text; const char *expected; } cases[] = {
        {"", ""},
        {"stores", "Stores"},
        {"Stores", "Stores"},
        {"mac share", "Mac share"},
        {"\xC3\xA9lan", "\xC3\x89lan"},               // é → É
        {"\xC3\x9F" "x", "SSx"},                       // ß has a two-letter capital
        {"1st", "1st"},
        {"\xF0\x90\x90\xA8x", "\xF0\x90\x90\x80x"},    // a letter outside the BMP
        {"e\xCC\x81t\xC3\xA9", "E\xCC\x81t\xC3\xA9"},  // combining accent stays
    };
    for (const auto &c : cases)
        EXPECT_EQ(capitalizingFirstLetter(utf8Text(c.text)), utf8Text(c.expected)) << c.text;
}

TEST(StringUtilitiesTests, WithoutPrefix) {
    const struct { const char *text, *prefix, *expected; } cases[] = {
        {"com.tarvelo.ondrix.share", "com.tarvelo.ondrix.", "share"},
        {"com.tarvelo.ondrix.", "com.tarvelo.ondrix.", ""},
        {"org.other.app", "com.tarvelo.ondrix.", "org.other.app"},
        {"COM.tarvelo.ondrix.share", "com.tarvelo.ondrix.", "COM.tarvelo.ondrix.share"},
        {"x.com.tarvelo.ondrix.", "com.tarvelo.ondrix.", "x.com.tarvelo.ondrix."},
        {"text", "", "text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withoutPrefix(utf8Text(c.text), utf8Text(c.prefix)), utf8Text(c.expected)) << c.text;
}

TEST(StringUtilitiesTests, AsSingleLineTurnsEachRunOfLineBreaksIntoOneSpace) {
    const struct { const char *text, *expected; } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\nb", "a b"},
        {"a\r\nb", "a b"},
        {"a\n\n\nb", "a b"},
        {"a\rb\x0B" "c\x0C" "d", "a b c d"},
        {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", "a b c d"},  // NEL, line and paragraph separators
        {"\ntrailing\n", " trailing "},
        {"tab\tstays", "tab\tstays"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(asSingleLine(utf8Text(c.text)), utf8Text(c.expected)) << c.text;
}

TEST(StringUtilitiesTests, TruncateCountsCharactersNotCodeUnits) {
    const struct { const char *text; qsizetype length; const char *trailing; const char *expected; } cases[] = {
        {"Buy milk", 30, "\xE2\x80\xA6", "Buy milk"},
        {"Buy milk", 8, "\xE2\x80\xA6", "Buy milk"},
        {"Buy milk", 7, "\xE2\x80\xA6", "Buy mil\xE2\x80\xA6"},
        {"Buy milk", 0, "\xE2\x80\xA6", "\xE2\x80\xA6"},
        {"Buy milk", -3, "...", "..."},
        {"Buy milk", 3, "", "Buy"},
        {"", 0, "\xE2\x80\xA6", ""},
        // Two emoji of two code units each fit in 2 characters.
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81", 2, "\xE2\x80\xA6", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81" "x", 1, "\xE2\x80\xA6", "\xF0\x9F\x98\x80\xE2\x80\xA6"},
        // An accent stays with its letter; a flag stays whole.
        {"e\xCC\x81" "e\xCC\x81", 1, "~", "e\xCC\x81~"},
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "de", 1, "~", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA~"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(truncate(utf8Text(c.text), c.length, utf8Text(c.trailing)), utf8Text(c.expected)) << c.text << " " << c.length;
    EXPECT_EQ(truncate(QString(300, QLatin1Char('a')), 250), QString(250, QLatin1Char('a')) + QChar(0x2026));
}

TEST(StringUtilitiesTests, ContractKeepsBeginningAndEnd) {
    const struct { const char *text; qsizetype length; const char *spacer; const char *expected; } cases[] = {
        {"a9993e364706816aba3e25717850c26c9cd0d89d", 6, "", "a9989d"},
        {"abcdefghij", 5, "\xE2\x80\xA6", "ab\xE2\x80\xA6ij"},
        {"abcdefghij", 6, "\xE2\x80\xA6", "abc\xE2\x80\xA6ij"},
        {"abcdefghij", 10, "\xE2\x80\xA6", "abcdefghij"},
        {"abcdefghij", 1, "", "a"},
        {"abcdefghij", 0, "", ""},
        {"abcdefghij", 1, "\xE2\x80\xA6", "\xE2\x80\xA6"},
        {"abc", 6, "", "abc"},
        {"\xF0\x9F\x98\x80" "bcd\xF0\x9F\x98\x81", 2, "", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(contract(utf8Text(c.text), c.length, utf8Text(c.spacer)), utf8Text(c.expected)) << c.text << " " << c.length;
}

TEST(StringUtilitiesTests, QueryParameterValuesCannotBreakOutOfTheirParameter) {
    const struct { const char *value, *encoded; } cases[] = {
        {"plain", "plain"},
        {"-._~", "-._~"},
        {"a b", "a%20b"},
        {"x&y=z", "x%26y%3Dz"},
        {"1+1", "1%2B1"},
        {"#tag?q/p", "%23tag%3Fq%2Fp"},
        {"100%", "100%25"},
        {"\xC3\xBC", "%C3%BC"},
    };
    for (const auto &c : cases) {
        const QString encoded = percentEncodedAsURLQueryParameterValue(utf8Text(c.value));
        EXPECT_EQ(encoded, utf8Text(c.encoded)) << c.value;
        const QUrl url(QStringLiteral("ondrix://search/?q=") + encoded + QStringLiteral("&other=1"));
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), utf8Text(c.value)) << c.value;
    }
}

TEST(StringUtilitiesTests, BundleIdentifierGoesInFrontWithADot) {
    EXPECT_EQ(prependedWithBundleIdentifier(QStringLiteral("storemanager.cache"), QStringLiteral("com.tarvelo.ondrix")),
              QStringLiteral("com.tarvelo.ondrix.storemanager.cache"));
}
