/*
 * Checks the format in which lists of change records travel: a JSON array of records, compressed
 * with gzip. Reading undoes the steps in turn, first unpacking up to a size limit, then parsing
 * the array, then reading each record, and a failure at each stage has its own error case. Writing
 * has to match the compact text of a QJsonDocument byte for byte, so most tests compare the
 * unpacked output with a document built from the same records.
 */
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <optional>
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"

using ondrix::ChangesDataError;
using orvex::ChangeRecord;

namespace {

// Turns the outcome into a value that can be compared: the error case, or nothing when reading
// succeeds. Exceptions of other types are not caught and so fail the test.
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
    // The first two records run backwards in time and in key order, so sorting by either would
    // show. The third timestamp is 2^53 + 1, which a double would round to 2^53. The bytes need an
    // explicit length because the first one is zero.
    const QList<ChangeRecord> changes = {
        ChangeRecord(QStringLiteral("Section|A|title"), QStringLiteral("Ünïcödé"), 1700000000000001),
        ChangeRecord(QStringLiteral("Section|A|priority"), 2.5f, 1700000000000000),
        ChangeRecord(QStringLiteral("Section|B"), QVariant(), (qint64(1) << 53) + 1), // a deletion, a timestamp past doubles
        ChangeRecord(QStringLiteral("Blob|x"), QByteArray("\x00\xff", 2), 5),
    };
    const QByteArray data = ondrix::changesData(changes);
    // 1f 8b are the two bytes that open every gzip stream.
    EXPECT_EQ(data.left(2), QByteArray("\x1f\x8b"));
    EXPECT_EQ(ondrix::changeRecordsWithChangesData(data), changes);
    EXPECT_TRUE(ondrix::changeRecordsWithChangesData(ondrix::changesData({})).isEmpty());
    EXPECT_TRUE(ondrix::changeRecordsWithChangesData(orvex::gzipped("[]")).isEmpty());
}

TEST(ChangesDataTests, ARecordThatCannotBeReadWholeIsRefusedWhole) {
    const QByteArray good = R"({"key":"Section|A","timestamp":1700000000000000,"propertyList":"x"})";
    // The cases follow the order of reading: unpacking, then the array, then its records. Chopping
    // four bytes removes the length field at the end of the gzip stream, so data that unpacks but
    // is incomplete is refused too. One bad record after a good one fails the whole list, so no
    // caller gets half of the changes.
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
    // The 4 MiB of spaces shrink to a small stream, so the limit of 1 MiB must apply to the
    // unpacked size. The spaces are legal between array elements, which is why the same data reads
    // well under the default limit.
    EXPECT_EQ(readError(padded, 1024 * 1024), ChangesDataError::Case::tooLarge);
    EXPECT_EQ(readError(padded), std::nullopt);
}

