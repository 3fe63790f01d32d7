/*
 * Checks that converting values to CBOR bytes and back loses nothing it should keep, refuses
 * malformed input with ValueDecodingError, and gives the same result by either of two routes. The
 * direct route is encodeValue and decodeValue; the tree route goes through a QCborValue, with
 * cborFromValue, valueFromCbor and decodeValueThroughTree. One table, roundTripCases, feeds the
 * round-trip test, the reader comparison and the encoder comparison, so a kind of value added
 * there is covered by all three. The comparison tests mostly assert agreement rather than a fixed
 * outcome, while hand-written hex covers forms the encoder itself does not produce.
 */
#include "Platform/Values/ValueCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QUrl>
#include <QSize>
#include <QUuid>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueTestSupport.h"

using namespace platform;

namespace {

// Ranges are a start and a length in UTF-16 units: Range(4, 5) covers "#home", and Range(14, 2)
// covers the emoji, which takes two units as a surrogate pair. The attributes therefore change at
// 4, 9, 14 and 16 in a text of 21 units. The three attribute values are a map, a float and an
// unsigned number above the signed range, so nested values and number kinds are exercised inside
// attributes too.
AttributedString styledText() {
    MutableAttributedString string(QStringLiteral("Tag #home and 😀 done"));
    string.addAttribute(QStringLiteral("tag"), QVariantMap{{QStringLiteral("name"), QStringLiteral("home")},
                                                             {QStringLiteral("identifier"), QStringLiteral("T1")}},
                        Range(4, 5));
    string.addAttribute(QStringLiteral("paragraphPriority"), 1.5f, string.wholeRange());
    string.addAttribute(QStringLiteral("size"), quint64(std::numeric_limits<quint64>::max()), Range(14, 2));
    return string;
}

// Pairs a label, used only in failure messages, with a value that must survive a round trip. The
// UUID entry is random, so two calls return different tables; a test must take the expected value
// and the encoded one from the same call, as the loops here do.
std::vector<std::pair<const char *, QVariant>> roundTripCases() {
    MutableAttributedString nested(QStringLiteral("outer"));
    // Puts an attributed string inside an attribute of another one, so encoding and decoding have
    // to recurse through attribute values.
    nested.addAttribute(QStringLiteral("inner"), QVariant::fromValue(styledText()), Range(1, 2));
    // Values that are left out of containers when encoded do not belong in this table, because
    // they cannot come back equal. The byte array is given an explicit length of 3 since its first
    // byte is zero and would otherwise end the literal. 0.1 and 0.1f are separate entries because
    // the two kinds must not be merged.
    return {
        {"absent", QVariant()},
        {"null object", nullValue()},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"negative", qint64(-1234567890123)},
        {"int64 min", std::numeric_limits<qint64>::min()},
        {"uint64 max", std::numeric_limits<quint64>::max()},
        {"double", 0.1},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"-infinity", -std::numeric_limits<double>::infinity()},
        {"float", 0.1f},
        {"text", QStringLiteral("café \u2028 \uFFFC")},
        {"empty text", QString()},
        {"data", QByteArray("\x00\xff\x10", 3)},
        {"date with milliseconds", QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 1), Qt::UTC)},
        {"date in a zone", QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -3 * 3600)},
        {"date beyond year 9999", QDateTime(QDate(20000, 1, 1), QTime(0, 0), Qt::UTC)},
        {"date before the common era", QDateTime(QDate(-500, 3, 1), QTime(0, 0), Qt::UTC)},
        {"invalid date", QDateTime()},
        {"empty URL", QUrl()},
        {"URL", QUrl(QStringLiteral("https://example.com/a%20b?q=ü#frag"))},
        {"file URL", QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))},
        {"UUID", QUuid::createUuid()},
        {"list", QVariantList{1, QStringLiteral("a"), QVariantList{nullValue(), 2.5}}},
        {"map", QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), false}}}}},
        {"hash", QVariantHash{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}}},
        {"text list", QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {"empty attributed string", QVariant::fromValue(AttributedString())},
        {"attributed string", QVariant::fromValue(styledText())},
        {"attributed string inside an attributed string", QVariant::fromValue(AttributedString(nested))},
        {"attributed string in a map", QVariantMap{{QStringLiteral("content"), QVariant::fromValue(styledText())}}},
    };
}

} // namespace

