/*
 * Checks how typed preferences are looked up, written, removed and migrated across three layers. A
 * shared key is looked up in the app group's suite, then in the process's own defaults, then among
 * registered defaults; a local key skips the suite. The tests set up one layer directly through
 * the suite and own helpers and read through Preferences, or the other way round, so that a wrong
 * layer shows. The final test covers the key type, whose identity is its text and not its shared
 * flag.
 */
#include "LibraryManager/Preferences/Preferences.h"

#include <QDateTime>
#include <QUuid>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Platform/Defaults/UserDefaults.h"

using namespace ondrix;

namespace {

/// Registered defaults live for the whole process: every test uses keys of
/// its own.
QString uniqueText(const char *name) {
    // The identifier is appended as 32 hexadecimal digits without braces or dashes, so two calls
    // with the same name give different keys.
    return QString::fromLatin1(name) + QUuid::createUuid().toString(QUuid::Id128);
}

class PreferencesTests : public ::testing::Test {
protected:
    // Both helpers reach a store directly, past the lookup order of Preferences, so a test can
    // tell which layer really holds a value.
    [[nodiscard]] static platform::UserDefaults suite() { return platform::UserDefaults(Preferences::sharedSuiteName()); }
    [[nodiscard]] static platform::UserDefaults &own() { return platform::UserDefaults::standard(); }

    librarytests::ScratchDefaults defaults;
};

} // namespace

TEST_F(PreferencesTests, TheSharedSuiteIsTheAppGroup) {
    EXPECT_EQ(Preferences::sharedSuiteName(), LibraryManager::appGroupIdentifier());
    const PreferenceKey key(uniqueText("shared"), true);
    Preferences::set(QStringLiteral("value"), key);
    // The suite's file lies in the scratch folder, so shared writes in these tests stay inside it.
    EXPECT_TRUE(suite().filePath().startsWith(defaults.folder().path()));
    EXPECT_EQ(suite().object(key.key()), QVariant(QStringLiteral("value")));
    EXPECT_FALSE(own().object(key.key()).isValid());
}

TEST_F(PreferencesTests, ASharedKeyIsFoundInTheOwnDefaultsUntilTheSuiteHasIt) {
    const QString text = uniqueText("flag");
    const PreferenceKey shared(text, true);
    own().set(qint64(3), text);
    EXPECT_EQ(Preferences::value(shared), QVariant(qint64(3)));
    EXPECT_EQ(Preferences::integer(shared), 3);
    EXPECT_EQ(Preferences::boolValue(shared), true);

    // Zero counts as a stored value, not as a missing one: the suite's 0 must hide the own 3, and
    // the Boolean turns from true to false.
    Preferences::set(qint64(0), shared);   // now in the suite, which wins
    EXPECT_EQ(Preferences::value(shared), QVariant(qint64(0)));
    EXPECT_EQ(Preferences::boolValue(shared), false);
    EXPECT_EQ(own().object(text), QVariant(qint64(3)));

    // The same text as a local key reads the own defaults.
    EXPECT_EQ(Preferences::value(PreferenceKey(text)), QVariant(qint64(3)));

    // Removing the shared value uncovers the own one again.
    Preferences::remove(shared);
    EXPECT_FALSE(suite().object(text).isValid());
    EXPECT_EQ(Preferences::value(shared), QVariant(qint64(3)));
}

TEST_F(PreferencesTests, RegisteredDefaultsAreTheLastFallbackAndMatchByText) {
    const QString text = uniqueText("registered");
    // Registered with a local key but read with a shared one: the registration is found because
    // only the text is compared. The value stored next goes to the own defaults, which come before
    // the registered layer.
    Preferences::registerDefault(QStringLiteral("fallback"), PreferenceKey(text));
    EXPECT_EQ(Preferences::string(PreferenceKey(text, true)), QStringLiteral("fallback"));
    Preferences::set(QStringLiteral("stored"), PreferenceKey(text));
    EXPECT_EQ(Preferences::string(PreferenceKey(text, true)), QStringLiteral("stored"));
    // Registered again: the new value replaces the old.
    const QString other = uniqueText("replaced");
    Preferences::registerDefault(1, PreferenceKey(other));
    Preferences::registerDefault(2, PreferenceKey(other));
    EXPECT_EQ(Preferences::integer(PreferenceKey(other)), 2);
}

