/*
 * Checks the value that points one identifier at another inside the settings store. Each alias
 * carries an identity of its own next to the original and target pair, and it travels as a
 * property dictionary. Copies share storage until one is written, equality looks at more than the
 * identity, and the hash stays the same when only the target changes.
 */
#include "LibraryManager/Models/SettingsParts/Alias.h"

#include <gtest/gtest.h>
#include <QSet>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(AliasTests, NewAliasesHaveSixDifferentIdentifiers) {
    const Alias a;
    const Alias b;
    // A set drops duplicates, so a size of 6 proves in one step that no two identifiers match,
    // within one alias or across both.
    const QSet<QString> identifiers{a.identifier(), a.originalIdentifier(), a.targetIdentifier(),
                                    b.identifier(), b.originalIdentifier(), b.targetIdentifier()};
    EXPECT_EQ(identifiers.size(), 6);
    EXPECT_EQ(a.storeIdentifier(), QStringLiteral("Settings"));
}

TEST(AliasTests, FromToSetsThePairAndKeepsAFreshIdentity) {
    const Alias alias(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_EQ(alias.originalIdentifier(), QStringLiteral("A"));
    EXPECT_EQ(alias.targetIdentifier(), QStringLiteral("B"));
    EXPECT_NE(alias.identifier(), QStringLiteral("A"));
    // A UUID written with hyphens and without braces has 36 characters, 32 digits and 4 hyphens.
    EXPECT_EQ(alias.identifier().size(), 36);
    EXPECT_EQ(alias.storeIdentifier(), QStringLiteral("Settings"));
}

TEST(AliasTests, DictionaryHoldsExactlyTheFourKeysAndReadsBack) {
    const Alias alias(QStringLiteral("A"), QStringLiteral("B"));
    const QVariantMap dictionary = alias.propertyDictionary();
    // QVariantMap returns its keys in ascending order, so the expected list has to be
    // alphabetical. An additional key would fail here as well as a missing one.
    EXPECT_EQ(dictionary.keys(), (QStringList{"identifier", "originalIdentifier", "storeIdentifier", "targetIdentifier"}));
    const Alias read = Alias::withPropertyDictionary(dictionary);
    EXPECT_EQ(read, alias);
    EXPECT_EQ(read.identifier(), alias.identifier());
    EXPECT_EQ(read.targetIdentifier(), QStringLiteral("B"));
}

TEST(AliasTests, SameIdentifierDifferentTargetIsUnequalButHashesAlike) {
    const Alias alias(QStringLiteral("A"), QStringLiteral("B"));
    Alias other = alias;
    EXPECT_TRUE(other.sharesStorage(alias));
    // The setter has to detach from the shared storage first, or the original alias would change
    // to C too.
    other.setTargetIdentifier(QStringLiteral("C"));
    EXPECT_EQ(alias.targetIdentifier(), QStringLiteral("B"));
    EXPECT_NE(other, alias);
    EXPECT_EQ(qHash(other), qHash(alias));
}

TEST(AliasTests, Description) {
    Alias alias(QStringLiteral("A"), QStringLiteral("B"));
    alias.setIdentifier(QStringLiteral("X"));
    EXPECT_EQ(alias.description(), QStringLiteral("Alias - X: Original A -> Target B."));
}