TEST(ChangesDataTests, TheTextIsTheOneAJsonDocumentWrites) {
    // Peers read the text with a JSON document; the writer must give exactly
    // what the document itself would, escapes and number forms included.
    const qint64 time = 1700000000000000;
    // Each row aims at a form where a hand-made writer could differ from the document: escapes
    // next to non-ASCII text, characters outside the BMP, the limits of integers, reals with
    // exponents, and values that JSON cannot hold directly. The map with its own "$type" key must
    // come back as the same map.
    const struct {
        const char *what;
        QVariant value;
    } cases[] = {
        {"plain text", QStringLiteral("Line 1 of note 2")},
        {"quotes, backslashes and slashes", QStringLiteral("say \"hi\" \\ C:\\path / done")},
        {"control characters", QString::fromUtf16(u"tab\tnew\nline\rcr\bbs\fff\x01\x1f\x7f end")},
        {"a NUL inside", QString(QStringLiteral("a%1b")).arg(QChar(0))},
        {"non-ASCII and beyond the BMP", QString::fromUtf16(u"Ünïcödé 日本 \U0001F600 \u2028")},
        {"non-ASCII next to escapes", QString::fromUtf16(u"é\"ü\\\n日\x01ö\U0001F600\"")},
        {"an empty text", QString()},
        {"integers", QVariantList{0, -1, qint64(1) << 62, std::numeric_limits<qint64>::min()}},
        {"reals", QVariantList{0.1, -2.5, 1e300, 5e-324, 3.0, 2.5f, 1e21, 123456789.125}},
        {"not-a-number and infinities", QVariantList{std::numeric_limits<double>::quiet_NaN(),
                                                      std::numeric_limits<double>::infinity(),
                                                      -std::numeric_limits<double>::infinity()}},
        {"booleans and null", QVariantList{true, false, platform::nullValue()}},
        {"nested maps and lists", QVariantMap{{QStringLiteral("b\"key"), QVariantList{QVariantMap{{QStringLiteral("x"), 1}}, QVariantList{}}},
                                              {QStringLiteral("a"), QVariantMap{}},
                                              {QStringLiteral("$type"), QStringLiteral("a map's own key")}}},
        {"tagged values", QVariantList{QByteArray("\x00\xff", 2), QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC),
                                        QUrl(QStringLiteral("https://example.org/a b")), QUuid::createUuid(),
                                        std::numeric_limits<quint64>::max()}},
        {"an attributed string", QVariant::fromValue(platform::AttributedString(QStringLiteral("styled \"text\"")))},
        {"an invalid value in a list", QVariantList{QVariant(), 1}},
    };
    for (const auto &c : cases) {
        // The key contains a quote, so keys are tested for escaping as well as values. The
        // deletion that follows puts a separator and a record without a value after every case.
        const QList<ChangeRecord> changes = {ChangeRecord(QStringLiteral("Paragraph:P\"1:text"), c.value, time),
                                             ChangeRecord(QStringLiteral("Section:S:title"), QVariant(), time + 1)};
        QJsonArray array;
        for (const ChangeRecord &change : changes)
            array.append(change.jsonObject());
        // The comparison is made on the unpacked text, because the same text can be compressed to
        // different bytes.
        const QByteArray written = orvex::unzipped(ondrix::changesData(changes));
        EXPECT_EQ(written, QJsonDocument(array).toJson(QJsonDocument::Compact)) << c.what;
        EXPECT_EQ(ondrix::changeRecordsWithChangesData(ondrix::changesData(changes)), changes) << c.what;
    }
}

TEST(ChangesDataTests, LongListsGiveTheDocumentsTextWhateverTheirLength) {
    // Long lists are written in parts; joined, they must still be the text
    // a document writes, with every record once and in order.
    const qint64 time = 1700000000000000;
    // The counts lie on both sides of 512 and just past twice that number, where parts would be
    // joined. A missing or doubled comma there would break the text. Zero must give an empty
    // array, and 3000 makes several joins in one list.
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(511), qsizetype(512), qsizetype(513),
                                  qsizetype(1025), qsizetype(3000)}) {
        QList<ChangeRecord> changes;
        for (qsizetype index = 0; index < count; ++index) {
            // The three kinds of record take turns: 0 gives a text with quotes, 1 a list, 2 a
            // deletion, 3 a text again. Neighbouring records therefore differ in shape and length.
            const QVariant value = index % 3 == 0   ? QVariant(QStringLiteral("line \"%1\"").arg(index))
                                   : index % 3 == 1 ? QVariant(QVariantList{index, 0.5, true})
                                                    : QVariant();
            // The index is part of the key and of the timestamp, so a record that is lost,
            // repeated or out of place changes the text.
            changes.append(ChangeRecord(QStringLiteral("Paragraph:P%1:text").arg(index), value, time + index));
        }
        QJsonArray array;
        for (const ChangeRecord &change : std::as_const(changes))
            array.append(change.jsonObject());
        const QByteArray data = ondrix::changesData(changes);
        EXPECT_EQ(orvex::unzipped(data), QJsonDocument(array).toJson(QJsonDocument::Compact)) << count;
        EXPECT_EQ(ondrix::changeRecordsWithChangesData(data), changes) << count;
    }
}
