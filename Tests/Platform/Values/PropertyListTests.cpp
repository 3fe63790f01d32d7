#include "Platform/Values/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <QUuid>
#include <cmath>
#include <limits>
#include "Platform/Values/Value.h"
#include "Platform/Values/XmlPropertyList.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

constexpr PropertyListFormat bothFormats[] = {PropertyListFormat::xml, PropertyListFormat::binary};

const char *formatName(PropertyListFormat format) {
    return format == PropertyListFormat::xml ? "xml" : "binary";
}

QDateTime utc(qint64 msecsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(msecsSince1970, Qt::UTC);
}

constexpr qint64 referenceDate = 978307200000;  // 2001-01-01T00:00:00Z

QVariant roundTrip(const QVariant &value, PropertyListFormat format) {
    PropertyListFormat detected = format == PropertyListFormat::xml ? PropertyListFormat::binary : PropertyListFormat::xml;
    const QVariant result = readPropertyList(writePropertyList(value, format), &detected);
    EXPECT_EQ(detected, format);
    return result;
}

std::optional<PropertyListError::Case> propertyListErrorCaseOf(const std::function<void()> &body) {
    try {
        body();
    } catch (const PropertyListError &error) {
        EXPECT_FALSE(error.description().isEmpty());
        return error.errorCase();
    }
    return std::nullopt;
}

// A binary property list from raw object bytes: offsets are computed, the
// trailer names the widths, the count and the root.
QByteArray binaryPlist(const std::vector<QByteArray> &objects, int referenceWidth = 1, quint64 root = 0,
                       std::optional<quint64> objectCount = std::nullopt) {
    QByteArray data("bplist00");
    std::vector<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets.push_back(quint64(data.size()));
        data += object;
    }
    const quint64 table = quint64(data.size());
    const int offsetWidth = table > 0xFF ? 4 : 1;
    const auto appendBigEndian = [&data](quint64 value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            data.append(char((value >> shift) & 0xFF));
    };
    for (quint64 offset : offsets)
        appendBigEndian(offset, offsetWidth);
    data.append(6, '\0');
    data.append(char(offsetWidth));
    data.append(char(referenceWidth));
    appendBigEndian(objectCount.value_or(objects.size()), 8);
    appendBigEndian(root, 8);
    appendBigEndian(table, 8);
    return data;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray data;
    for (int value : values)
        data.append(char(value));
    return data;
}

} // namespace

TEST(PropertyListTests, EveryKindRoundTripsInBothFormats) {
    QVariantMap nested{{"data", QByteArray("\x00\x01\xfe\xff", 4)}, {"empty data", QByteArray()},
                       {"empty list", QVariantList()}, {"empty map", QVariantMap()},
                       {"deeper", QVariantList{QVariantMap{{"x", QVariantList{1, 2, QVariantList{3}}}}}}};
    const QVariantMap value{
        {"integers", QVariantList{qint64(0), qint64(-1), qint64(-5), qint64(255), qint64(256), qint64(65535),
                                  qint64(65536), qint64(4294967295LL), qint64(4294967296LL),
                                  std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                  std::numeric_limits<quint64>::max()}},
        {"reals", QVariantList{0.1, -2.5, 1e300, 5e-324, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::nan(""), 0.1f}},
        {"booleans", QVariantList{true, false}},
        {"dates", QVariantList{utc(referenceDate), utc(referenceDate - 999500), utc(0), utc(-62135596800000LL),
                               utc(64092211200000LL), utc(1614834367250LL)}},
        {"texts", QVariantList{QString(), QStringLiteral("café (tomorrow)"), QStringLiteral("emoji 😀"),
                               QStringLiteral("lines\r\nand\rreturns\n"), QStringLiteral("<&>\"'"), QStringLiteral("  spaced  ")}},
        {"nested", nested},
        {"keys with <markup> & ünïcode", 1},
    };
    for (PropertyListFormat format : bothFormats) {
        const QVariant result = roundTrip(value, format);
        EXPECT_TRUE(valuesEqual(result, value)) << formatName(format) << ": " << valueDescription(result).toStdString();
    }
}

TEST(PropertyListTests, IntegersComeBackAsIntegersOfExactValue) {
    const QVariantList cases{qint64(-1), std::numeric_limits<qint64>::min(), qint64(-4294967296LL), int(-7), qint64(42)};
    for (PropertyListFormat format : bothFormats) {
        const QVariantList result = roundTrip(cases, format).toList();
        ASSERT_EQ(result.size(), cases.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(result[i].typeId(), QMetaType::LongLong) << formatName(format);
            EXPECT_EQ(result[i].toLongLong(), cases[i].toLongLong()) << formatName(format);
        }
        const QVariant unsignedResult = roundTrip(QVariantList{std::numeric_limits<quint64>::max()}, format).toList().value(0);
        EXPECT_EQ(unsignedResult.typeId(), QMetaType::ULongLong) << formatName(format);
        EXPECT_EQ(unsignedResult.toULongLong(), std::numeric_limits<quint64>::max());
    }
}

