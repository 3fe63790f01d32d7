/*
 * Runs scripted attachments through whole chains of decoders and compares the descriptions of the
 * resulting items with the expected list. A script says what each load brings and at which tick it
 * finishes; the provider function turns it into an item provider whose load handlers come from a
 * LoadConductor shared by all attachments of a row. Loads can thus finish in a chosen order, while
 * the items must still come out in attachment order and the completion must run exactly once. The
 * last two tests cover an item without attachments and a decoder that is run twice.
 */
#include "NSItemProvider/NSExtensionItemDecoder.h"

#include <gtest/gtest.h>
#include "Modules/Exchange/NSItemProvider/ScriptedProviders.h"
#include "NSItemProvider/AttributedStringDecoder.h"
#include "NSItemProvider/DataDecoder.h"
#include "NSItemProvider/ImageDecoder.h"
#include "NSItemProvider/URLDecoder.h"
#include "Platform/Extensions/ItemProviderError.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using sharetests::LoadConductor;

namespace {

/// One representation of a scripted provider: what its load brings and at
/// which tick it finishes (0: at once); a failing load brings an error.
struct Representation {
    const char *type;
    platform::ProvidedItem item;
    int finishesAt = 0;
    bool fails = false;
};

struct ProviderScript {
    QList<Representation> representations;
    const char *suggestedName = nullptr;
};

enum class Decoders { share, linksOnly, none };

// The order of the list matters, because a session tries its decoders in turn. The data decoder
// stands last since it also accepts types such as plain text, which the more specific decoders
// should get first.
QList<NSItemProviderDecoderPtr> decoders(Decoders set) {
    switch (set) {
    case Decoders::share:
        return {std::make_shared<ImageDecoder>(), std::make_shared<AttributedStringDecoder>(),
                std::make_shared<URLDecoder>(), std::make_shared<DataDecoder>()};
    case Decoders::linksOnly:
        return {std::make_shared<URLDecoder>()};
    case Decoders::none:
        return {};
    }
    // Only reached with a value outside the enumeration; it gives every path a return value.
    return {};
}

platform::ItemProviderPtr provider(const ProviderScript &script, LoadConductor &conductor) {
    platform::ItemProviderPtr provider = platform::ItemProvider::create();
    for (const Representation &representation : script.representations) {
        // Stays null for a load that succeeds, so the handler reports either an item or an error
        // and not both.
        platform::ErrorPointer error;
        if (representation.fails)
            error = std::make_shared<platform::ItemProviderError>(platform::ItemProviderError::Case::unknown);
        // A failing load is given an empty item, so its scripted content cannot slip through to a
        // decoder. Since one conductor serves all providers of a row, their ticks can be compared
        // across attachments.
        provider->registerItem(QString::fromLatin1(representation.type),
                               conductor.handler(representation.fails ? platform::ProvidedItem() : representation.item,
                                                 representation.finishesAt, error));
    }
    // Without a suggested name the provider stays unnamed, which image descriptions show as "-".
    if (script.suggestedName)
        provider->setSuggestedName(QString::fromUtf8(script.suggestedName));
    return provider;
}

QUrl url(const char *text) { return QUrl(QString::fromUtf8(text)); }

// The font table is mark-up, so "Helvetica" must not turn up in the decoded text, which is
// expected to be just "Formatted text".
const QByteArray rtf("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Formatted \\b text\\b0}");

} // namespace

