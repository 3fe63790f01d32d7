// The direct reader of change-set JSON against the JSON document it stands
// in for: whatever it reads must be exactly what the document gives (values
// and their kinds), and whatever it does not vouch for must still come out
// of changeRecordsWithChangesData as before, errors included.
#include "LibraryManager/Services/Sync/CloudKit/ChangesJsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaType>
#include <gtest/gtest.h>
#include <cmath>
#include <variant>
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"

using ondrix::ChangesDataError;
using orvex::ChangeRecord;

namespace {

/// A value with its kind at every level, so that 1 and 1.0 differ.
QString changesJsonReaderDescribe(const QVariant &value) {
    // An invalid variant has no type name, so it gets the word "invalid" in place of a null
    // pointer.
    const QString kind = QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid");
    switch (value.typeId()) {
    // Elements are described by recursion and keep their order, so a difference at any depth
    // changes the text. QVariantList{1, true} comes out as "QVariantList[int:1,bool:true]".
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts.append(changesJsonReaderDescribe(element));
        return kind + QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order, so the text does not depend on the order in which the
        // fields were inserted.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts.append(it.key() + QLatin1Char('=') + changesJsonReaderDescribe(it.value()));
        return kind + QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Seventeen significant digits are enough to tell any two different doubles apart. The
        // sign bit is written out separately because -0.0 equals 0.0 in a comparison and must
        // still be told from it here; -1.5 therefore ends in "-1.5(neg)".
        return kind + QLatin1Char(':') + QString::number(number, 'g', 17) + (std::signbit(number) ? QStringLiteral("(neg)") : QString());
    }
    default:
        // Strings are written as the hex of their UTF-8, so commas, brackets or control characters
        // inside them cannot be mistaken for the structure around them. "plain" becomes
        // "QString:706c61696e".
        if (value.typeId() == QMetaType::QString)
            return kind + QLatin1Char(':') + QString::fromLatin1(value.toString().toUtf8().toHex());
        return kind + QLatin1Char(':') + value.toString();
    }
}

// One entry per record, in the records' order: the plain case of the test below gives
// "Section:S:title@7=QString:706c61696e". A record without a property list is written as "none",
// which keeps it apart from a record that has one with an empty value.
QStringList changesJsonReaderDescribe(const QList<ChangeRecord> &records) {
    QStringList result;
    for (const ChangeRecord &record : records)
        result.append(record.key() + QLatin1Char('@') + QString::number(record.timestamp()) + QLatin1Char('=')
                      + (record.hasPropertyList() ? changesJsonReaderDescribe(record.propertyList()) : QStringLiteral("none")));
    return result;
}

/// What reading through the JSON document gives: the records, or the
/// error's description.
std::variant<QStringList, QString> changesJsonReaderThroughDocument(const QByteArray &json) {
    // The alternative held tells success from failure, and comparing two variants compares the
    // alternative first, so a list of records never equals an error text. Only ChangesDataError is
    // turned into a result; another exception would leave this function and fail the test.
    try {
        return changesJsonReaderDescribe(ondrix::changeRecordsFromJsonDocument(json));
    } catch (const ChangesDataError &error) {
        return error.description();
    }
}

// The same kind of result by way of changeRecordsWithChangesData, which takes compressed bytes, so
// the JSON is gzipped first. Its outcome can be compared directly with that of
// changesJsonReaderThroughDocument.
std::variant<QStringList, QString> changesJsonReaderThroughChangesData(const QByteArray &json) {
    try {
        return changesJsonReaderDescribe(ondrix::changeRecordsWithChangesData(orvex::gzipped(json)));
    } catch (const ChangesDataError &error) {
        return error.description();
    }
}

// The text is pasted in as it stands, neither quoted nor escaped, so malformed values reach the
// reader unchanged. An unclosed string runs on into the rest of the record: "open ends at the
// quote before timestamp, and what follows is a syntax error.
QByteArray changesJsonReaderOne(const QByteArray &propertyList) {
    return "[{\"key\":\"Section:S:title\",\"propertyList\":" + propertyList + ",\"timestamp\":7}]";
}

} // namespace

