/*
 * Checks how backslash actions typed in a note, such as \date(yyyy), are found, run and replaced.
 * Parsing turns text into TextAction values with a name, ranges and a value map, and TextCommand
 * turns such an action into its output string. The transformers apply actions to attributed text
 * in a read-back pass and report changes through the results of the pass's context. Formats are
 * remembered in preferences from one run to the next, so the order of calls within a test matters.
 * The expected dates need a clock that reads 14 December 2026, 12:00.
 */
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "TextTransformation/Actions/HighlightActionTransformer.h"
#include "TextTransformation/Actions/TemplateActionTransformer.h"
#include "TextTransformation/Actions/TextAction.h"
#include "TextTransformation/Actions/TextCommand.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"

using namespace ondrix;
using namespace transformertest;
using platform::MutableAttributedString;
using platform::Range;

TEST(TextActionTests, ThePatternIsBuiltFromTheActionNames) {
    // The lookbehind asks for whitespace or the start of the text before the backslash, and \b
    // ends the name, so \dated is not taken for \date. The last group accepts either a closed pair
    // of brackets or no opening bracket at all, so an unclosed \date(x does not match.
    EXPECT_EQ(TextAction::RegExPattern::pattern({"date", "time", "now"}),
              R"((?<=\s|^)(?:\\)(date|time|now)\b(\(\s*(.*?)\s*\)|(?!\()))");
}

TEST(TextActionTests, ActionsAndTheirValuesAreParsed) {
    // An unescaped colon can split key from value, so HH:mm becomes the key HH with the value mm,
    // while HH\:mm stays whole under "default", as do a:b and 12:30. A comma without keys around
    // it, as in one,two, does not split either. The content ends at the first closing bracket, so
    // (x) y) yields x.
    const struct {
        QString text;
        QStringList actions;
        QMap<QString, QString> values;
    } cases[] = {
        {"\\date", {"date"}, {}},
        {"x\\date", {}, {}},
        {"a \\date(HH\\:mm)", {"date"}, {{"default", "HH:mm"}}},
        {"\\time(HH:mm)", {"time"}, {{"HH", "mm"}}},
        {"\\time(a:b)", {"time"}, {{"default", "a:b"}}},
        {"\\time(12:30)", {"time"}, {{"default", "12:30"}}},
        {"\\date(format: d MMM, locale: de)", {"date"}, {{"format", "d MMM"}, {"locale", "de"}}},
        {"\\date(one,two)", {"date"}, {{"default", "one,two"}}},
        {"\\date(a\\, b)", {"date"}, {{"default", "a, b"}}},
        {"\\date(x) y)", {"date"}, {{"default", "x"}}},
        {"\\Date", {}, {}},
        {"\\dated", {}, {}},
        {"\\date(ESCAPED-COMMA)", {"date"}, {{"default", ","}}},
    };
    for (const auto &c : cases) {
        const QList<TextAction> actions = TextAction::parse(c.text);
        QStringList names;
        for (const TextAction &action : actions)
            names.append(action.action);
        EXPECT_EQ(names, c.actions) << c.text.toStdString();
        // first() must not be called on an empty list, and three of the cases expect no action.
        if (!actions.isEmpty()) {
            EXPECT_EQ(actions.first().values, c.values) << c.text.toStdString();
        }
    }
    const TextAction bare = TextAction::parse("\\now").first();
    EXPECT_EQ(bare.range, Range(0, 4));
    EXPECT_FALSE(bare.valueContentRange);
    // Ranges are a start and a length. In \now( x ) the full value starts at 4 and spans the 5
    // characters of "( x )", while the content is only the x at 6, because the pattern keeps the
    // surrounding spaces out of its inner group.
    const TextAction valued = TextAction::parse("\\now( x )").first();
    EXPECT_EQ(valued.fullValueRange, Range(4, 5));
    EXPECT_EQ(valued.valueContentRange, Range(6, 1));
}

