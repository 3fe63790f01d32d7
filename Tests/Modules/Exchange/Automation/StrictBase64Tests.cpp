/*
 * Checks a Base64 decoder that accepts only complete, padded text in the standard alphabet and
 * returns nullopt for other input. Known vectors, a table of refused texts and a round trip
 * through Qt's encoder cover it.
 */
#include "Automation/StrictBase64.h"
#include "Support/TestSupport.h"

using ondrix::strictBase64Decoded;

TEST(StrictBase64Tests, StandardVectorsDecode) {
    // RFC 4648 section 10, and the sign-on header's own vector.
    const struct { const char *encoded; const char *decoded; } cases[] = {
        {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"}, {"YUBiLmM6cHc=", "a@b.c:pw"}, {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strictBase64Decoded(QString::fromLatin1(c.encoded)), QByteArray(c.decoded)) << c.encoded;
}

TEST(StrictBase64Tests, AnythingButPaddedStandardAlphabetIsRefused) {
    const char *const cases[] = {
        "Zg", "Zm8", "A", "Zm9vY",          // unpadded or truncated
        "Zm9v Yg==", "Zm9v\nYmFy", " Zm9v", // white space and line breaks
        "Zm9v\tYmFy", "Zm9vYmFy\r\n",
        "Zm9-YmFy", "Zm9_YmFy",             // the URL-safe alphabet is another one
        "Zm9*YmFy", "Z===", "====", "=Zm9", "Zg=a", "Zg==Zm9v", "Zm9vYg=\xc3\xa9",
    };
    // Read as UTF-8, so that the last entry ends in one letter outside ASCII.
    for (const char *text : cases)
        EXPECT_EQ(strictBase64Decoded(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(StrictBase64Tests, EveryByteValueSurvivesTheStandardEncoder) {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // Lengths 1, 2 and 3 make the encoder end with two, one and no padding signs; 254, 255 and 256
    // do so with one, none and two. Only 256 takes in the last byte value, 255.
    for (qsizetype length : {1, 2, 3, 254, 255, 256}) {
        const QByteArray part = bytes.left(length);
        EXPECT_EQ(strictBase64Decoded(QString::fromLatin1(part.toBase64())), part) << length;
    }
}
