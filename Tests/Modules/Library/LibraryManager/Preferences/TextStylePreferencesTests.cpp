/*
 * Checks that three text style choices are saved as raw texts in the shared suite and read back
 * from there. Reading goes through retrieve, which must give a usable style for a missing,
 * misspelt or non-text value, and saving goes through save. Most store tests plant values directly
 * in the suite or the own defaults to reach cases that save would not produce. The last test needs
 * no store, as it covers only the fixed symbols, tags and raw values.
 */
#include "LibraryManager/Preferences/TextStylePreferences.h"

#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Platform/Defaults/UserDefaults.h"

using namespace ondrix;

namespace {

class TextStylePreferencesTests : public ::testing::Test {
protected:
    // Writes past save, so a test can store texts and numbers that are no valid raw value.
    static void storeShared(const PreferenceKey &key, const QVariant &value) {
        platform::UserDefaults(Preferences::sharedSuiteName()).set(value, key.key());
    }

    librarytests::ScratchDefaults defaults;
};

} // namespace

TEST_F(TextStylePreferencesTests, NothingStoredGivesTheFirstCases) {
    EXPECT_EQ(retrieve<TokenStylePreference>(), TokenStylePreference::default_);
    EXPECT_EQ(retrieve<ListStylePreference>(), ListStylePreference::dash);
    EXPECT_EQ(retrieve<CheckedStylePreference>(), CheckedStylePreference::default_);
}

TEST_F(TextStylePreferencesTests, StoredValuesReadAsTheirExactRawValues) {
    // Each stored value is put under all three keys at once. For the list style, "Dash" and
    // "LIGHT" are texts but not exactly "dash", and they read as bullet. The number 1 reads as
    // dash, the same result as with nothing stored. The token and checked styles fall back to
    // their default in every row.
    const struct {
        const char *label;
        QVariant stored;
        ListStylePreference list;
        TokenStylePreference token;
        CheckedStylePreference checked;
    } cases[] = {
        {"raw values", QStringLiteral("bullet"), ListStylePreference::bullet, TokenStylePreference::default_,
         CheckedStylePreference::default_},
        {"capitalised text", QStringLiteral("Dash"), ListStylePreference::bullet, TokenStylePreference::default_,
         CheckedStylePreference::default_},
        {"a number", qint64(1), ListStylePreference::dash, TokenStylePreference::default_, CheckedStylePreference::default_},
        {"light in capitals", QStringLiteral("LIGHT"), ListStylePreference::bullet, TokenStylePreference::default_,
         CheckedStylePreference::default_},
    };
    for (const auto &c : cases) {
        storeShared(PreferenceKey::listStyle, c.stored);
        storeShared(PreferenceKey::tokenStyle, c.stored);
        storeShared(PreferenceKey::checkedStyle, c.stored);
        EXPECT_EQ(retrieve<ListStylePreference>(), c.list) << c.label;
        EXPECT_EQ(retrieve<TokenStylePreference>(), c.token) << c.label;
        EXPECT_EQ(retrieve<CheckedStylePreference>(), c.checked) << c.label;
    }
    // The same word that failed as "LIGHT" is accepted in its exact lower-case spelling.
    storeShared(PreferenceKey::tokenStyle, QStringLiteral("light"));
    storeShared(PreferenceKey::checkedStyle, QStringLiteral("grayedout"));
    EXPECT_EQ(retrieve<TokenStylePreference>(), TokenStylePreference::light);
    EXPECT_EQ(retrieve<CheckedStylePreference>(), CheckedStylePreference::grayedout);
}

TEST_F(TextStylePreferencesTests, SavedChoicesWinOverTheOwnDefaults) {
    platform::UserDefaults::standard().set(QStringLiteral("dash"), QStringLiteral("listStyle"));
    EXPECT_EQ(retrieve<ListStylePreference>(), ListStylePreference::dash);   // found in the own defaults
    // From here the suite holds its own list style, which hides the "dash" still lying in the own
    // defaults.
    save(ListStylePreference::bullet);
    save(CheckedStylePreference::strikethrough);
    save(TokenStylePreference::light);
    EXPECT_EQ(retrieve<ListStylePreference>(), ListStylePreference::bullet);
    EXPECT_EQ(retrieve<CheckedStylePreference>(), CheckedStylePreference::strikethrough);
    EXPECT_EQ(retrieve<TokenStylePreference>(), TokenStylePreference::light);
    EXPECT_EQ(platform::UserDefaults(Preferences::sharedSuiteName()).string(QStringLiteral("listStyle")), QStringLiteral("bullet"));
}

TEST(TextStylePreferenceValueTests, SymbolsTagsAndRawValues) {
    // The displayed characters, a round bullet and an en dash, differ from the plain ASCII marks
    // used for Markdown, so the two functions are not interchangeable.
    EXPECT_EQ(symbol(ListStylePreference::bullet), QString(QChar(0x2022)));
    EXPECT_EQ(symbol(ListStylePreference::dash), QString(QChar(0x2013)));
    EXPECT_EQ(markdownSymbol(ListStylePreference::bullet), QStringLiteral("*"));
    EXPECT_EQ(markdownSymbol(ListStylePreference::dash), QStringLiteral("-"));
    // Tags are plain numbers that differ from the raw texts: "grayedout" is what gets stored,
    // while its tag is 2.
    EXPECT_EQ(tag(CheckedStylePreference::grayedout), 2);
    EXPECT_EQ(tag(TokenStylePreference::light), 1);
    EXPECT_EQ(tag(ListStylePreference::dash), 0);
    EXPECT_EQ(rawValue(CheckedStylePreference::default_), QStringLiteral("default"));
    EXPECT_EQ(orvex::fromRawValue<CheckedStylePreference>(QStringLiteral("strikethrough")), CheckedStylePreference::strikethrough);
    // Matching a raw value respects case, so "Light" gives nothing instead of the light style.
    EXPECT_EQ(orvex::fromRawValue<TokenStylePreference>(QStringLiteral("Light")), std::nullopt);
    // Only emptiness is checked, which leaves the wording of the title free to change.
    EXPECT_FALSE(title(ListStylePreference::bullet).isEmpty());
}
