/*
 * Checks how queued list updates are combined and which one is performed next. A test fills a
 * queue, asks for the next update, and compares both the update taken and what remains, since the
 * call changes the queue it is given. Updates are turned into short strings to make the tables
 * readable. Completion handlers are followed through merging and dropping, and the animation flag
 * and priority of the update kinds are checked on their own.
 */
#include "DataSources/SectionList/SectionListUpdate.h"

#include <gtest/gtest.h>

using ondrix::DeferredSectionListUpdate;
using ondrix::SectionListUpdate;
using U = ondrix::SectionListUpdate;

namespace {

// A short readable form of an update: its kind, identifiers and flags.
QString described(const SectionListUpdate &update) {
    // Writes one digit per flag in the order given, so a select that scrolls to visible without
    // animation ends in "/10".
    const auto flags = [](std::initializer_list<bool> values) {
        QString text;
        for (const bool value : values)
            text += value ? u'1' : u'0';
        return text;
    };
    // as() gives a null pointer when the update is of another kind, so the tests below run in turn
    // until one fits.
    if (const auto *u = update.as<U::ReloadAll>())
        return "reloadAll/" + flags({u->animated});
    if (const auto *u = update.as<U::Reload>())
        return "reload " + u->sectionIdentifiers.join(',') + "/" + flags({u->animated});
    if (const auto *u = update.as<U::Move>())
        return "move " + u->sectionIdentifiers.join(',');
    if (const auto *u = update.as<U::Merge>())
        return "merge " + u->sectionIdentifiers.join(',');
    if (const auto *u = update.as<U::Edit>())
        return "edit " + u->sectionIdentifier;
    if (const auto *u = update.as<U::Select>())
        return "select " + u->sectionIdentifiers.join(',') + "/" + flags({u->scrollToVisible, u->animated});
    if (update.as<U::SelectText>())
        return "selectText";
    if (update.as<U::Show>())
        return "show";
    if (const auto *u = update.as<U::Scroll>())
        return "scroll " + u->location.topSectionIdentifier();
    return "?";
}

QStringList described(const QList<DeferredSectionListUpdate> &queue) {
    QStringList result;
    for (const auto &deferred : queue)
        result << described(deferred.update);
    return result;
}

} // namespace

TEST(SectionListUpdateTests, CoalescesAndTakesTheNextUpdateInItsFixedOrder) {
    // Updates of one kind merge: reloads of a (still) and of b, a (animated) become "a,b/1", with
    // no repeated identifier and animated if either was. A still reload-all swallows a queued
    // reload, while an animated one leaves it to follow but drops the move. The rest comes back in
    // the order it would be taken, not as queued: scroll, select, merge, move leaves move, merge,
    // select, scroll.
    const struct {
        const char *name;
        QList<SectionListUpdate> queued;
        QString taken;
        QStringList left;
    } cases[] = {
        {"single", {U::Move{{"a"}}}, "move a", {}},
        {"two reloads", {U::Reload{{"a"}, false}, U::Reload{{"b", "a"}, true}}, "reload a,b/1", {}},
        {"selects merge and scroll",
         {U::Select{{"a"}, false, false}, U::Select{{"b"}, true, false}}, "select a,b/10", {}},
        {"edit beats a later scroll", {U::Edit{"e", false}, U::Scroll{{"s", 0}, false}}, "edit e", {}},
        {"edit replaces an earlier scroll", {U::Scroll{{"s", 0}, false}, U::Edit{"e", false}}, "edit e", {}},
        {"the newer of two scrolls", {U::Scroll{{"s", 0}, false}, U::Scroll{{"t", 0}, false}}, "scroll t", {}},
        {"select before edit", {U::Select{{"a"}, false, false}, U::Edit{"e", false}}, "select a/00", {"edit e"}},
        {"animated reload-all wins", {U::ReloadAll{false}, U::ReloadAll{true}}, "reloadAll/1", {}},
        {"animated reload-all stays", {U::ReloadAll{true}, U::ReloadAll{false}}, "reloadAll/1", {}},
        {"animated reload-all drops a show",
         {U::ReloadAll{true}, U::Reload{{"a"}, false}, U::Move{{"m"}}, U::Show{{}}}, "reloadAll/1", {"reload a/0"}},
        {"animated reload-all keeps a scroll",
         {U::ReloadAll{true}, U::Reload{{"a"}, false}, U::Move{{"m"}}, U::Scroll{{"s", 0}, false}}, "reloadAll/1",
         {"reload a/0", "scroll s"}},
        {"still reload-all drops the reload", {U::ReloadAll{false}, U::Reload{{"a"}, false}}, "reloadAll/0", {}},
        {"reload leaves the rest in order",
         {U::Scroll{{"s", 0}, false}, U::Select{{"x"}, true, true}, U::Merge{{"g"}}, U::Move{{"m"}},
          U::Reload{{"r"}, false}},
         "reload r/0", {"move m", "merge g", "select x/11", "scroll s"}},
        {"select leaves only the other kind",
         {U::Select{{"x"}, false, false}, U::SelectText{{"n", platform::Range(0, 1)}}}, "select x/00", {"selectText"}},
    };
    for (const auto &testCase : cases) {
        QList<DeferredSectionListUpdate> queue;
        for (const SectionListUpdate &update : testCase.queued)
            queue.append(DeferredSectionListUpdate(update));
        // Besides removing the update it returns, the call also removes those merged into it or
        // made pointless, so the queue can shrink by more than one.
        const auto taken = ondrix::nextUpdateToPerform(queue);
        ASSERT_TRUE(taken) << testCase.name;
        EXPECT_EQ(described(taken->update), testCase.taken) << testCase.name;
        EXPECT_EQ(described(queue), testCase.left) << testCase.name;
    }
    QList<DeferredSectionListUpdate> empty;
    EXPECT_FALSE(ondrix::nextUpdateToPerform(empty));
}