TEST(PropertyListTests, NegativeIntegersAreWrittenAsSignedDecimalText) {
    const QByteArray xml = writePropertyList(QVariantList{qint64(-5), std::numeric_limits<qint64>::min()}, PropertyListFormat::xml);
    EXPECT_TRUE(xml.contains("<integer>-5</integer>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<integer>-9223372036854775808</integer>")) << xml.constData();
}

TEST(PropertyListTests, NullEntriesAreLeftOutOfDictionariesAndArrays) {
    const QVariantMap value{{"null", nullValue()}, {"absent", QVariant()}, {"kept", QStringLiteral("yes")},
                            {"list", QVariantList{1, nullValue(), QVariant(), 2}},
                            {"only nulls", QVariantMap{{"a", nullValue()}}}};
    const QVariantMap expected{{"kept", QStringLiteral("yes")}, {"list", QVariantList{1, 2}}, {"only nulls", QVariantMap()}};
    for (PropertyListFormat format : bothFormats) {
        const QVariant result = roundTrip(value, format);
        EXPECT_TRUE(valuesEqual(result, expected)) << formatName(format) << ": " << valueDescription(result).toStdString();
    }
}

TEST(PropertyListTests, ValuesWithoutPropertyListFormAreRefused) {
    const QVariant cases[] = {
        nullValue(),
        QVariant(),
        QUrl(QStringLiteral("https://example.com")),
        QVariantList{QUuid::createUuid()},
        QVariantMap{{"date", QDateTime()}},
        QVariantMap{{"far", utc(std::numeric_limits<qint64>::max())}},
    };
    for (PropertyListFormat format : bothFormats) {
        for (const QVariant &value : cases)
            EXPECT_EQ(propertyListErrorCaseOf([&] { (void)writePropertyList(value, format); }), PropertyListError::Case::unsupportedValue)
                << formatName(format) << ": " << valueDescription(value).toStdString();
    }
}

TEST(PropertyListTests, TextsXmlCannotHoldAreRefusedInXmlOnly) {
    const QString cases[] = {QStringLiteral("bell\x07"), QString(QChar(0)), QString(QChar(0xD800)) + QStringLiteral("x"),
                             QString(QChar(0xDC00)), QString(QChar(0xFFFF))};
    for (const QString &text : cases) {
        EXPECT_EQ(propertyListErrorCaseOf([&] { (void)writePropertyList(QVariantList{text}, PropertyListFormat::xml); }),
                  PropertyListError::Case::unsupportedValue);
        EXPECT_EQ(propertyListErrorCaseOf([&] { (void)writePropertyList(QVariantMap{{text, 1}}, PropertyListFormat::xml); }),
                  PropertyListError::Case::unsupportedValue);
        EXPECT_TRUE(valuesEqual(roundTrip(QVariantList{text}, PropertyListFormat::binary), QVariantList{text}));
    }
}

TEST(PropertyListTests, FloatsKeepTheirKindInBinary) {
    const QVariant result = roundTrip(QVariantList{1.5f, 0.1f}, PropertyListFormat::binary);
    EXPECT_EQ(result.toList().value(0).typeId(), QMetaType::Float);
    EXPECT_EQ(result.toList().value(1).toFloat(), 0.1f);
    // XML has one kind of real: the float's exact value comes back as a double.
    const QVariant xmlResult = roundTrip(QVariantList{0.1f}, PropertyListFormat::xml);
    EXPECT_EQ(xmlResult.toList().value(0).typeId(), QMetaType::Double);
    EXPECT_EQ(xmlResult.toList().value(0).toDouble(), double(0.1f));
}