// The assertion on decoding ends the whole test at the first value that cannot be read, since
// there would be nothing to compare; the other two checks let the remaining cases run.
TEST(ValueCborTests, EveryKindOfValueComesBackEqual) {
    for (const auto &[name, value] : roundTripCases()) {
        const QByteArray bytes = encodeValue(value);
        QVariant decoded;
        ASSERT_NO_THROW(decoded = decodeValue(bytes)) << name;
        // The NaN entry passes only because valuesEqual accepts two NaNs as equal, which the
        // built-in == on doubles would not.
        EXPECT_TRUE(valuesEqual(decoded, value)) << name << ": " << valueDescription(decoded).toStdString();
        // Encoding the decoded value again must reproduce the first bytes. This also notices a
        // change of form that the equality check might let through.
        EXPECT_EQ(encodeValue(decoded), bytes) << name << " (stable bytes)";
    }
}

// Checks the type that comes back, not just the amount. 2.0 must not be shortened to an integer,
// and 0.25f must not widen to a double although 0.25 is exact in both. Integer width is not kept:
// the int 2 returns as LongLong, and ULongLong is expected for a number too large for the signed
// type.
TEST(ValueCborTests, NumberKindsSurvive) {
    const struct { const char *name; QVariant value; int typeId; } cases[] = {
        {"float stays float", 0.25f, QMetaType::Float},
        {"double stays double", 0.25, QMetaType::Double},
        {"integral double stays double", 2.0, QMetaType::Double},
        {"integer", 2, QMetaType::LongLong},
        {"large unsigned", std::numeric_limits<quint64>::max(), QMetaType::ULongLong},
        {"Boolean", true, QMetaType::Bool},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeValue(encodeValue(c.value)).typeId(), c.typeId) << c.name;
}

TEST(ValueCborTests, IdentityObjectsAreLeftOut) {
    // Stands for an object that has no encoded form. Alone it decodes to an invalid QVariant;
    // inside a container the element or the key disappears, so the list of three shrinks to [1, 2]
    // instead of keeping a gap.
    const QVariant object = testsupport::token(QStringLiteral("attachment"));
    EXPECT_FALSE(decodeValue(encodeValue(object)).isValid());
    EXPECT_TRUE(valuesEqual(decodeValue(encodeValue(QVariantList{1, object, 2})), QVariantList{1, 2}));
    EXPECT_TRUE(valuesEqual(decodeValue(encodeValue(QVariantMap{{QStringLiteral("a"), object}})), QVariantMap{}));

    // So are URLs that Qt's parser would not give back unchanged.
    const QUrl invalidUrl(QStringLiteral("http://exa mple.com:99999"));
    // Guards the premise: if Qt accepted this URL, the next check would no longer be about an
    // invalid one, so the test stops here.
    ASSERT_FALSE(invalidUrl.isValid());
    EXPECT_TRUE(valuesEqual(decodeValue(encodeValue(QVariantList{invalidUrl})), QVariantList{}));

    // Only the attribute is dropped, never the character under it: the result must equal a plain
    // "ab" with no attributes.
    MutableAttributedString string(QStringLiteral("ab"));
    string.addAttribute(QStringLiteral("attachment"), object, Range(1, 1));
    const AttributedString decoded = *attributedStringValue(decodeValue(encodeValue(QVariant::fromValue(AttributedString(string)))));
    EXPECT_EQ(decoded, AttributedString(QStringLiteral("ab")));
}

