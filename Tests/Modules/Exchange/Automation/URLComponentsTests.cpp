/*
 * Checks a URL parser that splits a text into parts, refuses what breaks the grammar, and writes
 * the URL out again after its query was changed. Two table tests cover the parts and the accepted
 * texts, a third covers query items and lookup by name, and the last replaces and then removes the
 * query of one object. Parsing gives an optional, which is empty for a refused text.
 */
#include "Automation/URLComponents.h"
#include "Support/TestSupport.h"

using ondrix::URLComponents;

TEST(URLComponentsTests, SchemeHostAndLastPathComponentKeepCaseAndDecode) {
    const struct {
        const char *url;
        std::optional<QString> scheme;
        // Nullopt when the URL has no authority, as in the mailto row. User info and port are left
        // out, while an IPv6 literal keeps its brackets.
        std::optional<QString> host;
        // Trailing slashes are skipped, so "/a//b//" gives "b". A path of "/" alone gives "/", and
        // an empty path gives nullopt. Escapes are decoded, so "create%2Dnote" gives
        // "create-note".
        std::optional<QString> last;
    } cases[] = {
        {"ONDRIX://X-Callback-URL/today", "ONDRIX", "X-Callback-URL", "today"},
        {"ondrix://x-callback-url", "ondrix", "x-callback-url", std::nullopt},
        {"ondrix://x-callback-url/", "ondrix", "x-callback-url", "/"},
        {"ondrix://x-callback-url/a/b/open-note/", "ondrix", "x-callback-url", "open-note"},
        {"ondrix://x-callback-url/a//b//", "ondrix", "x-callback-url", "b"},
        {"ondrix://x-callback-url/create%2Dnote", "ondrix", "x-callback-url", "create-note"},
        {"ondrix://user:pw@x-callback-url:80/x", "ondrix", "x-callback-url", "x"},
        {"https://[::1]:8080/p?q#f", "https", "[::1]", "p"},
        {"mailto:someone@example.com", "mailto", std::nullopt, "someone@example.com"},
        {"relative/path", std::nullopt, std::nullopt, "path"},
    };
    for (const auto &c : cases) {
        const auto components = URLComponents::withString(QString::fromUtf8(c.url));
        ASSERT_TRUE(components) << c.url;
        EXPECT_EQ(components->scheme(), c.scheme) << c.url;
        EXPECT_EQ(components->host(), c.host) << c.url;
        EXPECT_EQ(components->lastPathComponent(), c.last) << c.url;
    }
}

TEST(URLComponentsTests, OnlyTextsThatFollowTheGrammarAreURLs) {
    // A colon before the first slash has to end a valid scheme. "ab:c" passes with the scheme
    // "ab", but "%41:b" fails because "%" cannot stand in a scheme, and "a/b:c" passes because its
    // colon comes after the slash.
    const struct { const char *url; bool accepted; } cases[] = {
        {"", false},
        {"not a url", false},
        {"ondrix://x-callback-url/today?x=a b", false},
        {"ondrix://x-callback-url/today?x=%zz", false},
        {"ondrix://x-callback-url/today?x=%4", false},
        {"1ondrix://x-callback-url/today", false},
        {"ondrix://host:80a/", false},
        {"ondrix://ho st/", false},
        {"//only/\x01", false},
        {"ondrix://x-callback-url/caf\xc3\xa9", false},
        {"x//y:z", true},          // a relative path whose first segment has no ":"
        {"x:y//z", true},          // scheme "x"
        {"a/b:c", true},
        {"a:b/c:d?x", true},
        {"ab:c", true},
        {"/abs:olute", true},
        {"%41:b", false},         // no scheme, and ":" in the first segment
    };
    for (const auto &c : cases)
        EXPECT_EQ(URLComponents::withString(QString::fromUtf8(c.url)).has_value(), c.accepted) << c.url;
}

TEST(URLComponentsTests, QueryItemsKeepPlusOrderAndTellMissingValueFromEmpty) {
    const auto components = URLComponents::withString(
        QStringLiteral("s://h/p?a=1+2&b&c=&a=%26%3D%2B&d=caf%C3%A9&%74itle=t"));
    ASSERT_TRUE(components);
    // A raw "+" stays a plus sign and is not read as a space. Decoding comes after the query is
    // split, so "%26%3D%2B" gives the value "&=+" and not further items.
    const QList<URLComponents::QueryItem> expected{
        {"a", QStringLiteral("1+2")}, {"b", std::nullopt}, {"c", QString("")},
        {"a", QStringLiteral("&=+")}, {"d", QStringLiteral("caf\u00e9")}, {"title", QStringLiteral("t")},
    };
    EXPECT_EQ(components->queryItems(), expected);

    const struct { const char *name; std::optional<QString> value; } lookups[] = {
        {"a", QStringLiteral("&=+")},   // the last one wins
        {"b", std::nullopt},            // no "=": absent
        {"c", QString("")},             // "=" with nothing: the empty text
        {"title", QStringLiteral("t")}, // names are decoded before comparing
        {"A", std::nullopt},            // names are case-sensitive
        {"missing", std::nullopt},
    };
    for (const auto &c : lookups)
        EXPECT_EQ(components->queryValue(QString::fromUtf8(c.name)), c.value) << c.name;

    const auto hidden = URLComponents::withString(QStringLiteral("s://h/p?t=1&t"));
    EXPECT_EQ(hidden->queryValue(QStringLiteral("t")), std::nullopt) << "a later item without a value hides earlier ones";
    // Without a "?" there is no item list at all, which is not the same as an empty list.
    EXPECT_EQ(URLComponents::withString(QStringLiteral("s://h/p"))->queryItems(), std::nullopt);
}

TEST(URLComponentsTests, ReplacedQueryReadsBackAndKeepsEveryOtherPartAsWritten) {
    // The mixed case and the "%20" would change in a writer that normalises or decodes, so they
    // show that untouched parts are copied as they were.
    auto components = URLComponents::withString(QStringLiteral("My-App://Host.Example:81/a%20b/c?old=1#Frag"));
    ASSERT_TRUE(components);
    // Mixes query delimiters, a percent sign and a space with characters outside ASCII, one of
    // which takes two code units in a QString.
    const QString awkward = QStringLiteral("a&b=c+d#e%f g/\u00e9\U0001F600?");
    // Covers the three shapes of an item: a value that needs encoding, no value, written as a bare
    // "flag", and an empty value, written as "x%20y=".
    components->setQueryItems(QList<URLComponents::QueryItem>{{"reason", awkward}, {"flag", std::nullopt}, {"x y", QString("")}});
    const QString written = components->string();
    EXPECT_TRUE(written.startsWith(QStringLiteral("My-App://Host.Example:81/a%20b/c?reason="))) << written.toStdString();
    EXPECT_TRUE(written.endsWith(QStringLiteral("&flag&x%20y=#Frag"))) << written.toStdString();

    const auto again = URLComponents::withString(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->queryValue(QStringLiteral("reason")), awkward);
    EXPECT_EQ(again->queryItems()->size(), 3);

    // Nullopt removes the query together with its "?", while the fragment stays.
    components->setQueryItems(std::nullopt);
    EXPECT_EQ(components->string(), QStringLiteral("My-App://Host.Example:81/a%20b/c#Frag"));
}
