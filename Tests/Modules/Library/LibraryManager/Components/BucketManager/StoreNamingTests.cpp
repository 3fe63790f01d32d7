/*
 * Checks the mapping between store identifiers, store types and the names of entries in the
 * stores' folder. The tables go both ways: an identifier chooses a type and so an extension, and
 * an entry name is split back into identifier and type. Identifiers that may not be used must make
 * entryName throw a StoreError, while an entry name that is no store's gives an empty optional.
 * The functions are called without an object, so the tests share no state.
 */
#include "LibraryManager/Components/BucketManager/StoreNaming.h"

#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(StoreNamingTests, StoreTypeRawValuesAreExactAndCaseSensitive) {
    const struct {
        const char *text;
        std::optional<StoreType> expected;
    } cases[] = {
        {"ondrix-document", StoreType::document},   {"ondrix-settings", StoreType::settings},
        {"ondrix-templates", StoreType::templates}, {"ondrix-system", StoreType::system},
        {"Ondrix-Document", std::nullopt},          {"ondrix-document ", std::nullopt},
        {"document", std::nullopt},                 {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<StoreType>(QString::fromUtf8(c.text)), c.expected) << c.text;
    // The raw value doubles as the path extension, so changing one changes the names of stores on
    // disk and which entries are recognised.
    for (const StoreType type : allStoreTypes())
        EXPECT_EQ(pathExtension(type), rawValue(type));
    EXPECT_EQ(allStoreTypes().size(), 4);
    EXPECT_TRUE(noStoreTypes().isEmpty());
}

TEST(StoreNamingTests, StandardIdentifiersTakeTheirOwnExtensionsAndEveryOtherOneTheDocumentExtension) {
    const struct {
        const char *identifier;
        StoreType type;
        const char *entryName;
    } cases[] = {
        {"General", StoreType::document, "General.ondrix-document"},
        {"Settings", StoreType::settings, "Settings.ondrix-settings"},
        {"Templates", StoreType::templates, "Templates.ondrix-templates"},
        {"System", StoreType::system, "System.ondrix-system"},
        {"settings", StoreType::document, "settings.ondrix-document"},   // case matters
        {"6F1D2C8E-1111-4222-8333-944455556666", StoreType::document, "6F1D2C8E-1111-4222-8333-944455556666.ondrix-document"},
    };
    // Each row is run in both directions. The row "settings" differs from a standard identifier in
    // case, so it gets the document type and the name settings.ondrix-document, and that name must
    // give the same identifier and type again.
    for (const auto &c : cases) {
        EXPECT_EQ(StoreNaming::storeType(c.identifier), c.type) << c.identifier;
        EXPECT_EQ(StoreNaming::entryName(c.identifier), QString::fromUtf8(c.entryName));
        const std::optional<StoreNaming::Entry> entry = StoreNaming::entry(QString::fromUtf8(c.entryName));
        ASSERT_TRUE(entry) << c.entryName;
        EXPECT_EQ(entry->identifier, QString::fromUtf8(c.identifier));
        EXPECT_EQ(entry->type, c.type);
    }
}

TEST(StoreNamingTests, IdentifiersThatCouldLeaveTheStoresFolderAreRefused) {
    // The length limit counts UTF-8 bytes and includes the extension: 240 x's plus the 16 bytes of
    // ".ondrix-document" make 256, one too many. The 120 accented letters are only 120 UTF-16
    // units but 240 bytes, so they reach 256 too. The 200 x's accepted further down end at 216.
    const QString unsafe[] = {
        QString(),
        QStringLiteral("."),
        QStringLiteral(".."),
        // Hidden names: the listing of the stores skips them (the files of
        // deleted stores among them), so a store could never be found again.
        QStringLiteral(".hidden"),
        QStringLiteral("..."),
        QStringLiteral("..a"),
        QStringLiteral(".deleted-x"),
        QStringLiteral("../General"),
        QStringLiteral("a/b"),
        QStringLiteral("/etc/passwd"),
        QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"),
        QString(QChar(0xD800)) + QStringLiteral("x"),   // broken UTF-16 names no file
        QString(240, QLatin1Char('x')),                  // the entry name would pass 255 bytes
        QString(120, QChar(0x00E9)),                     // 240 bytes in UTF-8
    };
    for (const QString &identifier : unsafe) {
        EXPECT_FALSE(StoreNaming::isSafeStoreIdentifier(identifier)) << identifier.toStdString();
        // Catching by hand instead of using EXPECT_THROW lets the error case be compared as well
        // as the type.
        try {
            (void)StoreNaming::entryName(identifier);
            ADD_FAILURE() << "no error for " << identifier.toStdString();
        } catch (const StoreError &error) {
            EXPECT_EQ(error.errorCase(), StoreError::Case::invalidStoreIdentifier);
        }
    }
    // What stays inside one name is fine, however odd.
    for (const QString &identifier : {QStringLiteral("a.b"), QStringLiteral("a.."), QStringLiteral("100%_done"),
                                      QStringLiteral("a:b"), QString(200, QLatin1Char('x'))})
        EXPECT_TRUE(StoreNaming::isSafeStoreIdentifier(identifier)) << identifier.toStdString();
}

// The text after the last dot is the extension, so a.b.ondrix-system yields the identifier a.b.
// Parsing does not consult the standard identifiers: Settings.ondrix-document is a document store,
// although entryName("Settings") gives Settings.ondrix-settings.
TEST(StoreNamingTests, OnlyEntriesWithAStoreExtensionAndASafeNameAreStores) {
    const struct {
        const char *name;
        std::optional<StoreNaming::Entry> expected;
    } cases[] = {
        {"General.ondrix-document", StoreNaming::Entry{"General", StoreType::document}},
        {"Settings.ondrix-document", StoreNaming::Entry{"Settings", StoreType::document}},  // the extension decides
        {"a.b.ondrix-system", StoreNaming::Entry{"a.b", StoreType::system}},
        {"General.ondrix-Document", std::nullopt},
        {"General", std::nullopt},
        {"General.sqlite", std::nullopt},
        {".ondrix-document", std::nullopt},
        {"...ondrix-document", std::nullopt},   // the identifier ".."
        {".hidden.ondrix-document", std::nullopt},
        {".deleted-1234-P1.ondrix-document", std::nullopt},
        {"Stores.db-wal", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoreNaming::entry(QString::fromUtf8(c.name)), c.expected) << c.name;
}