TEST(ValueCborTests, MalformedInputGivesAnErrorNotACrash) {
    // Wraps content in a tag through Qt's own writer, so the bytes are well-formed CBOR and the
    // refusal has to come from the rules for values, not from broken syntax.
    const auto tagged = [](quint64 tag, const QCborValue &content) { return QCborValue(QCborTag(tag), content).toCbor(); };
    QByteArray deepArrays(2000, '\x81');   // 2000 nested one-element arrays
    // The integer 1 fills the innermost array and completes the input, which leaves the depth as
    // the only reason to refuse it.
    deepArrays.append('\x01');
    // Some entries break the CBOR syntax: 65 announces five bytes of text but three follow, and 5b
    // with eight ff bytes declares a length of 2^64 - 1 with one byte present, so a declared
    // length must be checked against what is left. Others break the layout of an attributed
    // string, which is a text and a list of [length, attributes] runs. Run lengths must be
    // positive and add up to the text: for "ab", a single run of 3 or of 1 is refused.
    const struct { const char *name; QByteArray bytes; } cases[] = {
        {"no bytes", QByteArray()},
        {"truncated text", QByteArray::fromHex("6568656c")},
        {"bytes after the value", QByteArray::fromHex("0101")},
        {"reserved additional info", QByteArray::fromHex("1c")},
        {"huge declared length", QByteArray::fromHex("5bffffffffffffffff00")},
        {"map with a number key", QCborValue(QCborMap{{1, 2}}).toCbor()},
        {"unknown tag", tagged(99999, QCborValue(1))},
        {"regular expression", tagged(35, QCborValue(QStringLiteral("a+")))},
        {"simple value", QByteArray::fromHex("f0")},
        {"float tag around text", tagged(cborFloatTag, QCborValue(QStringLiteral("x")))},
        {"bignum of nine bytes", tagged(2, QCborValue(QByteArray(9, '\x01')))},
        {"attributed string not an array", tagged(cborAttributedStringTag, QCborValue(QStringLiteral("x")))},
        {"runs longer than the text", tagged(cborAttributedStringTag, QCborArray{QStringLiteral("ab"), QCborArray{QCborArray{3, QCborMap{}}}})},
        {"runs shorter than the text", tagged(cborAttributedStringTag, QCborArray{QStringLiteral("ab"), QCborArray{QCborArray{1, QCborMap{}}}})},
        {"run of length zero", tagged(cborAttributedStringTag, QCborArray{QStringLiteral("a"), QCborArray{QCborArray{0, QCborMap{}}, QCborArray{1, QCborMap{}}}})},
        {"negative run length", tagged(cborAttributedStringTag, QCborArray{QStringLiteral("a"), QCborArray{QCborArray{-1, QCborMap{}}}})},
        {"run attributes not a map", tagged(cborAttributedStringTag, QCborArray{QStringLiteral("a"), QCborArray{QCborArray{1, 2}}})},
        {"deep nesting", deepArrays},
        {"standard date tag", QCborValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)).toCbor()},
        {"date tag around text", tagged(cborDateTag, QCborValue(QStringLiteral("2024-01-01")))},
        {"date tag around a double", tagged(cborDateTag, QCborValue(1.5))},
        {"URL that does not parse", tagged(32, QCborValue(QStringLiteral("\0\0tps://example.com/a?b=c")))},
    };
    for (const auto &c : cases) {
        // An exception of another type fails the case as well, so errors from lower layers must
        // reach the caller as ValueDecodingError.
        EXPECT_THROW((void)decodeValue(c.bytes), ValueDecodingError) << c.name;
    }
    // The same bytes are in the table above, which already demands the throw; here the message is
    // checked. The first 01 is read as a complete integer, leaving one byte, and that count
    // appears in the text.
    try {
        (void)decodeValue(QByteArray::fromHex("0101"));
    } catch (const ValueDecodingError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Cannot decode value: 1 bytes after the value"));
    }
}

// Covers the entry point that takes an already parsed QCborValue. An Invalid one must throw rather
// than turn into an absent value, which is a legitimate result of decoding.
TEST(ValueCborTests, ValuesAreReadFromCborValuesToo) {
    EXPECT_TRUE(valuesEqual(valueFromCbor(QCborValue(QStringLiteral("x"))), QStringLiteral("x")));
    EXPECT_TRUE(valuesEqual(valueFromCbor(cborFromValue(QVariant::fromValue(styledText()))), QVariant::fromValue(styledText())));
    EXPECT_THROW((void)valueFromCbor(QCborValue(QCborValue::Invalid)), ValueDecodingError);
}

