/*
 * Runs decode sessions, each of which walks a list of decoders over one item provider until a
 * decoder delivers or the list is used up. Stub decoders deliver a tagged string, give up at once,
 * or give up once a load has come back, and an Outcome records what the session's completion was
 * handed. That completion arrives through the main dispatch queue, so each test calls run() first
 * and drains the queue before it expects a result.
 */
#include "NSItemProvider/NSItemProviderDecodeSession.h"

#include <QFile>
#include <gtest/gtest.h>
#include "Modules/Exchange/NSItemProvider/ScriptedProviders.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

/// Gives the provider up at once.
class GivingUpDecoder final : public NSItemProviderDecoder {
public:
    void decode(const NSItemProviderDecodeSessionPtr &session) const override { session->next(); }
};

/// Delivers a text naming itself.
class TaggingDecoder final : public NSItemProviderDecoder {
public:
    explicit TaggingDecoder(QString tag, int deliveries = 1) : m_tag(std::move(tag)), m_deliveries(deliveries) {}
    void decode(const NSItemProviderDecodeSessionPtr &session) const override {
        for (int delivery = 0; delivery < m_deliveries; ++delivery)
            session->deliver(std::make_shared<DecodedString>(platform::AttributedString(m_tag)));
    }

private:
    QString m_tag;
    int m_deliveries;
};

/// Loads the plain-text item and gives up when its load comes back.
class GivingUpAfterLoadDecoder final : public NSItemProviderDecoder {
public:
    // The load's callback holds its own copy of the session pointer, so it can still call next()
    // after decode() has returned. It ignores both the item and the error: even a load that
    // succeeds counts as giving up.
    void decode(const NSItemProviderDecodeSessionPtr &session) const override {
        session->provider()->loadItem(QStringLiteral("public.plain-text"),
                                      [session](platform::ProvidedItem, platform::ErrorPointer) { session->next(); });
    }
};

// Keeps "not finished" apart from "finished with nothing": without a completion, calls is 0 and
// item stays a null string, while a completion with a null item sets item to "none".
struct Outcome {
    int calls = 0;
    QString item;
    NSItemProviderDecodeSessionPtr session;
};

// The completion writes through a reference to the outcome, so the caller's Outcome must stay
// alive until the queue has run the completion.
NSItemProviderDecodeSessionPtr makeSession(QList<NSItemProviderDecoderPtr> decoders, platform::ItemProviderPtr provider,
                                           Outcome &outcome) {
    return NSItemProviderDecodeSession::create(
        std::move(decoders), std::move(provider), platform::DispatchQueue::main(),
        [&outcome](const NSItemProviderDecodeSessionPtr &session, DecodedNSItemPtr item) {
            ++outcome.calls;
            outcome.session = session;
            outcome.item = item ? sharetests::describe(item) : QStringLiteral("none");
        });
}

// Runs the work with the log at trace level and sent to a scratch file, then returns the text of
// that file. The old level is read before it is changed so that it can be put back, and the log
// file path is cleared before the file is read. A file that can't be opened yields an empty
// string, which makes a contains() check fail rather than pass.
template <typename Work>
QString logged(Work &&work) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    const orvex::Logger::Level level = orvex::Log().level();
    orvex::Log().setLevel(orvex::Logger::Level::trace);
    orvex::Log().setLogFilePath(path);
    work();
    orvex::Log().setLogFilePath(std::nullopt);
    orvex::Log().setLevel(level);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(NSItemProviderDecodeSessionTests, TheFirstDecoderThatDeliversWinsAfterThoseBeforeGaveUp) {
    Outcome outcome;
    auto session = makeSession({std::make_shared<GivingUpDecoder>(), std::make_shared<GivingUpDecoder>(),
                                std::make_shared<TaggingDecoder>(QStringLiteral("third")),
                                std::make_shared<TaggingDecoder>(QStringLiteral("never asked"))},
                               platform::ItemProvider::create(), outcome);
    EXPECT_EQ(session->count(), 4);
    EXPECT_EQ(session->current(), 0);
    session->run();
    EXPECT_EQ(outcome.calls, 0);   // results arrive through the queue, never inside run()
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.item, QStringLiteral("string:third"));
    // The winner has index 2, yet the position reads 3: it stands one past the last decoder asked.
    // A 4 here would mean that the "never asked" decoder had its turn as well.
    EXPECT_EQ(session->current(), 3);
    EXPECT_EQ(outcome.session, session);
}

TEST(NSItemProviderDecodeSessionTests, AnEmptyDecoderListFinishesWithNothingAndSaysSo) {
    Outcome outcome;
    const platform::ItemProviderPtr provider = platform::ItemProvider::create();
    provider->registerString(QStringLiteral("public.plain-text"), QStringLiteral("x"));
    auto session = makeSession({}, provider, outcome);
    const QString log = logged([&] {
        // With no decoder to ask, the session still answers through the queue and not from inside
        // run(), hence the count of 0 just before the queue is drained.
        session->run();
        EXPECT_EQ(outcome.calls, 0);
        platform::DispatchQueue::main()->runUntilIdle();
    });
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.item, QStringLiteral("none"));
    EXPECT_TRUE(log.contains(QStringLiteral("Couldn't decode ItemProvider {types = (\"public.plain-text\")}"))) << qPrintable(log);
}

TEST(NSItemProviderDecodeSessionTests, WhenAllGiveUpTheAnswerComesOnlyAfterTheLast) {
    sharetests::LoadConductor conductor;
    const platform::ItemProviderPtr provider = platform::ItemProvider::create();
    // Tick 1 makes the conductor park the load; tick 0 would complete it at once and leave no
    // moment at which the session is still waiting.
    provider->registerItem(QStringLiteral("public.plain-text"), conductor.handler(QStringLiteral("x"), 1));
    Outcome outcome;
    auto session = makeSession({std::make_shared<GivingUpDecoder>(), std::make_shared<GivingUpAfterLoadDecoder>()},
                               provider, outcome);
    session->run();
    // The load is asked for on a worker thread, so the test waits until it is parked. Draining the
    // queue afterwards shows that the first decoder's giving up did not finish the session by
    // itself.
    ASSERT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return conductor.parkedCount() == 1; }));
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(outcome.calls, 0);
    conductor.releaseNextTick();
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.item, QStringLiteral("none"));
    // Both decoders were asked, so the position has reached the length of the list.
    EXPECT_EQ(session->current(), 2);
}

TEST(NSItemProviderDecodeSessionTests, ADecoderThatDeliversTwiceStillFinishesTheSessionOnce) {
    Outcome outcome;
    // Both deliveries happen inside one decode() call, before the queue is drained, so the session
    // has to drop the second one itself.
    auto session = makeSession({std::make_shared<TaggingDecoder>(QStringLiteral("twice"), 2)},
                               platform::ItemProvider::create(), outcome);
    session->run();
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.item, QStringLiteral("string:twice"));
}
