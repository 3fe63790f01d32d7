#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <optional>
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"

using ondrix::ChangesDataError;
using orvex::ChangeRecord;

namespace {

std::optional<ChangesDataError::Case> readError(const QByteArray &data, qsizetype limit = ondrix::maximumChangesDataSize) {
    try {
        (void)ondrix::changeRecordsWithChangesData(data, limit);
    } catch (const ChangesDataError &error) {
        return error.errorCase();
    }
    return std::nullopt;
}

} // namespace

TEST(ChangesDataTests, ChangesComeBackInOrderWithTheirValuesAndTimestamps) {
    const QList<ChangeRecord> changes = {
        ChangeRecord(QStringLiteral("Section|A|title"), QStringLiteral("Ünïcödé"), 1700000000000001),
        ChangeRecord(QStringLiteral("Section|A|priority"), 2.5f, 1700000000000000),
        ChangeRecord(QStringLiteral("Section|B"), QVariant(), (qint64(1) << 53) + 1), // a deletion, a timestamp past doubles
        ChangeRecord(QStringLiteral("Blob|x"), QByteArray("\x00\xff", 2), 5),
    };
    const QByteArray data = ondrix::changesData(changes);
    EXPECT_EQ(data.left(2), QByteArray("\x1f\x8b"));
    EXPECT_EQ(ondrix::changeRecordsWithChangesData(data), changes);
    EXPECT_TRUE(ondrix::changeRecordsWithChangesData(ondrix::changesData({})).isEmpty());
    EXPECT_TRUE(ondrix::changeRecordsWithChangesData(orvex::gzipped("[]")).isEmpty());
}

TEST(ChangesDataTests, ARecordThatCannotBeReadWholeIsRefusedWhole) {
    const QByteArray good = R"({"key":"Section|A","timestamp":1700000000000000,"propertyList":"x"})";
    const struct {
        const char *what;
        QByteArray data;
        ChangesDataError::Case expected;
    } cases[] = {
        {"empty", QByteArray(), ChangesDataError::Case::notGzip},
        {"plain JSON", "[" + good + "]", ChangesDataError::Case::notGzip},
        {"truncated gzip", orvex::gzipped("[" + good + "]").chopped(4), ChangesDataError::Case::notGzip},
        {"gzip of text", orvex::gzipped("not json"), ChangesDataError::Case::notJSONArray},
        {"a dictionary, not an array", orvex::gzipped(good), ChangesDataError::Case::notJSONArray},
        {"an array of numbers", orvex::gzipped("[1,2]"), ChangesDataError::Case::notJSONArray},
        {"one good, one without key", orvex::gzipped("[" + good + R"(,{"timestamp":5}])"),
         ChangesDataError::Case::unreadableChange},
        {"timestamp as text", orvex::gzipped(R"([{"key":"K","timestamp":"5"}])"), ChangesDataError::Case::unreadableChange},
        {"key as number", orvex::gzipped(R"([{"key":7,"timestamp":5}])"), ChangesDataError::Case::unreadableChange},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readError(c.data), c.expected) << c.what;
    // A bomb stops at the limit.
    const QByteArray padded = orvex::gzipped("[" + good + "," + QByteArray(4 * 1024 * 1024, ' ') + good + "]");
    EXPECT_EQ(readError(padded, 1024 * 1024), ChangesDataError::Case::tooLarge);
    EXPECT_EQ(readError(padded), std::nullopt);
}
