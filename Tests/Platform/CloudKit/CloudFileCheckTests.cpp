/*
 * Checks that a digest of ten bytes tells a copy that is still short from one with other content,
 * and that a check holding one asset equals its fixture byte for byte in both directions.
 */
#include "Platform/CloudKit/CloudFileCheck.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::CloudFileCheck;
using Verdict = CloudFileCheck::Verdict;

TEST(CloudFileCheckTests, AFileComparesAsWrittenShorterOrDifferent) {
    const CloudFileCheck::Digest written = CloudFileCheck::digest("0123456789");
    const struct {
        const char *what;
        QByteArray bytes;
        Verdict expected;
    } cases[] = {
        {"as written", "0123456789", Verdict::matches},
        {"still arriving", "01234", Verdict::shorter},
        {"empty", QByteArray(), Verdict::shorter},
        {"one bit flipped", "0123456788", Verdict::differs},
        {"longer", "0123456789!", Verdict::differs},
    };
    // Length alone does not decide: "0123456788" has the right ten bytes in number but a last byte
    // one bit off, so it differs, as do eleven bytes.
    for (const auto &c : cases)
        EXPECT_EQ(CloudFileCheck::compare(written, c.bytes), c.expected) << c.what;
}

TEST(CloudFileCheckTests, TheStoredFormIsPinnedAndWhatIsNoCheckReadsAsNone) {
    // Written once by an encoder of its own.
    QFile fixture(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Tests/Platform/CloudKit/Fixtures/record.check");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    CloudFileCheck check;
    check.file = CloudFileCheck::digest("0123456789");
    check.assets.insert(QStringLiteral("0A1B"), CloudFileCheck::digest("bytes"));
    EXPECT_EQ(CloudFileCheck::read(bytes), check);
    EXPECT_EQ(check.bytes(), bytes);

    // A false result, not an exception, is what no check must give, even when only the last byte
    // is gone.
    for (const QByteArray &bytesOfNoCheck : {QByteArray(), bytes.left(bytes.size() - 1), QByteArray("check"), bytes + bytes})
        EXPECT_FALSE(CloudFileCheck::read(bytesOfNoCheck));
}
