/*
 * Checks the lookup from a type identifier to a filename extension.
 */
#include "Models/TypeIdentifierExtensions.h"

#include <gtest/gtest.h>

using namespace ondrix;

// Upper-case "PUBLIC.PNG" must match as well. Markdown keeps its own "md" instead of the "txt" of
// the plain-text types. "public.image" names a whole family of formats, so like an unknown or
// empty type it gives nullopt.
TEST(TypeIdentifierExtensionsTests, BlobExtensionsFollowTheTypeTableWithTextFallingBackToTxt) {
    const struct {
        const char *type;
        std::optional<QString> extension;
    } cases[] = {
        {"public.jpeg", QStringLiteral("jpg")},
        {"PUBLIC.PNG", QStringLiteral("png")},
        {"com.adobe.pdf", QStringLiteral("pdf")},
        {"public.vcard", QStringLiteral("vcf")},
        {"public.plain-text", QStringLiteral("txt")},
        {"public.utf16-plain-text", QStringLiteral("txt")},
        {"public.utf8-plain-text", QStringLiteral("txt")},
        {"public.text", QStringLiteral("txt")},
        {"net.daringfireball.markdown", QStringLiteral("md")},
        {"com.apple.flat-rtfd", QStringLiteral("rtfd")},
        {"public.image", std::nullopt},
        {"com.example.unknown", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(preferredFilenameExtension(QString::fromLatin1(c.type)), c.extension) << c.type;
}
