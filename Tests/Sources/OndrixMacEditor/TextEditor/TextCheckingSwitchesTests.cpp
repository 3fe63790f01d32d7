/*
 * Checks which source decides a text checking switch and what gets written to the user defaults.
 * The switch objects share one UserDefaults, so a value stored by one can be read by another under
 * the same view identifier, while given values stay in the object that received them.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include "OndrixMacEditor/TextEditor/TextCheckingSwitches.h"
#include "Platform/Defaults/UserDefaults.h"

using ondrix::TextCheckingSwitches;
using ondrix::TextViewPreference;

namespace {

// The initial values: on for quote substitution alone, so an answer of true there can be told from
// a plain false.
bool textCheckingSwitchesQuotesOn(TextViewPreference preference) {
    return preference == TextViewPreference::quoteSubstitution;
}

} // namespace

// A switch reads, in order: off for a measuring view or for spell checking
// not yet allowed; the value stored under the view's identifier; the value
// this view was given; the initial value.
TEST(TextCheckingSwitchesTests, aSwitchReadsTheFirstSourceThatAnswers) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Kept in the temporary folder, away from a person's own settings. The folder is declared
    // first and so outlives the defaults.
    platform::UserDefaults defaults(QStringLiteral("TextCheckingSwitches"), folder.path());
    // The fields are the identifier, whether the view only measures, and whether spell checking is
    // allowed.
    const TextCheckingSwitches::Owner named{QStringLiteral("noteView"), false, true};
    // A separate object does the storing, so its values can reach the one under test only through
    // the defaults.
    TextCheckingSwitches stored(&textCheckingSwitchesQuotesOn);
    stored.setValue(TextViewPreference::dashSubstitution, true, named, defaults);
    stored.setValue(TextViewPreference::continuousSpellChecking, true, named, defaults);

    TextCheckingSwitches given(&textCheckingSwitchesQuotesOn);
    // The opposite of the stored value: true shows that the store answered, false that the given
    // value did.
    given.give(TextViewPreference::dashSubstitution, false);
    given.give(TextViewPreference::linkDetection, true);
    given.give(TextViewPreference::quoteSubstitution, false);
    const struct {
        const char *name;
        TextViewPreference preference;
        TextCheckingSwitches::Owner owner;
        bool expected;
    } cases[] = {
        {"stored under the identifier beats given", TextViewPreference::dashSubstitution, named, true},
        {"given without an identifier", TextViewPreference::dashSubstitution, {QString(), false, true}, false},
        {"given where nothing is stored", TextViewPreference::linkDetection, named, true},
        {"given beats the initial value", TextViewPreference::quoteSubstitution, named, false},
        {"a measuring view reads off", TextViewPreference::dashSubstitution, {QStringLiteral("noteView"), true, true}, false},
        {"spell checking not yet allowed", TextViewPreference::continuousSpellChecking,
         {QStringLiteral("noteView"), false, false}, false},
        {"spell checking allowed", TextViewPreference::continuousSpellChecking, named, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(given.value(c.preference, c.owner, defaults), c.expected) << c.name;

    TextCheckingSwitches fresh(&textCheckingSwitchesQuotesOn);
    EXPECT_TRUE(fresh.value(TextViewPreference::quoteSubstitution, {}, defaults)) << "the initial value";
    // Without a function for initial values, a switch nobody has set reads off.
    EXPECT_FALSE(TextCheckingSwitches(nullptr).value(TextViewPreference::quoteSubstitution, {}, defaults));

    // Giving and setting in a measuring view leave the defaults alone.
    fresh.give(TextViewPreference::textReplacement, true);
    fresh.setValue(TextViewPreference::spellingCorrection, true, {QStringLiteral("noteView"), true, true}, defaults);
    // Asks the defaults directly, since a measuring view would read off even if something had been
    // stored.
    for (const TextViewPreference preference : {TextViewPreference::textReplacement, TextViewPreference::spellingCorrection})
        EXPECT_FALSE(ondrix::storedTextViewPreference(defaults, preference, QStringLiteral("noteView")).has_value());
}
