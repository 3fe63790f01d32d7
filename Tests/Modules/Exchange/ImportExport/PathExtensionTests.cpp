/*
 * Checks how a path extension compares with file name text and with other extensions. By default
 * matching accepts just the all-lower and all-upper spellings, and the variants lists hand out the
 * same pair. A case-sensitive extension has its raw value as its single form. Equality and hashing
 * are tested against the same rule, since sets of extensions depend on both.
 */
#include "ImportExport/PathExtension.h"

#include <QSet>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using ondrix::PathExtension;

TEST(PathExtensionTests, MatchesOnlyTheLowerAndUpperCaseFormsUnlessCaseSensitive) {
    // The three case-sensitive Rmd rows accept the raw spelling alone, the reverse of the
    // insensitive constant, which rejects it.
    const struct {
        PathExtension extension;
        const char *text;
        bool matches;
    } cases[] = {
        {PathExtension::md, "md", true},
        {PathExtension::md, "MD", true},
        {PathExtension::md, "Md", false},   // mixed case is neither form
        {PathExtension::md, "mD", false},
        {PathExtension::md, "", false},
        {PathExtension::rmd, "rmd", true},
        {PathExtension::rmd, "RMD", true},
        {PathExtension::rmd, "Rmd", false}, // the raw value itself is mixed case
        {PathExtension(QStringLiteral("Rmd"), true), "Rmd", true},
        {PathExtension(QStringLiteral("Rmd"), true), "rmd", false},
        {PathExtension(QStringLiteral("Rmd"), true), "RMD", false},
        {PathExtension::ondrix, "ONDRIX", true},
        {PathExtension::evernote, "enex", true},
        {PathExtension(QStringLiteral("7z")), "7Z", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.extension.matches(QString::fromLatin1(c.text)), c.matches)
            << c.extension.rawValue().toStdString() << " / " << c.text;
}

TEST(PathExtensionTests, VariantsComePairwiseLowerThenUpper) {
    EXPECT_EQ(PathExtension::rmd.allVariants(), (QStringList{QStringLiteral("rmd"), QStringLiteral("RMD")}));
    EXPECT_EQ(PathExtension(QStringLiteral("Rmd"), true).allVariants(), QStringList{QStringLiteral("Rmd")});
    // A digit has no case, so both variants come out the same. The duplicate stays, which keeps
    // the count at two per extension.
    EXPECT_EQ(PathExtension(QStringLiteral("7")).allVariants(), (QStringList{QStringLiteral("7"), QStringLiteral("7")}));
    EXPECT_TRUE(PathExtension::allVariants({}).isEmpty());

    const QList<PathExtension> &family = PathExtension::allMarkdown();
    QStringList raw;
    for (const PathExtension &extension : family)
        raw.append(extension.rawValue());
    EXPECT_EQ(raw, (QStringList{"mdown", "markdown", "mkdn", "md", "mkd", "mdwn", "mdtxt", "mdtext", "txt", "text", "Rmd"}));
    const QStringList variants = PathExtension::allVariants(family);
    // Must hold before the loop indexes: 11 extensions give 22 variants, and the last one, Rmd at
    // index 10, fills slots 20 and 21 with rmd and RMD.
    ASSERT_EQ(variants.size(), 2 * family.size());
    for (qsizetype index = 0; index < family.size(); ++index) {
        EXPECT_EQ(variants[2 * index], family[index].rawValue().toLower());
        EXPECT_EQ(variants[2 * index + 1], family[index].rawValue().toUpper());
    }
}

TEST(PathExtensionTests, EqualityAndHashFollowTheComparisonRule) {
    // The md row pairs equal raw values that differ in case sensitivity alone, and they still
    // count as different.
    const struct {
        PathExtension a;
        PathExtension b;
        bool equal;
    } cases[] = {
        {PathExtension(QStringLiteral("json")), PathExtension(QStringLiteral("JSON")), true},
        {PathExtension(QStringLiteral("Rmd"), true), PathExtension(QStringLiteral("Rmd"), true), true},
        {PathExtension(QStringLiteral("Rmd"), true), PathExtension(QStringLiteral("rmd"), true), false},
        {PathExtension(QStringLiteral("md"), true), PathExtension(QStringLiteral("md"), false), false},
        {PathExtension::md, PathExtension::mkd, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.rawValue().toStdString() << " / " << c.b.rawValue().toStdString();
        if (c.equal) {
            // Unequal values may share a hash, so hashes are compared for equal pairs alone.
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
    // The two spellings collapse into one element only if hash and equality agree.
    EXPECT_EQ(QSet<PathExtension>({PathExtension::json, PathExtension(QStringLiteral("JSON"))}).size(), 1);
}