namespace {

/// Both readers refuse the bytes, or both give the same value of the same kind.
void expectReadersAgree(const char *name, const QByteArray &bytes) {
    // An empty optional means the reader refused the bytes. A plain QVariant could not express
    // that, because an invalid QVariant is also what an absent value decodes to.
    std::optional<QVariant> direct;
    std::optional<QVariant> throughTree;
    try {
        direct = decodeValue(bytes);
    } catch (const ValueDecodingError &) {
    }
    // Has its own try block so that a refusal by the direct reader does not skip the tree reader.
    // Exceptions of other types are not caught and fail the test.
    try {
        throughTree = decodeValueThroughTree(bytes);
    } catch (const ValueDecodingError &) {
    }
    // A failed assertion returns from this helper only, so the calling loop goes on with its next
    // case.
    ASSERT_EQ(direct.has_value(), throughTree.has_value()) << name << (direct ? ": only the tree reader refuses it" : ": only the direct reader refuses it");
    // Both refused, which counts as agreement; there are no values to compare.
    if (!direct)
        return;
    EXPECT_TRUE(valuesEqual(*direct, *throughTree)) << name << ": " << valueDescription(*direct).toStdString() << " vs "
                                                    << valueDescription(*throughTree).toStdString();
    // Looks at the outermost type only; a differing number kind deeper in a container is left to
    // the comparison of re-encoded bytes that follows.
    EXPECT_EQ(direct->typeId(), throughTree->typeId()) << name;
    EXPECT_EQ(encodeValue(*direct), encodeValue(*throughTree)) << name;
}

// Repeats the opening bytes, writes the inner value, then repeats the closing bytes. Closing bytes
// are needed only for indefinite-length containers, since a fixed-length head already states its
// count. `levels` counts just the wrappers, so 511 of them around an integer make the 512 nested
// items named in the cases. For maps the opening bytes a16161 include the key "a", which makes
// whatever follows its value.
QByteArray nested(int levels, const QByteArray &open, const QByteArray &inner, const QByteArray &close = {}) {
    QByteArray bytes;
    for (int level = 0; level < levels; ++level)
        bytes.append(open);
    bytes.append(inner);
    for (int level = 0; level < levels; ++level)
        bytes.append(close);
    return bytes;
}

/// `levels` attributed strings, each the only attribute value of the one around it.
QByteArray nestedAttributedStrings(int levels) {
    // Built from the inside out: this is the innermost string, and each pass of the loop wraps the
    // previous value once, so `levels` strings take `levels` - 1 passes. A wrap adds a tag, three
    // arrays and a map around the value, which makes the real CBOR depth grow about five times as
    // fast as `levels`.
    QCborValue value(QCborTag(cborAttributedStringTag), QCborArray{QStringLiteral("x"), QCborArray{}});
    for (int level = 1; level < levels; ++level)
        value = QCborValue(QCborTag(cborAttributedStringTag),
                           QCborArray{QStringLiteral("x"), QCborArray{QCborArray{1, QCborMap{{QStringLiteral("a"), value}}}}});
    return value.toCbor();
}

} // namespace

