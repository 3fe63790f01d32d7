/*
 * Pins the exact texts of the type identifiers and pasteboard types, and the helpers that turn
 * identifiers into file extensions, string lists and string-keyed dictionaries. These texts are
 * what other programs and stored data are matched against, so a changed letter makes a different
 * type. The tests also cover the way back, from a file URL to an identifier.
 */
#include "NSItemProvider/UniformTypeIdentifier.h"

#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>
#include "NSItemProvider/PasteboardType.h"
#include "Support/TestSupport.h"

using ondrix::UniformTypeIdentifier;

// The capitals follow no single pattern: "sectiontext" and "internallink" are all lower case,
// while "tableCells" and "fileAttachment" are not. Making them uniform would break the match with
// data already written under these names.
TEST(UniformTypeIdentifierTests, TheOwnIdentifiersKeepTheCaseOfTheirSuffixes) {
    const struct {
        const UniformTypeIdentifier &identifier;
        const char *text;
    } cases[] = {
        {UniformTypeIdentifier::ondrixDocument(), "com.tarvelo.ondrix.document"},
        {UniformTypeIdentifier::ondrixSection(), "com.tarvelo.ondrix.section"},
        {UniformTypeIdentifier::ondrixParagraph(), "com.tarvelo.ondrix.paragraph"},
        {UniformTypeIdentifier::ondrixSmartOverview(), "com.tarvelo.ondrix.smartOverview"},
        {UniformTypeIdentifier::ondrixSidebarItem(), "com.tarvelo.ondrix.sidebarItem"},
        {UniformTypeIdentifier::ondrixDay(), "com.tarvelo.ondrix.day"},
        {UniformTypeIdentifier::ondrixEvent(), "com.tarvelo.ondrix.event"},
        {UniformTypeIdentifier::ondrixReminder(), "com.tarvelo.ondrix.reminder"},
        {UniformTypeIdentifier::ondrixSectionText(), "com.tarvelo.ondrix.sectiontext"},
        {UniformTypeIdentifier::ondrixFileAttachment(), "com.tarvelo.ondrix.fileAttachment"},
        {UniformTypeIdentifier::ondrixInternalLink(), "com.tarvelo.ondrix.internallink"},
        {UniformTypeIdentifier::ondrixTableCells(), "com.tarvelo.ondrix.tableCells"},
        {UniformTypeIdentifier::url(), "public.url"},
        {UniformTypeIdentifier::urlName(), "public.url-name"},
        {UniformTypeIdentifier::plainText(), "public.plain-text"},
        {UniformTypeIdentifier::utf8(), "public.utf8-plain-text"},
        {UniformTypeIdentifier::richText(), "public.rtf"},
        {UniformTypeIdentifier::richTextWithAttachments(), "com.apple.flat-rtfd"},
        {UniformTypeIdentifier::html(), "public.html"},
        {UniformTypeIdentifier::markdown(), "net.daringfireball.markdown"},
        {UniformTypeIdentifier::javascript(), "com.netscape.javascript-source"},
        {UniformTypeIdentifier::image(), "public.image"},
        {UniformTypeIdentifier::item(), "public.item"},
        {UniformTypeIdentifier::data(), "public.data"},
        {UniformTypeIdentifier::emailMessage(), "public.email-message"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.identifier.utiString(), QString::fromLatin1(c.text));
        EXPECT_EQ(c.identifier.pasteboardType(), QString::fromLatin1(c.text));
    }
    // Equality is exact: one letter in another case is another identifier.
    EXPECT_NE(UniformTypeIdentifier(QStringLiteral("com.tarvelo.ondrix.sectionText")),
              UniformTypeIdentifier::ondrixSectionText());
    // Unequal values may share a hash in general, so this is stricter than QHash needs. It shows
    // that the hash is taken from the text as written, without folding case.
    EXPECT_NE(qHash(UniformTypeIdentifier(QStringLiteral("com.tarvelo.ondrix.Sectiontext"))),
              qHash(UniformTypeIdentifier::ondrixSectionText()));
    EXPECT_EQ(UniformTypeIdentifier(QStringLiteral("com.tarvelo.ondrix.sectiontext")),
              UniformTypeIdentifier::ondrixSectionText());
}

// These constants are kept apart from the identifiers above but must spell the same types, or data
// put on the pasteboard under one would not be found under the other.
TEST(UniformTypeIdentifierTests, PasteboardTypesNameTheSameTexts) {
    using namespace ondrix::PasteboardType;
    EXPECT_EQ(sectionText(), QStringLiteral("com.tarvelo.ondrix.sectiontext"));
    EXPECT_EQ(internalLink(), QStringLiteral("com.tarvelo.ondrix.internallink"));
    EXPECT_EQ(tableCells(), QStringLiteral("com.tarvelo.ondrix.tableCells"));
    EXPECT_EQ(urlName(), QStringLiteral("public.url-name"));
    EXPECT_EQ(platformIndependentFileURL(), QStringLiteral("public.file-url"));
    EXPECT_EQ(platformIndependentURL(), QStringLiteral("public.url"));
    // Compares addresses, not texts: both calls must return a reference to the same string object.
    EXPECT_EQ(&sectionText(), &sectionText());   // made once
}

TEST(UniformTypeIdentifierTests, ExtensionsListsAndDictionaries) {
    EXPECT_EQ(UniformTypeIdentifier(QStringLiteral("public.jpeg")).fileExtension(), QStringLiteral("jpg"));
    // A type without a file extension answers nullopt, not an empty string.
    EXPECT_EQ(UniformTypeIdentifier::ondrixSection().fileExtension(), std::nullopt);
    // The test doesn't create this file; the suffix "md" is enough to find the type.
    EXPECT_EQ(UniformTypeIdentifier::forURL(QUrl::fromLocalFile(QStringLiteral("/tmp/Notes.md")))->utiString(),
              QStringLiteral("net.daringfireball.markdown"));
    // The temporary folder has no suffix to go by, so here the answer depends on a directory being
    // there. With neither a suffix nor a directory, as in the next check, there is no identifier
    // at all.
    EXPECT_EQ(UniformTypeIdentifier::forURL(QUrl::fromLocalFile(QDir::tempPath()))->utiString(),
              QStringLiteral("public.folder"));
    EXPECT_FALSE(UniformTypeIdentifier::forURL(QUrl::fromLocalFile(QStringLiteral("/tmp/no-extension"))));

    EXPECT_EQ(ondrix::utiStrings({}), QStringList());
    // The strings come out in the order of the identifiers.
    EXPECT_EQ(ondrix::utiStrings({UniformTypeIdentifier::url(), UniformTypeIdentifier::ondrixDay()}),
              QStringList({QStringLiteral("public.url"), QStringLiteral("com.tarvelo.ondrix.day")}));
    // Since identifiers are equal only when their texts are, no two keys can fall together: two
    // entries go in and two come out.
    const QHash<UniformTypeIdentifier, int> byType = {{UniformTypeIdentifier::html(), 1},
                                                      {UniformTypeIdentifier::ondrixEvent(), 2}};
    const QHash<QString, int> byText = ondrix::keyedWithString(byType);
    EXPECT_EQ(byText.value(QStringLiteral("public.html")), 1);
    EXPECT_EQ(byText.value(QStringLiteral("com.tarvelo.ondrix.event")), 2);
    EXPECT_EQ(byText.size(), 2);
}
