/*
 * Parses record type names from text and turns them back, accepting only the exact spelling,
 * including case.
 */
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"

#include <gtest/gtest.h>

using ondrix::OndrixRecordType;

TEST(OndrixRecordTypeTests, RawValuesAreExactAndCaseSensitive) {
    const struct { const char *text; std::optional<OndrixRecordType> expected; } cases[] = {
        {"cloudkit.share", OndrixRecordType::cloudKitShare},
        {"Users", OndrixRecordType::users},
        {"Store", OndrixRecordType::store},
        {"ChangeSet", OndrixRecordType::changeSet},
        {"Blob", OndrixRecordType::blob},
        {"changeset", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto type = ondrix::fromRawValue(std::type_identity<OndrixRecordType>(), QString::fromLatin1(c.text));
        EXPECT_EQ(type, c.expected) << c.text;
        // A text that names no type, such as "changeset" or the empty one, gives no value, so
        // there is nothing to turn back into text.
        if (type) {
            EXPECT_EQ(ondrix::rawValue(*type), QString::fromLatin1(c.text));
        }
    }
}