TEST(PropertyListTests, XmlDateTexts) {
    const struct { qint64 msecs; const char *text; } cases[] = {
        {referenceDate, "2001-01-01T00:00:00Z"},
        {0, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {1614834367250LL, "2021-03-04T05:06:07.250Z"},
        {951782400000LL, "2000-02-29T00:00:00Z"},
        {64092211200000LL, "4001-01-01T00:00:00Z"},
        {-62135596800000LL, "0001-01-01T00:00:00Z"},
        {-62167219200000LL, "0000-01-01T00:00:00Z"},
        {-62198755200000LL, "-0001-01-01T00:00:00Z"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(propertylist::xmlDateText(c.msecs), QString::fromLatin1(c.text));
        EXPECT_EQ(propertylist::msecsFromXmlDateText(QString::fromLatin1(c.text)), c.msecs) << c.text;
    }
    EXPECT_EQ(propertylist::msecsFromXmlDateText(QStringLiteral("2001-01-01T00:00:00.2505Z")), referenceDate + 251);
    EXPECT_EQ(propertylist::msecsFromXmlDateText(QStringLiteral("2001-01-01T00:00:00.5Z")), referenceDate + 500);
}

TEST(PropertyListTests, ReadsXmlWithDeclarationsCommentsAndEntities) {
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"http://example.com/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<!-- settings -->\n<dict>\n"
        "\t<key>Name</key>\t<string>Caf&#xE9; &amp; <![CDATA[<bar>]]></string>\n"
        "\t<key>Count</key><integer> -12 </integer>\n"
        "\t<key>Ratio</key><real>2.5e1</real>\n"
        "\t<key>On</key><true/>\n"
        "\t<key>Off</key><false></false>\n"
        "\t<key>When</key><date>2001-01-01T00:01:40Z</date>\n"
        "\t<key>Bytes</key><data>\n\tAAH/\n\t</data>\n"
        "\t<key>Empty</key><string/>\n"
        "\t<key>List</key><array><integer>1</integer><array/></array>\n"
        "</dict>\n</plist>\n<!-- end -->\n";
    const QVariantMap expected{{"Name", QStringLiteral("Café & <bar>")}, {"Count", -12}, {"Ratio", 25.0},
                               {"On", true}, {"Off", false}, {"When", utc(referenceDate + 100000)},
                               {"Bytes", QByteArray("\x00\x01\xff", 3)}, {"Empty", QString()},
                               {"List", QVariantList{1, QVariantList()}}};
    PropertyListFormat detected = PropertyListFormat::binary;
    const QVariant result = readPropertyList(xml, &detected);
    EXPECT_EQ(detected, PropertyListFormat::xml);
    EXPECT_TRUE(valuesEqual(result, expected)) << valueDescription(result).toStdString();
}

TEST(PropertyListTests, ReadsBinaryWrittenByAnotherWriter) {
    // A dictionary as another binary writer lays it out: interleaved key and
    // value objects, an eight-byte negative integer, a 4-byte real.
    const QByteArray data = bytes({
        0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd7, 0x01, 0x03, 0x05, 0x07, 0x09, 0x0b, 0x0d,
        0x02, 0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0e, 0x58, 0x6e, 0x65, 0x67, 0x61, 0x74, 0x69, 0x76, 0x65,
        0x13, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfb, 0x53, 0x62, 0x69, 0x67, 0x13, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x54, 0x6e, 0x61, 0x6d, 0x65, 0x64, 0x00, 0x63, 0x00, 0x61,
        0x00, 0x66, 0x00, 0xe9, 0x54, 0x77, 0x68, 0x65, 0x6e, 0x33, 0x40, 0x59, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x55, 0x62, 0x79, 0x74, 0x65, 0x73, 0x43, 0x00, 0x01, 0xff, 0x55, 0x72, 0x61, 0x74,
        0x69, 0x6f, 0x22, 0x3f, 0x00, 0x00, 0x00, 0x55, 0x66, 0x6c, 0x61, 0x67, 0x73, 0xa2, 0x0f, 0x10,
        0x09, 0x08, 0x08, 0x17, 0x20, 0x29, 0x2d, 0x36, 0x3b, 0x44, 0x49, 0x52, 0x58, 0x5c, 0x62, 0x67,
        0x6d, 0x70, 0x71, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x72});
    const QVariantMap expected{{"negative", -5}, {"big", qint64(4294967296LL)}, {"name", QStringLiteral("café")},
                               {"when", utc(referenceDate + 100000)}, {"bytes", QByteArray("\x00\x01\xff", 3)},
                               {"ratio", 0.5}, {"flags", QVariantList{true, false}}};
    PropertyListFormat detected = PropertyListFormat::xml;
    const QVariant result = readPropertyList(data, &detected);
    EXPECT_EQ(detected, PropertyListFormat::binary);
    EXPECT_TRUE(valuesEqual(result, expected)) << valueDescription(result).toStdString();
    EXPECT_EQ(result.toMap().value("negative").typeId(), QMetaType::LongLong);
}

TEST(PropertyListTests, BinaryUIDsReadAsReferenceDictionaries) {
    // A UID object is 1 to 8 bytes wide, big-endian.
    const struct {
        const char *name;
        QByteArray object;
        qint64 reference;
    } cases[] = {
        {"one byte", bytes({0x80, 0x07}), 7},
        {"two bytes", bytes({0x81, 0x01, 0x3F}), 319},
        {"three bytes", bytes({0x82, 0x01, 0x00, 0x00}), 65536},
        {"eight bytes", bytes({0x87, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), std::numeric_limits<qint64>::max()},
    };
    for (const auto &c : cases) {
        // Inside an array, as references sit in archives.
        const QVariant result = readPropertyList(binaryPlist({bytes({0xA1, 0x01}), c.object}));
        EXPECT_TRUE(valuesEqual(result, QVariantList{QVariantMap{{"CF$UID", c.reference}}}))
            << c.name << ": " << valueDescription(result).toStdString();
    }
}

TEST(PropertyListTests, MalformedInputGivesMalformedError) {
    // Objects for hand-made binary lists.
    const QByteArray one = bytes({0x10, 0x01});
    QByteArray deep;  // a chain of 600 arrays, each holding the next
    std::vector<QByteArray> chain;
    for (int i = 0; i < 600; ++i)
        chain.push_back(i + 1 < 600 ? bytes({0xA1, 0x00, 0x00}) : one);
    for (int i = 0; i + 1 < 600; ++i) {
        chain[i][1] = char((i + 1) >> 8);
        chain[i][2] = char((i + 1) & 0xFF);
    }
    // 40 arrays each holding the next twice: 2^40 values when unfolded.
    std::vector<QByteArray> doubling;
    for (int i = 0; i < 40; ++i)
        doubling.push_back(i + 1 < 40 ? bytes({0xA2, i + 1, i + 1}) : one);
    QByteArray deepXml = "<plist>";
    for (int i = 0; i < 600; ++i)
        deepXml += "<array>";
    for (int i = 0; i < 600; ++i)
        deepXml += "</array>";
    deepXml += "</plist>";

    const struct { const char *name; QByteArray data; } cases[] = {
        {"empty", QByteArray()},
        {"plain text", "hello"},
        {"truncated xml", "<plist><dict><key>a</key><string>b</string>"},
        {"unclosed string", "<plist><string>abc</plist>"},
        {"empty plist", "<plist></plist>"},
        {"two values", "<plist><true/><false/></plist>"},
        {"two roots", "<plist><true/></plist><plist><true/></plist>"},
        {"text in array", "<plist><array>x<true/></array></plist>"},
        {"unknown element", "<plist><null/></plist>"},
        {"nested plist", "<plist><plist><true/></plist></plist>"},
        {"key outside dict", "<plist><key>a</key></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"two keys", "<plist><dict><key>a</key><key>b</key><true/></dict></plist>"},
        {"element in string", "<plist><string>a<b/></string></plist>"},
        {"integer text", "<plist><integer>12abc</integer></plist>"},
        {"integer empty", "<plist><integer/></plist>"},
        {"integer sign only", "<plist><integer>-</integer></plist>"},
        {"integer overflow", "<plist><integer>18446744073709551616</integer></plist>"},
        {"integer negative overflow", "<plist><integer>-9223372036854775809</integer></plist>"},
        {"real text", "<plist><real>one</real></plist>"},
        {"real overflow", "<plist><real>1e999</real></plist>"},
        {"date month 13", "<plist><date>2001-13-01T00:00:00Z</date></plist>"},
        {"date february 30", "<plist><date>2001-02-29T00:00:00Z</date></plist>"},
        {"date without zone", "<plist><date>2001-01-01T00:00:00</date></plist>"},
        {"date with offset", "<plist><date>2001-01-01T00:00:00+01:00</date></plist>"},
        {"date too far", "<plist><date>9999999-01-01T00:00:00Z</date></plist>"},
        {"true with text", "<plist><true>yes</true></plist>"},
        {"data not base64", "<plist><data>!!!!</data></plist>"},
        {"undeclared entity", "<plist><string>&nothing;</string></plist>"},
        {"xml nesting too deep", deepXml},
        {"invalid utf-8", "<plist><string>\xff\xfe</string></plist>"},
        {"binary too short", "bplist00"},
        {"binary other version", binaryPlist({one}).replace(6, 2, "15")},
        {"binary truncated", binaryPlist({one}).left(30)},
        {"binary zero objects", binaryPlist({one}, 1, 0, 0)},
        {"binary root out of range", binaryPlist({one}, 1, 1)},
        {"binary object count past table", binaryPlist({one}, 1, 0, 1000)},
        {"binary reference out of range", binaryPlist({bytes({0xA1, 0x05}), one})},
        {"binary array contains itself", binaryPlist({bytes({0xA1, 0x00})})},
        {"binary cycle through two arrays", binaryPlist({bytes({0xA1, 0x01}), bytes({0xA1, 0x00})})},
        {"binary nesting too deep", binaryPlist(chain, 2)},
        {"binary unfolds exponentially", binaryPlist(doubling)},
        {"binary string past end", binaryPlist({bytes({0x5F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})},
        {"binary data past end", binaryPlist({bytes({0x45, 0x01})})},
        {"binary array refs past end", binaryPlist({bytes({0xAF, 0x12, 0x40, 0x00, 0x00, 0x00})})},
        {"binary bad length marker", binaryPlist({bytes({0x5F, 0x23, 0x01})})},
        {"binary integer width", binaryPlist({bytes({0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})})},
        {"binary 128-bit out of range", binaryPlist({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})})},
        {"binary null object", binaryPlist({bytes({0x00})})},
        {"binary uid wider than 8 bytes", binaryPlist({bytes({0x88, 0, 0, 0, 0, 0, 0, 0, 0, 1})})},
        {"binary uid cut short", binaryPlist({bytes({0x83, 0x01})})},
        {"binary uid past 64-bit integers", binaryPlist({bytes({0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})},
        {"binary set object", binaryPlist({bytes({0xC1, 0x01}), one})},
        {"binary non-string key", binaryPlist({bytes({0xD1, 0x01, 0x01}), one})},
        {"binary nan date", binaryPlist({bytes({0x33, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0})})},
        {"binary real width", binaryPlist({bytes({0x21, 0x00, 0x00})})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(propertyListErrorCaseOf([&] { (void)readPropertyList(c.data); }), PropertyListError::Case::malformed) << c.name;
}

TEST(PropertyListTests, SharedObjectsAreReadOnce) {
    // A binary list may refer to one object from many places.
    const QByteArray data = binaryPlist({bytes({0xA3, 0x01, 0x01, 0x01}), bytes({0xD1, 0x02, 0x03}), bytes({0x51, 'k'}), bytes({0x10, 0x07})});
    const QVariantMap element{{"k", 7}};
    EXPECT_TRUE(valuesEqual(readPropertyList(data), QVariantList{element, element, element}));
}

TEST(PropertyListTests, FilesAreReplacedWholeAndReadBack) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("Info.plist"));
    const QVariantMap first{{"identifier", QStringLiteral("A")}, {"count", -3}};
    writePropertyListFile(path, first, PropertyListFormat::binary);
    PropertyListFormat detected = PropertyListFormat::xml;
    EXPECT_TRUE(valuesEqual(readPropertyListFile(path, &detected), first));
    EXPECT_EQ(detected, PropertyListFormat::binary);

    // A value that cannot be written leaves the old file as it was.
    EXPECT_EQ(propertyListErrorCaseOf([&] { writePropertyListFile(path, QVariantMap{{"url", QUrl("x:y")}}, PropertyListFormat::xml); }),
              PropertyListError::Case::unsupportedValue);
    EXPECT_TRUE(valuesEqual(readPropertyListFile(path), first));

    const QVariantMap second{{"identifier", QStringLiteral("B")}};
    writePropertyListFile(path, second, PropertyListFormat::xml);
    EXPECT_TRUE(valuesEqual(readPropertyListFile(path, &detected), second));
    EXPECT_EQ(detected, PropertyListFormat::xml);
}

TEST(PropertyListTests, FileErrorsNameTheFile) {
    testsupport::ScratchFolder folder;
    const QString missing = folder.filePath(QStringLiteral("missing.plist"));
    EXPECT_EQ(propertyListErrorCaseOf([&] { (void)readPropertyListFile(missing); }), PropertyListError::Case::readFailed);
    EXPECT_EQ(propertyListErrorCaseOf([&] { writePropertyListFile(folder.filePath(QStringLiteral("no/such/folder.plist")), 1, PropertyListFormat::xml); }),
              PropertyListError::Case::writeFailed);

    const QString broken = folder.filePath(QStringLiteral("broken.plist"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<plist><dict>");
    file.close();
    try {
        (void)readPropertyListFile(broken);
        ADD_FAILURE() << "no error";
    } catch (const PropertyListError &error) {
        EXPECT_EQ(error.errorCase(), PropertyListError::Case::malformed);
        EXPECT_TRUE(error.description().contains(broken)) << error.what();
    }
}
