/*
 * Checks links between items in their two external forms, a URL text and a property dictionary, in
 * both directions. Links are built by the per-case factories, written out, read back and compared
 * by case, target and, for dictionaries, title. The reading tests also feed malformed input, which
 * must yield no link, a false result or the default link, depending on the entry point. The URL
 * form carries no title, so links read from it have an empty one.
 */
#include "Models/InternalLink.h"

#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Compares field by field with non-fatal checks, so one failure shows all the differing parts at
// once. Failures are reported at these lines, not at the caller's.
void expectSameLink(const InternalLink &a, const InternalLink &b) {
    EXPECT_EQ(a.linkCase(), b.linkCase());
    EXPECT_EQ(a.title(), b.title());
    EXPECT_EQ(a.target(), b.target());
}

} // namespace

TEST(InternalLinkTests, LinkTextsByCase) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const struct {
        InternalLink link;
        QString expected;
    } cases[] = {
        {InternalLink(), "ondrix://project/"},
        {InternalLink::document("Plans", uuid), "ondrix://project/" + uuid},
        {InternalLink::section("Note", uuid), "ondrix://note/" + uuid},
        {InternalLink::reminder("Call", uuid), "ondrix://reminder/" + uuid},
        {InternalLink::overview("Today", "today"), "ondrix://overview/today"},
        {InternalLink::search("Colours", "red & blue"), "ondrix://search/red%20%26%20blue"},
        {InternalLink::search("Path", "a/b?c#d=e"), "ondrix://search/a%2Fb%3Fc%23d%3De"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.link.urlString(), c.expected);
        EXPECT_TRUE(c.link.url().isValid()) << c.expected.toStdString();
        EXPECT_EQ(c.link.url().scheme(), InternalLink::scheme());
    }
}

TEST(InternalLinkTests, IdentifiersFromOutsideCannotBreakOrExtendTheLink) {
    // Slashes must be encoded, or "../../etc" would become several path segments that URL handling
    // could collapse. Question and hash marks would otherwise start a query or fragment, and a
    // bare percent sign would read as an escape. Letters, digits and the characters - . _ ~ stay
    // as they are.
    const struct {
        const char *identifier;
        const char *expected;
    } cases[] = {
        {"../../etc", "ondrix://note/..%2F..%2Fetc"},
        {"a b", "ondrix://note/a%20b"},
        {"x?y#z", "ondrix://note/x%3Fy%23z"},
        {"100%", "ondrix://note/100%25"},
        {"grüße", "ondrix://note/gr%C3%BC%C3%9Fe"},
        {"plain-word_1.2~", "ondrix://note/plain-word_1.2~"},
    };
    for (const auto &c : cases) {
        // The table holds byte strings, so they are decoded as UTF-8; "ü" is the two bytes that
        // appear as %C3%BC in the expected text.
        const InternalLink link = InternalLink::section("t", QString::fromUtf8(c.identifier));
        EXPECT_EQ(link.urlString(), QString::fromUtf8(c.expected));
        const QUrl url = link.url();
        ASSERT_TRUE(url.isValid()) << c.identifier;
        EXPECT_EQ(url.host(), "note");
        // The whole identifier is one path segment that decodes back to itself.
        EXPECT_EQ(url.path(QUrl::FullyDecoded), "/" + QString::fromUtf8(c.identifier)) << c.identifier;
        // The one slash allowed is the separator after the host. Counting in the encoded form
        // matters, since the decoded path of "../../etc" contains three.
        EXPECT_EQ(url.path(QUrl::FullyEncoded).count('/'), 1) << c.identifier;
    }
}

TEST(InternalLinkTests, PropertyDictionaryKeysByCase) {
    // A search stores its target under "query" where the other cases checked here use
    // "identifier". The type is the case name, so a document is "document" here although its URL
    // says "project".
    EXPECT_EQ(InternalLink::search("S", "q").propertyDictionary(),
              (QVariantMap{{"type", "search"}, {"title", "S"}, {"query", "q"}}));
    EXPECT_EQ(InternalLink::document("P", "1").propertyDictionary(),
              (QVariantMap{{"type", "document"}, {"title", "P"}, {"identifier", "1"}}));
    EXPECT_EQ(InternalLink::section("N", "2").propertyDictionary().value("type"), QVariant("section"));
}

TEST(InternalLinkTests, EveryLinkReadsBackFromItsDictionary) {
    for (const InternalLink &link : {InternalLink(), InternalLink::document("P", "1"), InternalLink::section("N", "2"),
                                     InternalLink::reminder("R", "3"), InternalLink::overview("O", "4"),
                                     InternalLink::search("S", "red & blue")}) {
        // Starts as a link with a different title and target, so that any field the reader failed
        // to overwrite would show up in the comparison.
        InternalLink read = InternalLink::search("other", "x");
        EXPECT_TRUE(read.setPropertyValues(link.propertyDictionary()));
        expectSameLink(read, link);
        expectSameLink(InternalLink::withPropertyDictionary(link.propertyDictionary()), link);
    }
}