TEST(ValueCborTests, DirectReaderAgreesWithTheTreeReader) {
    // Writes a tag with its content as one complete item. The lambda after it writes only the tag,
    // so that any bytes can follow; its leading da announces a four-byte tag number, so it suits
    // only tags of exactly eight hex digits.
    const auto tagged = [](quint64 tag, const QCborValue &content) { return QCborValue(QCborTag(tag), content).toCbor(); };
    // The head of one of our tags, for contents written byte by byte.
    const auto head = [](quint64 tag) { return QByteArray::fromHex("da") + QByteArray::fromHex(QByteArray::number(tag, 16)); };
    // Starts with what the encoder itself writes, the input both readers must handle in ordinary
    // use.
    for (const auto &[name, value] : roundTripCases())
        expectReadersAgree(name, encodeValue(value));
    // No outcome is stated, because the point is that both readers decide alike. Several entries
    // sit on a boundary: 3b7fffffffffffffff is -1 - (2^63 - 1), the lowest qint64, and
    // 3b8000000000000000 is one below it. f93e00 and fa3fc00000 are both 1.5 in narrower forms.
    // 7f61c361a9ff splits the two bytes of "é" across chunks. The large run length, 2^64 - 1,
    // would become -1 if it were narrowed to a signed number without a check.
    const struct { const char *name; QByteArray bytes; } cases[] = {
        // Forms the encoder does not write but other CBOR writers may.
        {"half float", QByteArray::fromHex("f93e00")},
        {"single float", QByteArray::fromHex("fa3fc00000")},
        {"float tag around a single float", head(cborFloatTag) + QByteArray::fromHex("fa3fc00000")},
        {"unsigned above the signed range", QByteArray::fromHex("1bffffffffffffffff")},
        {"negative below the signed range", QByteArray::fromHex("3bffffffffffffffff")},
        {"lowest signed integer", QByteArray::fromHex("3b7fffffffffffffff")},
        {"just below the signed range", QByteArray::fromHex("3b8000000000000000")},
        {"indefinite text in chunks", QByteArray::fromHex("7f62616263636465ff")},
        {"indefinite text splitting a character", QByteArray::fromHex("7f61c361a9ff")},
        {"invalid UTF-8", QByteArray::fromHex("62c328")},
        {"UTF-8 surrogate", QByteArray::fromHex("63eda080")},
        {"byte order mark", QByteArray::fromHex("63efbbbf")},
        {"indefinite bytes", QByteArray::fromHex("5f4101420203ff")},
        {"indefinite array", QByteArray::fromHex("9f0102ff")},
        {"indefinite map", QByteArray::fromHex("bf616101616202ff")},
        {"map key without value", QByteArray::fromHex("bf6161ff")},
        {"repeated key", QByteArray::fromHex("a2616101616102")},
        {"unsorted keys", QByteArray::fromHex("a2616202616101")},
        {"empty text and bytes", QByteArray::fromHex("826040")},
        {"empty map key", QByteArray::fromHex("a16001")},
        {"short UUID", tagged(37, QCborValue(QByteArray("\x01\x02", 2)))},
        {"UUID tag around text", tagged(37, QCborValue(QStringLiteral("x")))},
        {"URL tag around bytes", tagged(32, QCborValue(QByteArray("x")))},
        {"relative URL", tagged(32, QCborValue(QStringLiteral("a/b c")))},
        {"date tag around a large unsigned", head(cborDateTag) + QByteArray::fromHex("1bffffffffffffffff")},
        {"float tag around a large unsigned", head(cborFloatTag) + QByteArray::fromHex("1bffffffffffffffff")},
        {"bignum of one byte", tagged(2, QCborValue(QByteArray("\x07", 1)))},
        {"attributed string with a large run length",
         head(cborAttributedStringTag) + QByteArray::fromHex("82616181821bffffffffffffffffa0")},
        {"attributed string with three parts", tagged(cborAttributedStringTag, QCborArray{QStringLiteral("a"), QCborArray{}, 1})},
        {"attributed string run with three parts",
         tagged(cborAttributedStringTag, QCborArray{QStringLiteral("a"), QCborArray{QCborArray{1, QCborMap{}, 1}}})},
        {"attributed string in indefinite arrays", head(cborAttributedStringTag) + QByteArray::fromHex("9f61619f9f01a0ffffff")},
        {"empty attributed string in an indefinite array", head(cborAttributedStringTag) + QByteArray::fromHex("9f6080ff")},
        {"empty attributed string with a run", tagged(cborAttributedStringTag, QCborArray{QString(), QCborArray{QCborArray{1, QCborMap{}}}})},
        {"truncated inside a map", QByteArray::fromHex("a2616101")},
        {"text declared longer than the bytes", QByteArray::fromHex("7a7fffffff616263")},
        {"bytes declared longer than the bytes", QByteArray::fromHex("5a40000000616263")},
        {"chunk declared longer than the bytes", QByteArray::fromHex("7f7a7fffffff6162ff")},
        {"break outside a container", QByteArray::fromHex("ff")},
        // Nesting up to and past the limits of both readers.
        {"512 nested arrays", nested(511, QByteArray::fromHex("81"), QByteArray::fromHex("01"))},
        {"513 nested arrays", nested(512, QByteArray::fromHex("81"), QByteArray::fromHex("01"))},
        {"512 nested maps", nested(511, QByteArray::fromHex("a16161"), QByteArray::fromHex("01"))},
        {"600 nested indefinite arrays", nested(600, QByteArray::fromHex("9f"), QByteArray::fromHex("01"), QByteArray::fromHex("ff"))},
        {"float tags inside 511 arrays", nested(511, QByteArray::fromHex("81"), tagged(cborFloatTag, QCborValue(1.5)))},
        {"float tags inside 512 arrays", nested(512, QByteArray::fromHex("81"), tagged(cborFloatTag, QCborValue(1.5)))},
        {"200 nested attributed strings", nestedAttributedStrings(200)},
        {"204 nested attributed strings", nestedAttributedStrings(204)},
        {"205 nested attributed strings", nestedAttributedStrings(205)},
        {"260 nested attributed strings", nestedAttributedStrings(260)},
    };
    // The nesting entries include neighbours one level apart, such as 511 and 512 wrapping arrays
    // or 204 and 205 attributed strings. A depth limit falling between such neighbours must
    // therefore fall there in both readers.
    for (const auto &c : cases)
        expectReadersAgree(c.name, c.bytes);
}

