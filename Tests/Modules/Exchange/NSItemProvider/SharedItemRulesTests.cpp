/*
 * Checks the rules for inserting shared content into a text: when a line break must come first,
 * when a link needs its page title looked up, and what is kept of a share from a map. The rules
 * take plain values and return their answer directly, so the tests need no queue or provider, just
 * small items built by the two helpers.
 */
#include "NSItemProvider/SharedItemRules.h"

#include <gtest/gtest.h>
#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/DecodedURL.h"

using namespace ondrix;
namespace rules = ondrix::SharedItemRules;

namespace {

// Leaving out the label gives a link with no label at all, which is what the page title rule looks
// for.
DecodedNSItemPtr ruleLink(const char *url, std::optional<QString> label = std::nullopt) {
    return std::make_shared<DecodedURL>(QUrl(QString::fromLatin1(url)), std::move(label));
}

// A missing text stays missing and does not become an empty attributed string; the title and map
// rules both depend on that difference.
DecodedItem item(std::optional<QString> text, QList<DecodedNSItemPtr> attachments) {
    return DecodedItem(std::nullopt, text ? std::optional(platform::AttributedString(*text)) : std::nullopt,
                       std::move(attachments));
}

} // namespace

TEST(SharedItemRulesTests, TheSeparatorKeepsInsertedContentApartFromTheTextBeforeIt) {
    // Of these cases only the caret at 4 in "word" asks for a line break: it stands at the end of
    // the text, right after a character that is not white space. A space, tab or newline already
    // separates, and location 9 lies beyond the four characters, which must give none and not read
    // out of range.
    const struct {
        const char *text;
        platform::Range selection;
        rules::Separator expected;
    } cases[] = {
        {"", {0, 0}, rules::Separator::none},
        {"word", {4, 0}, rules::Separator::lineBreak},
        {"word ", {5, 0}, rules::Separator::none},
        {"word\t", {5, 0}, rules::Separator::none},
        {"line\n", {5, 0}, rules::Separator::none},
        {"word", {0, 0}, rules::Separator::none},
        {"word", {2, 2}, rules::Separator::none},
        {"word", {9, 0}, rules::Separator::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rules::separatorBefore(QString::fromLatin1(c.text), c.selection), c.expected)
            << c.text << " at " << c.selection.location;
}

TEST(SharedItemRulesTests, OnlyABareSingleLinkAsksForItsPageTitle) {
    // Each row after the first changes one thing about the bare link. In "two items" the second
    // item holds no link, but its presence alone is enough to rule the title out.
    const struct {
        const char *name;
        QList<DecodedItem> items;
        std::optional<QUrl> expected;
    } cases[] = {
        {"a bare link", {item(std::nullopt, {ruleLink("https://example.org/a")})}, QUrl(QStringLiteral("https://example.org/a"))},
        {"a labelled link", {item(std::nullopt, {ruleLink("https://example.org/a", QStringLiteral("A"))})}, std::nullopt},
        {"a link with text", {item(QStringLiteral("t"), {ruleLink("https://example.org/a")})}, std::nullopt},
        {"two links", {item(std::nullopt, {ruleLink("https://example.org/a"), ruleLink("https://example.org/b")})}, std::nullopt},
        {"two items", {item(std::nullopt, {ruleLink("https://example.org/a")}), item(QStringLiteral("t"), {})}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rules::linkNeedingTitle(c.items), c.expected) << c.name;
}

TEST(SharedItemRulesTests, AMapShareKeepsItsTextAndTheMapLinkOnly) {
    const DecodedNSItemPtr map = ruleLink("https://maps.apple.com/?q=Somewhere");
    const DecodedNSItemPtr text = std::make_shared<DecodedString>(platform::AttributedString(QStringLiteral("extra")));
    const std::optional<DecodedItem> kept = rules::mapItem({item(QStringLiteral("Somewhere"), {map, text})});
    ASSERT_TRUE(kept);
    // The list holds pointers, so this expects the very link object that was passed in, with the
    // "extra" string dropped.
    EXPECT_EQ(kept->attachments(), QList<DecodedNSItemPtr>({map}));
    EXPECT_EQ(kept->contentText()->string(), QStringLiteral("Somewhere"));
    EXPECT_FALSE(rules::mapItem({item(QStringLiteral("Somewhere"), {ruleLink("https://example.org"), map})}))
        << "only the first link counts";
    // A map link without any text is not taken as a map share.
    EXPECT_FALSE(rules::mapItem({item(std::nullopt, {map})}));
}