TEST(TextCommandTests, FormatsAreUsedRememberedAndReset) {
    ScratchEnvironment environment;
    // The typed text must hold a known action: neither the parsed list nor the command is checked
    // before it is used.
    const auto run = [](const QString &typed) {
        return TextCommand::from(TextAction::parse(typed).first())->execute();
    };
    EXPECT_EQ(run("\\date(yyyy-MM-dd)"), "2026-12-14");
    // Without a value the command falls back to the format that the call before stored.
    EXPECT_EQ(run("\\date"), "2026-12-14");
    EXPECT_EQ(run("\\time(HH\\:mm)"), "12:00");
    // The format is stored after unescaping, so the backslash before the colon is gone.
    EXPECT_EQ(Preferences::string(PreferenceKey(TextCommand::defaultTimeFormat(), true)), QString("HH:mm"));
    EXPECT_EQ(run("\\time"), "12:00");
    // The word reset is not taken as a format; it removes the stored one, so the preference reads
    // as empty afterwards.
    run("\\time(reset)");
    EXPECT_FALSE(Preferences::string(PreferenceKey(TextCommand::defaultTimeFormat(), true)));
    // The offset moves the day but is not remembered as a format: the output still follows
    // yyyy-MM-dd from the first call.
    EXPECT_EQ(run("\\date(in: tomorrow)"), "2026-12-15");
    // A lone word is the format, not an offset.
    EXPECT_EQ(run("\\date(yyyy)"), "2026");
    // Built by hand because parsing does not yield an action for \Date. It shows that the command
    // lookup is case-sensitive in its own right.
    const TextAction capitalised{Range(0, 5), Range(5, 0), std::nullopt, "Date", {}};
    EXPECT_FALSE(TextCommand::from(capitalised));
}

TEST(ActionTransformerTests, CommandsReadAndRememberFormatsInTheContextsPreferences) {
    ScratchEnvironment environment;
    const PreferenceKey sharedDateFormat(TextCommand::defaultDateFormat(), true);
    Preferences::set(QString("dd.MM."), sharedDateFormat);
    // One object serves all the passes below, so each case starts from the format the case before
    // left behind: yyyy gives 2026, MM gives 12 and stays for the next bare \date, and reset then
    // clears it.
    auto own = std::make_shared<MemoryTransformPreferences>();
    own->values.insert(TextCommand::defaultDateFormat(), QString("yyyy"));
    const struct {
        QString typed;
        QString expected;
        QVariant rememberedDateFormat;   // in the context's preferences afterwards
    } cases[] = {
        {"\\date", "2026", QString("yyyy")},
        {"\\date(MM)", "12", QString("MM")},
        {"\\date", "12", QString("MM")},
        {"\\date(reset)", "Dec 14, 2026", QVariant()},
    };
    ActionTransformer transformer(genericSheet());
    for (const auto &c : cases) {
        const auto pass = context();
        pass->setPreferences(own);
        MutableAttributedString typed(c.typed);
        readBack(transformer, typed, pass);
        EXPECT_EQ(typed.string(), c.expected) << c.typed.toStdString();
        // After the reset the key is gone, and value() returns an invalid QVariant for an absent
        // key.
        EXPECT_EQ(own->values.value(TextCommand::defaultDateFormat()), c.rememberedDateFormat) << c.typed.toStdString();
    }
    // The library's preferences were neither read nor changed.
    EXPECT_EQ(Preferences::string(sharedDateFormat), QString("dd.MM."));
    // This pass is given no preferences of its own, so the shared dd.MM. applies and yields 14.12.
    MutableAttributedString standard("\\date");
    readBack(transformer, standard);
    EXPECT_EQ(standard.string(), "14.12.");
}

TEST(ActionTransformerTests, CommandsAreReplacedOutsideBlockingRunsOnly) {
    ScratchEnvironment environment;
    Preferences::set(QString("yyyy-MM-dd"), PreferenceKey(TextCommand::defaultDateFormat(), true));
    ActionTransformer transformer(genericSheet());
    MutableAttributedString typed("on \\date ok");
    const auto pass = context();
    readBack(transformer, typed, pass);
    EXPECT_EQ(typed.string(), "on 2026-12-14 ok");
    // Replacing an action must raise this flag in the results of the context that was passed in.
    EXPECT_TRUE(pass->results().paragraphChildrenWereAlteredByMarkdown);

    // Neither part matches the pattern: \dates fails at the word boundary, and \date(x lacks its
    // closing bracket.
    MutableAttributedString unknown("\\dates \\date(x");
    readBack(transformer, unknown);
    EXPECT_EQ(unknown.string(), "\\dates \\date(x");

    // The same \date is tried under three conditions that each block it alone: link metadata on
    // the run, a preformatted paragraph, and the context made with both flags set.
    MutableAttributedString linked(withMetadata("\\date", InlineMetadata::link("https://example.com")));
    readBack(transformer, linked);
    EXPECT_EQ(linked.string(), "\\date");
    MutableAttributedString preformatted("\\date");
    readBack(transformer, preformatted, context(), ParagraphStyle::preformatted(PreformattedContentType::text, 0));
    EXPECT_EQ(preformatted.string(), "\\date");
    MutableAttributedString deleted("\\date");
    readBack(transformer, deleted, context(true, true));
    EXPECT_EQ(deleted.string(), "\\date");
}