TEST(SectionListUpdateTests, AMergedUpdateCarriesTheNewerHandlerAndDroppedOnesNeverRun) {
    QStringList ran;
    const auto handler = [&ran](const char *name) { return [&ran, name] { ran << name; }; };
    // Three reloads merge into one. The third has no handler and does not erase the second's, so
    // "newer" is the one that survives. The edit displaces the scroll together with its handler.
    QList<DeferredSectionListUpdate> queue{
        DeferredSectionListUpdate(U::Reload{{"a"}, false}, handler("older")),
        DeferredSectionListUpdate(U::Reload{{"b"}, false}, handler("newer")),
        DeferredSectionListUpdate(U::Reload{{"c"}, false}),
        DeferredSectionListUpdate(U::Scroll{{"s", 0}, false}, handler("dropped scroll")),
        DeferredSectionListUpdate(U::Edit{"e", false}, handler("edit")),
    };
    auto taken = ondrix::nextUpdateToPerform(queue);
    ASSERT_TRUE(taken && taken->completionHandler);
    taken->completionHandler();
    ASSERT_EQ(queue.size(), 1);
    queue.front().completionHandler();
    // Cleared before the check, so that a handler run on removal from the queue would show up in
    // the list too.
    queue.clear();
    EXPECT_EQ(ran, (QStringList{"newer", "edit"}));
}

TEST(SectionListUpdateTests, AnimationAndPriorityFollowTheCase) {
    // A select that scrolls without animation has priority 400, and an animated one that does not
    // scroll has 100. These numbers are not the order of taking: an edit has 500, yet the first
    // test takes a select before it.
    const struct { SectionListUpdate update; bool animated; int priority; } cases[] = {
        {U::ReloadAll{true}, true, 1000},  {U::Reload{{}, false}, false, 900}, {U::Move{}, true, 800},
        {U::Merge{}, false, 700},          {U::Edit{}, true, 500},             {U::Select{{}, true, false}, false, 400},
        {U::Select{{}, false, true}, true, 100}, {U::SelectText{}, false, 50}, {U::Show{}, true, 150},
        {U::Scroll{{}, true}, true, 200},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(testCase.update.isAnimated(), testCase.animated) << described(testCase.update).toStdString();
        EXPECT_EQ(testCase.update.priority(), testCase.priority) << described(testCase.update).toStdString();
    }
}
