#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using platform::TypeIdentifierRegistry;

TEST(TypeIdentifierRegistryTests, ConformanceFollowsDeclaredParentsWithoutRegardToCase) {
    const struct {
        const char *type;
        const char *to;
        bool expected;
    } cases[] = {
        {"public.png", "public.png", true},
        {"public.png", "public.image", true},
        {"public.png", "public.data", true},
        {"public.png", "public.item", true},
        {"public.png", "public.content", true},
        {"public.png", "public.jpeg", false},
        {"public.utf8-plain-text", "public.plain-text", true},
        {"public.utf8-plain-text", "public.text", true},
        {"public.plain-text", "public.utf8-plain-text", false},   // a parent is no kind of its child
        {"public.file-url", "public.url", true},
        {"public.url", "public.file-url", false},
        {"public.heic", "public.image", true},
        {"com.adobe.pdf", "public.image", false},
        {"net.daringfireball.markdown", "public.plain-text", true},
        {"com.netscape.javascript-source", "public.plain-text", true},
        {"PUBLIC.PNG", "public.Image", true},
        {"com.example.unknown", "com.example.unknown", true},
        {"com.example.unknown", "public.data", false},   // an undeclared type conforms only to itself
        {"com.tarvelo.ondrix.sectiontext", "public.text", false},
    };
    const TypeIdentifierRegistry &registry = TypeIdentifierRegistry::shared();
    for (const auto &c : cases)
        EXPECT_EQ(registry.conforms(QString::fromLatin1(c.type), QString::fromLatin1(c.to)), c.expected)
            << c.type << " → " << c.to;
}

TEST(TypeIdentifierRegistryTests, ExtensionsAndMIMETypesNameTypesBothWays) {
    const TypeIdentifierRegistry &registry = TypeIdentifierRegistry::shared();
    EXPECT_EQ(registry.preferredFilenameExtension(QStringLiteral("public.jpeg")), QStringLiteral("jpg"));
    EXPECT_EQ(registry.preferredFilenameExtension(QStringLiteral("public.plain-text")), QStringLiteral("txt"));
    EXPECT_EQ(registry.preferredFilenameExtension(QStringLiteral("public.image")), std::nullopt);
    EXPECT_EQ(registry.preferredFilenameExtension(QStringLiteral("com.example.unknown")), std::nullopt);
    EXPECT_EQ(registry.preferredMIMEType(QStringLiteral("public.png")), QStringLiteral("image/png"));

    EXPECT_EQ(registry.typeIdentifierForFilenameExtension(QStringLiteral("JPEG")), QStringLiteral("public.jpeg"));
    EXPECT_EQ(registry.typeIdentifierForFilenameExtension(QStringLiteral("pdf")), QStringLiteral("com.adobe.pdf"));
    EXPECT_EQ(registry.typeIdentifierForFilenameExtension(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(registry.typeIdentifierForFilenameExtension(QStringLiteral("no-such-extension")), std::nullopt);
    EXPECT_EQ(registry.typeIdentifierForMIMEType(QStringLiteral("Image/PNG")), QStringLiteral("public.png"));
    // Aliases and parents of the MIME database lead to a declared type.
    EXPECT_EQ(registry.typeIdentifierForMIMEType(QStringLiteral("image/x-icon")), QStringLiteral("com.microsoft.ico"));
    EXPECT_EQ(registry.typeIdentifierForMIMEType(QStringLiteral("text/x-log")), QStringLiteral("public.plain-text"));
    EXPECT_EQ(registry.typeIdentifierForMIMEType(QStringLiteral("application/x-no-such-type")), std::nullopt);
}

TEST(TypeIdentifierRegistryTests, FilesAreNamedByTheTypeOrTheNearestTypeThatNamesThem) {
    const struct {
        const char *type;
        std::optional<QString> extension;
    } cases[] = {
        {"public.jpeg", QStringLiteral("jpg")},                 // its own preferred extension
        {"public.utf8-plain-text", QStringLiteral("txt")},      // through its MIME type
        {"public.text", QStringLiteral("txt")},                 // its naming extension
        {"public.utf16-plain-text", QStringLiteral("txt")},     // inherited from public.text
        {"public.script", QStringLiteral("txt")},               // three levels below it
        {"com.apple.flat-rtfd", QStringLiteral("rtfd")},
        {"public.movie", std::nullopt},                         // nothing above it names files
        {"public.image", std::nullopt},
        {"com.example.unknown", std::nullopt},
    };
    const TypeIdentifierRegistry &registry = TypeIdentifierRegistry::shared();
    for (const auto &c : cases)
        EXPECT_EQ(registry.namingFilenameExtension(QString::fromLatin1(c.type)), c.extension) << c.type;
    // A naming extension names files only; the extension keeps its own type.
    EXPECT_EQ(registry.typeIdentifierForFilenameExtension(QStringLiteral("txt")), QStringLiteral("public.plain-text"));
    EXPECT_EQ(registry.typeIdentifierForFilenameExtension(QStringLiteral("rtfd")), QStringLiteral("com.apple.rtfd"));
    EXPECT_EQ(registry.preferredFilenameExtension(QStringLiteral("public.text")), std::nullopt);
}