TEST(TemplateActionTransformerTests, ProvidersReplaceActionsLastFirst) {
    ClipboardTransformer clipboard(genericSheet());
    clipboard.setContentProvider([](const TextAction &) { return QString("a long clipboard text"); });
    // Each 10-character action grows to 21 characters. The second starts at 15, so replacing the
    // first one first would move it to 26 and leave its parsed range pointing at the wrong text.
    MutableAttributedString text("\\clipboard and \\clipboard");
    readBack(clipboard, text);
    EXPECT_EQ(text.string(), "a long clipboard text and a long clipboard text");

    EventTransformer event(genericSheet());
    // With this switch on, an action for which the provider returns nothing is removed. Only the
    // action itself goes, so the spaces on both sides of \event-date stay and "Meeting  about" has
    // two.
    event.setReplaceByEmptyStringIfNeeded(true);
    event.setEventProvider([](const TextAction &action) -> std::optional<QString> {
        if (action.action == "event-title")
            return QString("Review");
        return std::nullopt;
    });
    MutableAttributedString meeting("Meeting \\event-date about \\event-title");
    const auto pass = context();
    readBack(event, meeting, pass);
    EXPECT_EQ(meeting.string(), "Meeting  about Review");
    EXPECT_TRUE(pass->results().paragraphChildrenWereAlteredByMarkdown);

    // Without a provider and without the switch the action stays as typed, and the altered flag
    // must stay unset.
    EventTransformer keeping(genericSheet());
    MutableAttributedString kept("\\event-title");
    const auto unchanged = context();
    readBack(keeping, kept, unchanged);
    EXPECT_EQ(kept.string(), "\\event-title");
    EXPECT_FALSE(unchanged->results().paragraphChildrenWereAlteredByMarkdown);

    SharedContentTransformer shared(genericSheet());
    shared.setSharedContentProvider([](const TextAction &) {
        return platform::AttributedString("shared", {{"bold", true}});
    });
    MutableAttributedString withShared("x \\shared-content");
    readBack(shared, withShared);
    EXPECT_EQ(withShared.string(), "x shared");
    // Index 3 is the h of "shared", so the provider's attributes must arrive along with its
    // characters.
    EXPECT_TRUE(withShared.attribute("bold", 3).isValid());
}

TEST(HighlightActionTransformerTests, ActionsAreColouredNeverChanged) {
    HighlightActionTransformer transformer(genericSheet(), std::nullopt);
    MutableAttributedString text("\\date and \\shared-content");
    transformer.setTransformContext(context());
    transformer.transformToView(text, ParagraphStyle::body(0), {});
    EXPECT_EQ(text.string(), "\\date and \\shared-content");
    // Index 0 lies in \date, 12 in \shared-content and 6 in the plain word "and", which must get
    // no colour.
    const QVariant colour = text.attribute(platform::TextAttributeName::foregroundColor, 0);
    ASSERT_TRUE(colour.canConvert<platform::Color>());
    EXPECT_EQ(colour.value<platform::Color>(), platform::Color::withWhite(1.0, 0.5));
    EXPECT_TRUE(text.attribute(platform::TextAttributeName::foregroundColor, 12).isValid());
    EXPECT_FALSE(text.attribute(platform::TextAttributeName::foregroundColor, 6).isValid());
}

TEST(TemplateActionTransformerTests, ActionsInsideProvidedContentAreNeverExecuted) {
    ScratchEnvironment environment;
    SharedContentTransformer shared(genericSheet());
    shared.setSharedContentProvider([](const TextAction &) {
        return platform::AttributedString("copied \\clipboard and \\date");
    });
    // All three passes work on this one string. The inserted \clipboard and \date look like typed
    // actions, yet the later transformers must leave them alone, so whatever tells them apart has
    // to travel with the text from pass to pass.
    MutableAttributedString text("\\shared-content");
    readBack(shared, text);
    ASSERT_EQ(text.string(), "copied \\clipboard and \\date");

    ClipboardTransformer clipboard(genericSheet());
    clipboard.setContentProvider([](const TextAction &) { return QString("SECRET"); });
    readBack(clipboard, text);
    ActionTransformer commands(genericSheet());
    readBack(commands, text);
    EXPECT_EQ(text.string(), "copied \\clipboard and \\date");
}