TEST(ValueCborTests, EmptyStringsAndRepeatedKeysReadAsBefore) {
    // 82 opens an array of two, 60 is a text of no bytes and 40 a byte string of no bytes. Both
    // must come back null, which Qt distinguishes from merely empty, so a reader that builds an
    // empty but non-null string fails here.
    const QVariantList list = decodeValue(QByteArray::fromHex("826040")).toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list.at(0).toString().isNull());
    EXPECT_TRUE(list.at(1).toByteArray().isNull());
    // The key "a" appears twice, first with 1 and then with 2, and the later entry wins. The next
    // check has its keys out of order, b before a, and must still give the same map.
    EXPECT_TRUE(valuesEqual(decodeValue(QByteArray::fromHex("a2616101616102")), QVariantMap{{QStringLiteral("a"), 2}}));
    EXPECT_TRUE(valuesEqual(decodeValue(QByteArray::fromHex("a2616202616101")),
                            QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}));
}

// Stores keep the bytes the tree encoder always wrote: the direct encoder
// must write exactly those, element for element, including what it leaves
// out of containers and the forms of numbers.
TEST(ValueCborTests, DirectEncoderWritesTheTreeEncodersBytes) {
    const QVariant object = testsupport::token(QStringLiteral("attachment"));
    const QUrl invalidUrl(QStringLiteral("http://exa mple.com:99999"));
    // Character 1 carries both attributes, character 0 only the link and character 2 none. With
    // the attachment dropped, characters 0 and 1 have equal attributes, and both encoders must
    // divide them into runs in the same way.
    MutableAttributedString withObject(QStringLiteral("abc"));
    withObject.addAttribute(QStringLiteral("attachment"), object, Range(1, 1));
    withObject.addAttribute(QStringLiteral("link"), QUrl(QStringLiteral("ondrix://note/N1")), Range(0, 2));
    std::vector<std::pair<const char *, QVariant>> cases = roundTripCases();
    // Adds values that are left out when encoded, alone and inside containers, which the
    // round-trip table cannot hold. Sizes are chosen to need longer CBOR heads: a count of 30 no
    // longer fits in the initial byte, which holds up to 23, and a length of 300 takes two extra
    // bytes. 2^62 is unsigned in type but within the signed range.
    const std::vector<std::pair<const char *, QVariant>> more{
        {"identity object alone", object},
        {"type of no family alone", QVariant::fromValue(QSize(1, 2))},
        {"invalid URL alone", invalidUrl},
        {"left out of a list", QVariantList{1, object, invalidUrl, QVariant::fromValue(QSize(1, 2)), 2}},
        {"left out of a map", QVariantMap{{QStringLiteral("a"), object}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), invalidUrl}}},
        {"only left-out elements", QVariantList{object, invalidUrl}},
        {"left out of attributes", QVariant::fromValue(AttributedString(withObject))},
        {"absent and null inside a list", QVariantList{QVariant(), nullValue()}},
        {"integral double", 2.0},
        {"negative zero", -0.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"float NaN", std::numeric_limits<float>::quiet_NaN()},
        {"large float", std::numeric_limits<float>::max()},
        {"int32", qint32(-70000)},
        {"unsigned within the signed range", quint64(1) << 62},
        {"uint32", quint32(4'000'000'000u)},
        {"int64 max", std::numeric_limits<qint64>::max()},
        {"long text", QString(300, QLatin1Char('x'))},
        {"text with a lone surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")},
        {"non-ASCII text", QStringLiteral("Grüße, 日本")},
        {"empty list", QVariantList{}},
        {"empty map", QVariantMap{}},
        {"list of 30 elements", QVariant(QVariantList(30, QVariant(7)))},
        {"map of 30 keys", [] {
             // QVariantMap orders its keys as text, so key10 is visited before key2 despite the
             // insertion order; the encoded order must not depend on the loop below.
             QVariantMap map;
             for (int index = 0; index < 30; ++index)
                 map.insert(QStringLiteral("key%1").arg(index), index * 1000);
             return QVariant(map);
         }()},
        {"dates and UUIDs in a list", QVariantList{QDateTime(QDate(2020, 2, 29), QTime(12, 0), Qt::UTC), QDateTime(), QUuid::createUuid()}},
        {"paragraph style", QVariantMap{{QStringLiteral("headIndent"), 12.5f}, {QStringLiteral("alignment"), 0},
                                        {QStringLiteral("lineHeightMultiple"), 1.2}, {QStringLiteral("style"), QStringLiteral("body")}}},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    // Both encoders receive the same stored value, so the random UUIDs match. Comparing hex text
    // rather than raw bytes makes a failure show readable output for both sides.
    for (const auto &[name, value] : cases)
        EXPECT_EQ(encodeValue(value).toHex().toStdString(), cborFromValue(value).toCbor().toHex().toStdString()) << name;
}