TEST_F(PreferencesTests, TypedLookupsConvertStoredValuesButNotRegisteredOnes) {
    // Each row gives one value and the answers of the three readers, where nullopt means no
    // answer. Stored values are converted: 2.75 reads as true, 2 and 2.75, and "YES" as true but 0
    // as a number. Registered values answer only the reader of their own kind, so a registered 5
    // is no Boolean and no double.
    const struct {
        const char *label;
        QVariant value;
        bool registered;
        std::optional<bool> boolean;
        std::optional<qint64> integer;
        std::optional<double> number;
    } cases[] = {
        {"stored number as Boolean", qint64(2), false, true, 2, 2.0},
        {"stored zero", qint64(0), false, false, 0, 0.0},
        {"stored numeric text", QStringLiteral("42"), false, true, 42, 42.0},
        {"stored other text", QStringLiteral("no"), false, false, 0, 0.0},
        {"stored YES", QStringLiteral("YES"), false, true, 0, 0.0},
        {"stored real", 2.75, false, true, 2, 2.75},
        {"stored Boolean", true, false, true, 1, 1.0},
        {"registered Boolean", true, true, true, std::nullopt, std::nullopt},
        {"registered integer", qint64(5), true, std::nullopt, 5, std::nullopt},
        {"registered int", 5, true, std::nullopt, 5, std::nullopt},
        {"registered double", 1.5, true, std::nullopt, std::nullopt, 1.5},
        {"registered text", QStringLiteral("1"), true, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // A new key for each row keeps a value registered by one row from answering for another.
        const PreferenceKey key(uniqueText("typed"));
        if (c.registered)
            Preferences::registerDefault(c.value, key);
        else
            Preferences::set(c.value, key);
        EXPECT_EQ(Preferences::boolValue(key), c.boolean) << c.label;
        EXPECT_EQ(Preferences::integer(key), c.integer) << c.label;
        EXPECT_EQ(Preferences::doubleValue(key), c.number) << c.label;
    }
    // With nothing stored or registered, the answer is nullopt rather than false or 0, so callers
    // can tell an absent value from a zero.
    EXPECT_EQ(Preferences::boolValue(PreferenceKey(uniqueText("nothing"))), std::nullopt);
    EXPECT_EQ(Preferences::floatValue(PreferenceKey(uniqueText("nothing"))), std::nullopt);
    const PreferenceKey single(uniqueText("float"));
    // 0.5 has an exact binary form, so it can pass through a double and still compare equal as a
    // float.
    Preferences::set(0.5f, single);
    EXPECT_EQ(Preferences::floatValue(single), 0.5f);
}

TEST_F(PreferencesTests, ReadersOfAKindGiveNothingForAnotherKind) {
    const PreferenceKey text(uniqueText("text"));
    const PreferenceKey data(uniqueText("data"));
    const PreferenceKey date(uniqueText("date"));
    const PreferenceKey list(uniqueText("list"));
    const PreferenceKey mixed(uniqueText("mixed"));
    const PreferenceKey map(uniqueText("map"));
    Preferences::set(QStringLiteral("words"), text);
    Preferences::set(QByteArray("bytes"), data);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    Preferences::set(QVariant(moment), date);
    Preferences::set(QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}), list);
    Preferences::set(QVariant(QVariantList{QStringLiteral("a"), qint64(1)}), mixed);
    Preferences::set(QVariant(QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}), map);

    EXPECT_EQ(Preferences::string(text), QStringLiteral("words"));
    EXPECT_EQ(Preferences::string(data), std::nullopt);
    EXPECT_EQ(Preferences::data(data), QByteArray("bytes"));
    EXPECT_EQ(Preferences::data(text), std::nullopt);
    EXPECT_EQ(Preferences::date(date), platform::Date::fromQDateTime(moment));
    EXPECT_EQ(Preferences::date(text), std::nullopt);
    EXPECT_EQ(Preferences::array<QString>(list), (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // One integer among the texts rejects the whole list; the element is neither converted to "1"
    // nor left out.
    EXPECT_EQ(Preferences::array<QString>(mixed), std::nullopt);
    EXPECT_EQ(Preferences::array<QString>(text), std::nullopt);
    EXPECT_EQ(Preferences::dictionary<QString>(map), (QMap<QString, QString>{{QStringLiteral("k"), QStringLiteral("v")}}));
    EXPECT_EQ(Preferences::dictionary<qint64>(map), std::nullopt);
    // QVariant elements would accept any contents, so it is the container that fails here: a list
    // is not a dictionary.
    EXPECT_EQ(Preferences::dictionary<QVariant>(list), std::nullopt);
    EXPECT_EQ(Preferences::value<QString>(text, QStringLiteral("default")), QStringLiteral("words"));
    // The fallback also applies when a value exists but is of another kind, here bytes read as
    // text.
    EXPECT_EQ(Preferences::value<QString>(data, QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_EQ(Preferences::globalDefaults(), std::nullopt);
}

TEST_F(PreferencesTests, WritingNothingRemovesTheKeyAndTextsStayTexts) {
    const PreferenceKey key(uniqueText("written"), true);
    // C++ prefers converting a character pointer to bool over building a QString from it, so a
    // Boolean overload could silently take this call and store true.
    Preferences::set("plain text", key);   // not a Boolean
    EXPECT_EQ(Preferences::string(key), QStringLiteral("plain text"));
    // An invalid QVariant acts as a removal. Neither the own defaults nor a registered value has
    // this key, so nothing is left to fall back on.
    Preferences::set(QVariant(), key);
    EXPECT_FALSE(Preferences::value(key).isValid());

    const PreferenceKey location(uniqueText("url"));
    // The blank in the path checks that a file URL comes back unchanged from storage.
    Preferences::set(QUrl::fromLocalFile(QStringLiteral("/tmp/some file")), location);
    EXPECT_EQ(Preferences::url(location), QUrl::fromLocalFile(QStringLiteral("/tmp/some file")));
    // An empty optional clears the key just as an invalid QVariant does, rather than storing an
    // empty URL.
    Preferences::set(std::optional<QUrl>(), location);
    EXPECT_EQ(Preferences::url(location), std::nullopt);
    EXPECT_FALSE(Preferences::value(location).isValid());
}

TEST_F(PreferencesTests, MigrationCarriesOwnValuesIntoTheSuiteOnlyWhereItHasNone) {
    // The three keys cover the three outcomes: a shared key the suite lacks, a shared key the
    // suite already has, and a local key that must not be carried over.
    const PreferenceKey missing(uniqueText("missing"), true);
    const PreferenceKey present(uniqueText("present"), true);
    const PreferenceKey local(uniqueText("local"));
    own().set(QStringLiteral("own"), missing.key());
    own().set(QStringLiteral("own"), present.key());
    suite().set(QStringLiteral("suite"), present.key());
    own().set(QStringLiteral("own"), local.key());
    Preferences::migrateIfNeeded({missing, present, local});
    EXPECT_EQ(suite().object(missing.key()), QVariant(QStringLiteral("own")));
    // A value already in the suite is kept, so migration cannot overwrite a newer shared choice
    // with an old own one.
    EXPECT_EQ(suite().object(present.key()), QVariant(QStringLiteral("suite")));
    EXPECT_FALSE(suite().object(local.key()).isValid());
    EXPECT_EQ(own().object(local.key()), QVariant(QStringLiteral("own")));
}

TEST(PreferenceKeyTests, KeysCompareByTheirTextAlone) {
    const PreferenceKey shared(QStringLiteral("listStyle"), true);
    const PreferenceKey local(QStringLiteral("listStyle"));
    EXPECT_EQ(shared, local);
    // Equal keys must have equal hashes or hashed containers would miss them, so the shared flag
    // has to stay out of qHash as long as it stays out of the comparison.
    EXPECT_EQ(qHash(shared), qHash(local));
    EXPECT_FALSE(local.isShared());
    EXPECT_EQ(rawValue(shared), QStringLiteral("listStyle"));
    // The raw value holds only the text, so a key rebuilt from it is local even if the original
    // was shared.
    const std::optional<PreferenceKey> fromRaw = orvex::fromRawValue<PreferenceKey>(QStringLiteral("x"));
    ASSERT_TRUE(fromRaw);
    EXPECT_FALSE(fromRaw->isShared());
    EXPECT_TRUE(PreferenceKey::tokenStyle.isShared());
    EXPECT_EQ(PreferenceKey::checkedStyle.key(), QStringLiteral("checkedStyle"));
}