TEST(NSExtensionItemDecoderTests, ScriptedProvidersDeliverTheirKindsOnceInAttachmentOrder) {
    // Ticks set when a load finishes, not where its item belongs: with "first" at tick 2 and
    // "second" at tick 1, the result still starts with "first". An attachment that fails leaves no
    // gap, so three attachments can give two items. In the last row the caption could be ready at
    // tick 1, but the image decoder has its turn first and only gives up after the JPEG load of
    // tick 2.
    const struct {
        const char *name;
        QList<ProviderScript> providers;
        Decoders decoders;
        QStringList expected;
    } rows[] = {
        {"plain text", {{{{"public.plain-text", QStringLiteral("Hello")}}}}, Decoders::share, {"string:Hello"}},
        {"UTF-8 bytes", {{{{"public.utf8-plain-text", QByteArray("Gr\xC3\xBC\xC3\x9F" "e")}}}}, Decoders::share,
         {QStringLiteral("string:Grüße")}},
        {"RTF is read before the plain text that follows it",
         {{{{"public.rtf", rtf}, {"public.plain-text", QStringLiteral("plain")}}}}, Decoders::share,
         {"string:Formatted text"}},
        {"a link alone", {{{{"public.url", url("https://example.com/page")}}}}, Decoders::share,
         {"url:https://example.com/page|-"}},
        {"a link with a title is a labelled link",
         {{{{"public.url", url("https://example.com/page")}, {"public.plain-text", QStringLiteral("The Page")}}}},
         Decoders::share, {"url:https://example.com/page|The Page"}},
        {"a link with a title, links only",
         {{{{"public.url", url("https://example.com/page")}, {"public.plain-text", QStringLiteral("The Page")}}}},
         Decoders::linksOnly, {"url:https://example.com/page|The Page"}},
        {"a link whose text is the link itself",
         {{{{"public.url", url("https://example.com/page")}, {"public.plain-text", QStringLiteral("https://example.com/page")}}}},
         Decoders::linksOnly, {"url:https://example.com/page|-"}},
        {"image data", {{{{"public.png", sharetests::imageBytes(4, 3)}}, "Photo.png"}}, Decoders::share,
         {"image:4x3:Photo.png"}},
        {"an unknown type becomes data", {{{{"com.example.thing", QByteArray("xyz")}}, "Thing"}}, Decoders::share,
         {"data:com.example.thing:Thing:3"}},
        {"failing loads decode to nothing", {{{{"public.plain-text", QStringLiteral("x"), 0, true}}}},
         Decoders::share, {}},
        {"no decoders", {{{{"public.plain-text", QStringLiteral("x")}}}}, Decoders::none, {}},
        {"the second attachment finishes first",
         {{{{"public.plain-text", QStringLiteral("first"), 2}}}, {{{"public.plain-text", QStringLiteral("second"), 1}}}},
         Decoders::share, {"string:first", "string:second"}},
        {"three attachments, one of which decodes to nothing",
         {{{{"public.plain-text", QStringLiteral("A"), 1}}},
          {{{"com.example.thing", QByteArray("?"), 2, true}}},
          {{{"public.url", url("https://example.com/c"), 3}}}},
         Decoders::share, {"string:A", "url:https://example.com/c|-"}},
        {"image, text and link finishing in reverse",
         {{{{"public.png", sharetests::imageBytes(2, 2), 3}}},
          {{{"public.plain-text", QStringLiteral("text"), 2}}},
          {{{"public.url", url("https://example.com/"), 1}}}},
         Decoders::share, {"image:2x2:-", "string:text", "url:https://example.com/|-"}},
        {"a slow first type does not let a later decoder in early",
         {{{{"public.jpeg", QByteArray("no picture"), 2}, {"public.plain-text", QStringLiteral("caption"), 1}}}},
         Decoders::share, {"string:caption"}},
    };
    for (const auto &row : rows) {
        // Made anew for every row, so that ticks and pending loads of one script cannot affect the
        // next.
        LoadConductor conductor;
        QList<platform::ItemProviderPtr> attachments;
        for (const ProviderScript &script : row.providers)
            attachments.append(provider(script, conductor));
        const sharetests::DecodingRun run = sharetests::runDecoder(attachments, decoders(row.decoders), conductor);
        EXPECT_TRUE(run.finished) << row.name;
        // Checked apart from the flag above, since a run could finish and still call its
        // completion more than once.
        EXPECT_EQ(run.completions, 1) << row.name;
        EXPECT_EQ(run.items, row.expected) << row.name;
    }
}

TEST(NSExtensionItemDecoderTests, AnItemWithoutAttachmentsCompletesOnceWithNothing) {
    LoadConductor conductor;
    // No session exists here whose end could trigger the completion, so the decoder has to
    // complete by itself; otherwise its caller would wait for ever.
    const sharetests::DecodingRun run = sharetests::runDecoder({}, decoders(Decoders::share), conductor);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.completions, 1);
    EXPECT_TRUE(run.items.isEmpty());
}

TEST(NSExtensionItemDecoderTests, RunningTwiceStartsTheSessionsOnce) {
    LoadConductor conductor;
    const platform::ItemProviderPtr text = platform::ItemProvider::create();
    text->registerItem(QStringLiteral("public.plain-text"), conductor.handler(QStringLiteral("once"), 0));
    int completions = 0;
    QList<DecodedNSItemPtr> items;
    auto decoder = NSExtensionItemDecoder::create({text}, decoders(Decoders::share), platform::DispatchQueue::main(),
                                                  [&](const QList<DecodedNSItemPtr> &decoded) {
                                                      ++completions;
                                                      items = decoded;
                                                  });
    decoder->run();
    // The second call comes before the main queue is pumped, so the completion has not been seen
    // yet. It must not start the sessions again.
    decoder->run();
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return completions > 0; }));
    // Lets any work from the second call come through before the counts are read.
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(items.size(), 1);
    // Counts the loads themselves: repeated sessions would request the text again, even if the
    // completion were held back to a single call.
    EXPECT_EQ(conductor.requestedCount(), 1);
}