TEST(InternalLinkTests, MalformedPasteboardDictionariesLeaveTheLinkAndReportFailure) {
    const struct {
        const char *name;
        QVariantMap dictionary;
    } cases[] = {
        {"empty", {}},
        {"no type", {{"title", "t"}, {"identifier", "i"}}},
        {"unknown type", {{"type", "folder"}, {"title", "t"}, {"identifier", "i"}}},
        {"type of wrong case", {{"type", "Section"}, {"title", "t"}, {"identifier", "i"}}},
        {"type not a text", {{"type", 1}, {"title", "t"}, {"identifier", "i"}}},
        {"no title", {{"type", "section"}, {"identifier", "i"}}},
        {"title a number", {{"type", "section"}, {"title", 5}, {"identifier", "i"}}},
        {"title null", {{"type", "section"}, {"title", platform::nullValue()}, {"identifier", "i"}}},
        {"no identifier", {{"type", "section"}, {"title", "t"}}},
        {"search with identifier only", {{"type", "search"}, {"title", "t"}, {"identifier", "i"}}},
        {"identifier a list", {{"type", "note"}, {"title", "t"}, {"identifier", QVariantList{"i"}}}},
        {"query a dictionary", {{"type", "search"}, {"title", "t"}, {"query", QVariantMap{}}}},
    };
    for (const auto &c : cases) {
        // A failed read must change nothing, not even the fields that were readable, so the link
        // starts with distinctive values. The static constructor has no earlier link to keep and
        // falls back to the default one.
        InternalLink link = InternalLink::overview("Kept", "kept");
        EXPECT_FALSE(link.setPropertyValues(c.dictionary)) << c.name;
        expectSameLink(link, InternalLink::overview("Kept", "kept"));
        expectSameLink(InternalLink::withPropertyDictionary(c.dictionary), InternalLink());
    }
}

TEST(InternalLinkTests, URLTextsNameALinkOnlyWithAKnownSchemeAndAnExactHost) {
    using Case = InternalLink::Case;
    // An absent case means the text names no link. Otherwise the target is the decoded path
    // without its first slash: "//N1" leaves "/N1", and the query, fragment, user and port play no
    // part. The host is compared after decoding, so "%6Eote" is accepted while "Note" is not.
    // Broken escapes such as "100%" stay as written, and a byte that is not valid UTF-8 becomes
    // the replacement character.
    const struct {
        const char *url;
        std::optional<Case> linkCase;
        const char *target;
    } cases[] = {
        {"ondrix://note/N1", Case::section, "N1"},
        {"ondrixdev://reminder/T1", Case::reminder, "T1"},
        {"ondrix-notes://project/P1", Case::document, "P1"},
        {"ondrix://overview/todayItemIdentifier", Case::overview, "todayItemIdentifier"},
        {"ondrix://search/red%20%26%20blue", Case::search, "red & blue"},
        // The scheme in any letter case; the host only as written here.
        {"ONDRIX://note/N1", Case::section, "N1"},
        {"Ondrix-Notes://note/N1", Case::section, "N1"},
        {"ondrix://Note/N1", std::nullopt, ""},
        {"ondrix://NOTE/N1", std::nullopt, ""},
        {"ondrix://notes/N1", std::nullopt, ""},
        // Foreign, missing or malformed schemes and hosts.
        {"http://note/N1", std::nullopt, ""},
        {"ondrixx://note/N1", std::nullopt, ""},
        {"note/N1", std::nullopt, ""},
        {"//note/N1", std::nullopt, ""},
        {" ondrix://note/N1", std::nullopt, ""},
        {"ondrix:note/N1", std::nullopt, ""},
        {"ondrix:///N1", std::nullopt, ""},
        {"ondrix://", std::nullopt, ""},
        {"ondrix:", std::nullopt, ""},
        {":", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"ondrix://[::1]/N1", std::nullopt, ""},
        // What follows the host.
        {"ondrix://note", Case::section, ""},
        {"ondrix://note/", Case::section, ""},
        {"ondrix://note//N1", Case::section, "/N1"},
        {"ondrix://note/a/b", Case::section, "a/b"},
        {"ondrix://note/N1?x=1#top", Case::section, "N1"},
        {"ondrix://note#/N1", Case::section, ""},
        {"ondrix://user@note:80/N1", Case::section, "N1"},
        {"ondrix://%6Eote/N1", Case::section, "N1"},
        {"ondrix://search/%23work%20%40anna", Case::search, "#work @anna"},
        {"ondrix://note/gr%C3%BC%C3%9Fe", Case::section, "grüße"},
        {"ondrix://note/100%", Case::section, "100%"},
        {"ondrix://note/%zz", Case::section, "%zz"},
        {"ondrix://note/%FF", Case::section, "\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<InternalLink> link = InternalLink::withURLString(QString::fromUtf8(c.url));
        // Fatal, because the expected case is dereferenced below and must be present whenever a
        // link was read.
        ASSERT_EQ(link.has_value(), c.linkCase.has_value());
        if (!link)
            continue;
        EXPECT_EQ(link->linkCase(), *c.linkCase);
        EXPECT_EQ(link->target(), QString::fromUtf8(c.target));
        EXPECT_EQ(link->title(), QString());
    }
}

TEST(InternalLinkTests, EveryLinkReadsBackFromItsOwnURLText) {
    // 200,000 plain characters with four reserved ones at the very end, which grow to twelve when
    // encoded; truncating the target or leaving its tail unencoded would spoil the round trip.
    QString huge(200000, QLatin1Char('x'));
    huge += QStringLiteral("/?#%");
    for (const InternalLink &link :
         {InternalLink(), InternalLink::document("P", "1"), InternalLink::section("N", "../../etc"),
          InternalLink::section("N", "x?y#z"), InternalLink::reminder("R", "100%"),
          InternalLink::overview("O", QString::fromUtf8("grüße")), InternalLink::search("S", "a/b?c#d=e"),
          InternalLink::search("S", "#tag(2) @anna"), InternalLink::section("N", huge)}) {
        // Shortened so that a failure with the huge target does not flood the output.
        SCOPED_TRACE(link.urlString().left(80).toStdString());
        const std::optional<InternalLink> read = InternalLink::withURLString(link.urlString());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->linkCase(), link.linkCase());
        // The title is not compared, since the URL text has no place for it and the links here
        // were built with one.
        EXPECT_EQ(read->target(), link.target());
    }
}