TEST(ChangesJsonReaderTests, ReadsWhatTheDocumentReadsAndLeavesTheRestToIt) {
    // False does not mean malformed. Valid JSON is also left to the document when it falls outside
    // what the direct reader takes on: 9007199254740991.0 is read directly while
    // 9007199254740992.0 is not, and a few nested arrays are read while a hundred are not.
    const struct {
        QByteArray json;
        bool vouched;   // read directly, not handed to the document
    } cases[] = {
        // What change sets carry.
        {"[]", true},
        {" [ ] \n", true},
        {changesJsonReaderOne("\"plain\""), true},
        {"[{\"key\":\"k\",\"timestamp\":1},{\"key\":\"k2\",\"timestamp\":-2,\"propertyList\":null}]", true},
        {"[ {\"timestamp\" : 5 , \"key\" : \"spaced\" } ]", true},
        {"[{\"key\":\"k\",\"timestamp\":5.0}]", true},                     // a whole double timestamp
        {"[{\"key\":\"k\",\"timestamp\":1,\"other\":[1,{\"a\":2}]}]", true},   // unknown fields are passed over
        // Escapes and Unicode.
        {changesJsonReaderOne("\"q\\\"b\\\\s\\/b\\bf\\fn\\nr\\rt\\t\""), true},
        {changesJsonReaderOne("\"\\u00e9\\u0000\\u20AC\\uFFFD\""), true},
        {changesJsonReaderOne("\"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\""), true},
        {changesJsonReaderOne("\"\\ud83d\\ude00\""), false},   // a surrogate pair goes the document's way
        {changesJsonReaderOne("\"\\ud800\""), false},          // and a lone surrogate
        {changesJsonReaderOne("\"\xef\xbf\xbe\""), false},     // and a noncharacter
        // Numbers and their kinds.
        {changesJsonReaderOne("[0,-5,123456789012345678,-123456789012345678]"), true},
        {changesJsonReaderOne("[1.5,-0.0,0.1,1e3,1E-3,2.5e+10,1.0,4.9406564584124654e-324]"), true},
        {changesJsonReaderOne("6.02214076e23"), false},
        {changesJsonReaderOne("[1234567890123456789,9223372036854775807,9223372036854775808]"), false},
        {changesJsonReaderOne("9007199254740992.0"), false},   // whole past 2^53: the document's affair
        {changesJsonReaderOne("[9007199254740991.0,-9007199254740991e0,0.5e1]"), true},
        {changesJsonReaderOne("-0"), false},
        {changesJsonReaderOne("1e400"), false},
        {changesJsonReaderOne("[true,false,null]"), true},
        // Nesting.
        {changesJsonReaderOne("[[1,[2,[3,[]]]],[],{}]"), true},
        {changesJsonReaderOne("{\"a\":{\"b\":[{\"c\":\"d\"}]},\"e\":[]}"), true},
        {changesJsonReaderOne(QByteArray(100, '[') + QByteArray(100, ']')), false},
        {changesJsonReaderOne("{\"a\":1,\"a\":2}"), false},   // a repeated key
        {"[{\"key\":\"k\",\"key\":\"k\",\"timestamp\":1}]", false},
        // What is refused, with the document's own error.
        {"", false},
        {"[", false},
        {"{}", false},
        {"[1]", false},
        {"[{\"key\":1,\"timestamp\":1}]", false},
        {"[{\"key\":\"k\"}]", false},
        {"[{\"key\":\"k\",\"timestamp\":\"1\"}]", false},
        {"[{\"key\":\"k\",\"timestamp\":1.5}]", false},
        {"[] x", false},
        {"[],", false},
        {"[{\"key\":\"k\",\"timestamp\":1},]", false},
        {changesJsonReaderOne("01"), false},
        {changesJsonReaderOne("1."), false},
        {changesJsonReaderOne(".5"), false},
        {changesJsonReaderOne("+1"), false},
        {changesJsonReaderOne("1e"), false},
        {changesJsonReaderOne("tru"), false},
        {changesJsonReaderOne("\"\xc3\x28\""), false},         // invalid UTF-8
        {changesJsonReaderOne("\"\xc0\xaf\""), false},         // an overlong form
        {changesJsonReaderOne("\"\xed\xa0\x80\""), false},     // an encoded surrogate
        {changesJsonReaderOne("\"tab\there\""), false},        // a raw control character
        {changesJsonReaderOne("\"\\x\""), false},
        {changesJsonReaderOne("\"\\u12\""), false},
        {changesJsonReaderOne("\"open"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const auto expected = changesJsonReaderThroughDocument(c.json);
        const auto direct = ondrix::changeRecordsFromJsonDirectly(c.json);
        // Checked in both directions: reading too much directly fails here just as reading too
        // little does.
        EXPECT_EQ(direct.has_value(), c.vouched);
        if (direct) {
            // Text that was read directly must be text the document accepts too. The assertion
            // also guards the std::get below, which throws when the variant holds an error.
            ASSERT_TRUE(std::holds_alternative<QStringList>(expected));
            EXPECT_EQ(changesJsonReaderDescribe(*direct), std::get<QStringList>(expected));
        }
        // Done for vouched and unvouched cases alike, so the choice between the two readers never
        // shows in the records or in the wording of an error.
        EXPECT_EQ(changesJsonReaderThroughChangesData(c.json), expected);
    }
}

TEST(ChangesJsonReaderTests, WhatTheWriterWritesIsReadDirectlyAndComesBackTheSame) {
    // A map with a bool, a double and a nested list whose string needs escaping, so that the
    // writer's output covers several kinds at more than one level.
    QVariantMap attributes{{QStringLiteral("bold"), true}, {QStringLiteral("size"), 12.5}, {QStringLiteral("tags"), QVariantList{1, QStringLiteral("\"x\"\n")}}};
    const QList<ChangeRecord> changes{
        ChangeRecord(QStringLiteral("Section:S:title"), QStringLiteral("T\u00edtulo \U0001F600 \"quoted\"\t"), 10),
        ChangeRecord(QStringLiteral("Section:S:priority"), 3.25, 11),
        ChangeRecord(QStringLiteral("Section:S:count"), qint64(-42), 12),
        ChangeRecord(QStringLiteral("Paragraph:P:attributes"), attributes, 13),
        ChangeRecord(QStringLiteral("Paragraph:P:gone"), QVariant(), 14),
    };
    // The writer's result is compressed, so it is unzipped to get at the JSON itself.
    const QByteArray json = orvex::unzipped(ondrix::changesData(changes));
    const auto direct = ondrix::changeRecordsFromJsonDirectly(json);
    // This must hold before the dereferences below. It also binds the writer: the title contains a
    // character beyond the basic plane, and the reader declines an escaped surrogate pair, so the
    // character has to be written as plain UTF-8.
    ASSERT_TRUE(direct);
    // The first comparison sets the two readers against each other, kinds included; the second
    // sets the result against the records that were written, so a mistake shared by both readers
    // would still show.
    EXPECT_EQ(changesJsonReaderDescribe(*direct), std::get<QStringList>(changesJsonReaderThroughDocument(json)));
    EXPECT_EQ(*direct, changes);
}
