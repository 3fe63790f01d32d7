/*
 * Converts QVariant values to CBOR and back, with failed reads thrown as ValueDecodingError. There
 * are two routes in each direction: toCbor and fromCbor go through a QCborValue tree, while the
 * stream encoder and decoder work directly on the bytes. The routes share helpers and must agree
 * on the format, so a change to one usually needs the same change in the other. Encoding sorts
 * values by valueFamily and drops list and map entries that have no CBOR form; decoding checks
 * shapes, lengths and nesting as it goes. Nesting is counted per thread by DepthGuard, and the
 * stream decoder also keeps its own count of containers.
 */
#include "Platform/Values/ValueCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QDateTime>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>
#include <algorithm>
#include <vector>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"

namespace platform {

ValueDecodingError::ValueDecodingError(const QString &reason)
    : Error(QStringLiteral("platform.ValueDecodingError"), 1, QStringLiteral("Cannot decode value: %1").arg(reason)) {}

ValueDecodingError::~ValueDecodingError() = default;

namespace {

// Counts nested values, not containers: a number inside 511 lists is the 512th level and is
// accepted, while one more list around it fails.
constexpr int maximumDepth = 512;

QCborValue numberCbor(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
        return QCborValue(value.toDouble());
    case QMetaType::Float:
        // The tag is what tells a float from a double on reading. Widening to double is exact, so
        // narrowing it again gives the same float.
        return QCborValue(QCborTag(cborFloatTag), QCborValue(double(value.toFloat())));
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong: {
        const quint64 u = value.toULongLong();
        // An unsigned number that fits is written as a plain integer, so it comes back as qint64
        // and compares equal by value. From 2^63 upwards it becomes a bignum of 8 big-endian
        // bytes, 80 00 00 00 00 00 00 00 for 2^63 itself.
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return QCborValue(qint64(u));
        QByteArray bytes(8, Qt::Uninitialized);
        qToBigEndian(u, bytes.data());
        return QCborValue(QCborKnownTags::PositiveBignum, bytes);
    }
    default:
        return QCborValue(value.toLongLong());
    }
}

// Declared ahead because maps and values nest in each other: toCbor calls this for a map, and this
// calls toCbor for each entry.
QCborMap attributesCbor(const QVariantMap &map);

/// Whether a URL comes back the same from its CBOR form; an invalid URL, or
/// one that Qt's URL parser would change, has no CBOR form.
bool isStableUrl(const QUrl &url) {
    // An empty QUrl counts as invalid in Qt, so it has to be let through before the isValid test
    // below.
    if (url.isEmpty())
        return true;
    // The trip goes through real bytes because parsing them is where Qt may normalise or refuse
    // the URL. Comparing a freshly built QCborValue would not show that.
    return url.isValid() && QCborValue::fromCbor(QCborValue(url).toCbor()).toUrl() == url;
}

// The layout is [text, [[length, attributes], ...]]. Runs carry no start position; it follows from
// the lengths before them, so their order matters. "Hello" with its first two characters marked
// gives the lengths 2 and 3.
QCborValue attributedStringCbor(const AttributedString &string) {
    QCborArray runs;
    for (const AttributeRun &run : string.runs())
        runs.append(QCborArray{qint64(run.range.length), attributesCbor(run.attributes)});
    return QCborValue(QCborTag(cborAttributedStringTag), QCborArray{string.string(), runs});
}

/// The CBOR form, or an invalid QCborValue for what has none.
QCborValue toCbor(const QVariant &value, bool inContainer) {
    // inContainer decides what becomes of a value without a CBOR form. Inside a list or map it
    // turns into Invalid, which the caller drops; at the top level it turns into Undefined, so
    // that there is still something to write, and it reads back as absent.
    switch (valueFamily(value)) {
    case ValueFamily::absent: return QCborValue(QCborValue::Undefined);
    case ValueFamily::null: return QCborValue(nullptr);
    case ValueFamily::boolean: return QCborValue(value.toBool());
    case ValueFamily::number: return numberCbor(value);
    case ValueFamily::string: return QCborValue(value.toString());
    case ValueFamily::data: return QCborValue(value.toByteArray());
    case ValueFamily::date: {
        const QDateTime date = value.toDateTime();
        // An invalid date keeps its tag around a null, so it reads back as an invalid QDateTime
        // and not as the null object. A valid one is stored as an instant only; its time zone is
        // not kept, and reading gives UTC.
        return QCborValue(QCborTag(cborDateTag), date.isValid() ? QCborValue(date.toMSecsSinceEpoch()) : QCborValue(nullptr));
    }
    case ValueFamily::url: {
        const QUrl url = value.toUrl();
        if (!isStableUrl(url))
            return inContainer ? QCborValue(QCborValue::Invalid) : QCborValue(QCborValue::Undefined);
        return QCborValue(url);
    }
    case ValueFamily::uuid: return QCborValue(value.toUuid());
    case ValueFamily::list: {
        QCborArray array;
        const QVariantList list = value.toList();   // a QStringList converts
        for (const QVariant &element : list) {
            QCborValue cbor = toCbor(element, true);
            // Dropping an element moves the later ones up: [1, identity object, 2] is written as
            // [1, 2]. An absent element is Undefined, not Invalid, so it keeps its place.
            if (!cbor.isInvalid())
                array.append(std::move(cbor));
        }
        return array;
    }
    case ValueFamily::map:
        // A QVariantHash becomes a QVariantMap here, so its entries are written in key order and
        // it reads back as a map.
        return attributesCbor(value.toMap());
    case ValueFamily::attributedString:
        return attributedStringCbor(*attributedStringValue(value));
    case ValueFamily::identity:
    case ValueFamily::other:
        return inContainer ? QCborValue(QCborValue::Invalid) : QCborValue(QCborValue::Undefined);
    }
    return QCborValue(QCborValue::Invalid);
}

QCborMap attributesCbor(const QVariantMap &map) {
    QCborMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QCborValue cbor = toCbor(it.value(), true);
        if (!cbor.isInvalid())
            result.insert(it.key(), std::move(cbor));
    }
    return result;
}

// Marked noreturn so that functions with a result may end in a call to it, and code after a failed
// check can rely on the check having passed.
[[noreturn]] void fail(const QString &reason) {
    throw ValueDecodingError(reason);
}

// Shared by the tree reader and the stream decoder on the same thread. The guards restore it while
// an exception unwinds, so a failed read leaves nothing behind for the next one.
thread_local int currentDepth = 0;

struct DepthGuard {
    DepthGuard() {
        if (++currentDepth > maximumDepth) {
            // The destructor does not run for an object whose constructor throws, so the count has
            // to be taken back here before failing.
            --currentDepth;
            fail(QStringLiteral("nesting deeper than %1").arg(maximumDepth));
        }
    }
    ~DepthGuard() { --currentDepth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
};

QVariant fromCbor(const QCborValue &cbor);

QVariantMap mapFromCbor(const QCborMap &map) {
    QVariantMap result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isString())
            fail(QStringLiteral("a map key is not text"));
        // A repeated key overwrites the earlier entry, so the last value wins.
        result.insert(it.key().toString(), fromCbor(it.value()));
    }
    return result;
}

AttributedString attributedStringFromCbor(const QCborValue &content) {
    const QCborArray parts = content.toArray();
    // toArray gives an empty array for content of another type, so reading the parts before this
    // test does no harm.
    if (!content.isArray() || parts.size() != 2 || !parts.at(0).isString() || !parts.at(1).isArray())
        fail(QStringLiteral("an attributed string is not [text, runs]"));
    const QString text = parts.at(0).toString();
    std::vector<std::pair<qsizetype, Attributes>> runs;
    qsizetype total = 0;
    for (const QCborValue &entry : parts.at(1).toArray()) {
        const QCborArray run = entry.toArray();
        if (!entry.isArray() || run.size() != 2 || !run.at(0).isInteger() || !run.at(1).isMap())
            fail(QStringLiteral("an attributed-string run is not [length, attributes]"));
        const qint64 length = run.at(0).toInteger();
        // Comparing with what is left, instead of adding first, avoids overflow on a huge length
        // and keeps total within the text. For "abc" with runs of 2 and 2, the second finds only 1
        // left and fails. Lengths count QString's UTF-16 units.
        if (length <= 0 || length > text.size() - total)
            fail(QStringLiteral("an attributed-string run has length %1 where %2 characters are left")
                     .arg(length).arg(text.size() - total));
        runs.emplace_back(qsizetype(length), mapFromCbor(run.at(1).toMap()));
        total += length;
    }
    // The loop rejects runs that are too long; this rejects runs that stop short, such as a single
    // run of 2 on "abc". Empty text therefore needs an empty run list, since a run of length 0 is
    // refused.
    if (total != text.size())
        fail(QStringLiteral("attributed-string runs cover %1 of %2 characters").arg(total).arg(text.size()));
    return AttributedString::withRuns(text, runs);
}

// Used by both readers for tagged scalars. Content is examined directly and not through fromCbor,
// so a tag and its scalar count as one nesting level.
QVariant taggedFromCbor(const QCborValue &cbor) {
    const quint64 tag = quint64(cbor.tag());
    const QCborValue content = cbor.taggedValue();
    if (tag == cborAttributedStringTag)
        return QVariant::fromValue(attributedStringFromCbor(content));
    if (tag == cborDateTag) {
        if (content.isNull())
            return QDateTime();
        if (!content.isInteger())
            fail(QStringLiteral("a date is not milliseconds inside its tag"));
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(content.toInteger(), Qt::UTC);
        // Going back to milliseconds catches a number that QDateTime cannot hold exactly, even if
        // it reports the date as valid.
        if (!date.isValid() || date.toMSecsSinceEpoch() != content.toInteger())
            fail(QStringLiteral("a date is out of range"));
        return date;
    }
    if (tag == cborFloatTag) {
        // A half or single precision number already reads as a double in a QCborValue and passes;
        // an integer inside this tag is refused.
        if (!content.isDouble())
            fail(QStringLiteral("a float is not a double inside its tag"));
        return float(content.toDouble());
    }
    if (tag == quint64(QCborKnownTags::PositiveBignum)) {
        const QByteArray bytes = content.toByteArray();
        if (!content.isByteArray() || bytes.isEmpty() || bytes.size() > 8)
            fail(QStringLiteral("an unsigned integer is not 1 to 8 bytes"));
        // Builds the number from the most significant byte down: 01 00 gives 1, then 1 * 256 + 0 =
        // 256. The cast to quint8 stops a byte of 0x80 or more from being sign-extended where char
        // is signed. The result stays a quint64 even when it is small.
        quint64 number = 0;
        for (const char byte : bytes)
            number = (number << 8) | quint8(byte);
        return number;
    }
    // An unknown tag is an error; its content is not unwrapped and returned, as that would
    // silently lose the meaning of the tag.
    fail(QStringLiteral("unknown tag %1").arg(tag));
}

// Kept apart from fromCbor so that a caller already holding a DepthGuard for the value, as
// readTagged does through readValue, does not count it twice.
QVariant unguardedFromCbor(const QCborValue &cbor);

QVariant fromCbor(const QCborValue &cbor) {
    const DepthGuard guard;
    return unguardedFromCbor(cbor);
}

QVariant unguardedFromCbor(const QCborValue &cbor) {
    switch (cbor.type()) {
    case QCborValue::Integer: return cbor.toInteger();
    case QCborValue::Double: return cbor.toDouble();
    case QCborValue::False: return false;
    case QCborValue::True: return true;
    case QCborValue::Null: return nullValue();
    case QCborValue::Undefined: return QVariant();
    case QCborValue::String: return cbor.toString();
    case QCborValue::ByteArray: return cbor.toByteArray();
    case QCborValue::Url: {
        const QUrl url = cbor.toUrl();
        // The encoder's test is applied again here, since the bytes may come from another writer.
        // A URL that was accepted can thus be encoded again.
        if (!isStableUrl(url))
            fail(QStringLiteral("a URL does not parse"));
        return url;
    }
    case QCborValue::Uuid: return cbor.toUuid();
    case QCborValue::Array: {
        QVariantList list;
        const QCborArray array = cbor.toArray();
        list.reserve(array.size());
        for (const QCborValue &element : array)
            list.append(fromCbor(element));
        return list;
    }
    case QCborValue::Map: return mapFromCbor(cbor.toMap());
    case QCborValue::Tag: return taggedFromCbor(cbor);
    default:
        // Reached by types such as Qt's own CBOR date-time and regular expression, by unassigned
        // simple values and by an invalid value.
        fail(QStringLiteral("CBOR type %1 holds no value").arg(int(cbor.type())));
    }
}


// MARK: Reading straight from the bytes
//
// The stored form is read into values without building a CBOR tree first:
// a query over many objects spends most of its decoding time there. It
// accepts and rejects exactly what the tree reader does (checked by a fuzz
// target that runs both): numbers outside the 64-bit range and
// half/single-precision floats become doubles, empty strings come back null,
// every container and tag counts towards the tree reader's nesting limit,
// and each chunk of a text string must be valid UTF-8 on its own.

constexpr int valueCborMaximumContainerDepth = 1024;   // that of QCborValue::fromCbor

/// Text keys repeat across the objects of a query; one shared copy of each
/// recent key saves an allocation per entry and makes the maps smaller.
class ValueCborKeyCache {
public:
    // Returns a shared copy of an ASCII key. The hash only picks a slot; the full comparison below
    // decides whether the slot matches, so two keys that land in one slot merely replace each
    // other. Strings handed out earlier keep their text, because QString shares its data and the
    // slot is reassigned, not edited.
    QString key(const char *ascii, qsizetype length) {
        size_t hash = 2166136261u;
        for (qsizetype index = 0; index < length; ++index)
            hash = (hash ^ quint8(ascii[index])) * 16777619u;
        QString &slot = m_slots[hash % slotCount];
        if (slot.size() != length || QLatin1StringView(ascii, length) != slot)
            slot = QString::fromLatin1(ascii, length);
        return slot;
    }

private:
    static constexpr size_t slotCount = 251;
    QString m_slots[slotCount];
};

ValueCborKeyCache &valueCborKeyCache() {
    // One cache per thread needs no lock. It holds at most one key per slot and lives until the
    // thread ends.
    thread_local ValueCborKeyCache cache;
    return cache;
}

// Reads one value from one byte array, so a new decoder is made for each decode. Each read method
// expects the reader to stand on its item and leaves it just past that item; the loops in readList
// and readMap depend on this.
class ValueCborStreamDecoder {
public:
    explicit ValueCborStreamDecoder(const QByteArray &bytes) : m_reader(bytes), m_size(bytes.size()) {}

    QVariant decode(qsizetype size) {
        QVariant value = readValue();
        // Checked before the offset, so that a reader error is reported as such and not as
        // leftover bytes. For the bytes 01 02 the value is 1, the offset is 1, and the failure
        // says that 1 byte follows.
        check();
        if (m_reader.currentOffset() != size)
            fail(QStringLiteral("%1 bytes after the value").arg(size - m_reader.currentOffset()));
        return value;
    }

private:
    // QCborStreamReader does not throw but records its error, so this has to follow the steps that
    // move the reader, or decoding would carry on from a bad position.
    void check() {
        if (m_reader.lastError() != QCborError::NoError)
            fail(QStringLiteral("%1 at byte %2").arg(m_reader.lastError().toString()).arg(m_reader.currentOffset()));
    }

    void advance() {
        m_reader.next();
        check();
    }

    // Counts what DepthGuard does not: tags and the arrays inside an attributed string. An
    // attributed string nested in the attributes of another adds five containers (tag, pair, run
    // list, run, map) but one value, so 204 such levels make 1020 containers, close to this limit
    // while far from the 512 values.
    struct ContainerDepth {
        explicit ContainerDepth(int &depth) : m_depth(depth) {
            if (++m_depth > valueCborMaximumContainerDepth) {
                --m_depth;
                fail(QStringLiteral("nesting deeper than %1 containers").arg(valueCborMaximumContainerDepth));
            }
        }
        ~ContainerDepth() { --m_depth; }
        ContainerDepth(const ContainerDepth &) = delete;
        ContainerDepth &operator=(const ContainerDepth &) = delete;
        int &m_depth;
    };

    void enter() {
        m_reader.enterContainer();
        check();
    }
    bool hasNext() {
        // The check comes first so that a reader in error is not taken for one that has reached
        // the end of its container.
        check();
        return m_reader.hasNext();
    }
    void leave() {
        check();
        m_reader.leaveContainer();
        check();
    }

    /// The current string's bytes, chunk by chunk; whether all were ASCII.
    bool readStringBytes(bool text) {
        // One buffer serves every string of the decode, so callers must copy the bytes out before
        // the next string is read.
        m_buffer.clear();
        bool ascii = true;
        for (;;) {
            // A string of known length arrives as one chunk and a chunked one as several; either
            // way a last pass reports EndOfString and ends the loop.
            const qsizetype chunk = m_reader.currentStringChunkSize();
            check();
            if (chunk < 0)
                fail(QStringLiteral("a string chunk has no size"));
            // A declared length is only believed as far as there are bytes.
            if (chunk > m_size - m_reader.currentOffset())
                fail(QStringLiteral("a string of %1 bytes where %2 are left").arg(chunk).arg(m_size - m_reader.currentOffset()));
            const qsizetype start = m_buffer.size();
            m_buffer.resize(start + chunk);
            const auto result = m_reader.readStringChunk(m_buffer.data() + start, chunk);
            if (result.status == QCborStreamReader::Error) {
                check();
                fail(QStringLiteral("a string does not read"));
            }
            // Cuts the buffer to what was really read; at EndOfString this goes back to the size
            // before the pass.
            m_buffer.resize(start + (result.status == QCborStreamReader::Ok ? result.data : 0));
            if (result.status == QCborStreamReader::EndOfString)
                break;
            const qsizetype read = m_buffer.size() - start;
            if (text && !chunkIsAscii(m_buffer.constData() + start, read)) {
                ascii = false;
                // Decodes only to find errors, and the result is thrown away; readText converts
                // the whole buffer later. Stateless makes a sequence cut off at the chunk's end an
                // error, so C3 in one chunk and A9 in the next is refused although together they
                // spell one character.
                QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
                (void)QString(utf8(QByteArrayView(m_buffer.constData() + start, read)));
                if (utf8.hasError())
                    fail(QStringLiteral("a text string is not UTF-8"));
            }
        }
        check();
        // Meaningful for text only: byte strings are not inspected and report true.
        return ascii;
    }

    static bool chunkIsAscii(const char *bytes, qsizetype length) {
        for (qsizetype index = 0; index < length; ++index) {
            if (quint8(bytes[index]) >= 0x80)
                return false;
        }
        return true;
    }

    /// A text string; an ASCII map key comes from the shared key cache.
    QString readText(bool isKey = false) {
        const bool ascii = readStringBytes(true);
        if (m_buffer.isEmpty())
            return QString();
        // Below 0x80 Latin-1 and UTF-8 agree, so the ASCII paths can use the cheaper conversion
        // and still give the same string.
        if (!ascii)
            return QString::fromUtf8(m_buffer.constData(), m_buffer.size());
        return isKey ? valueCborKeyCache().key(m_buffer.constData(), m_buffer.size())
                     : QString::fromLatin1(m_buffer.constData(), m_buffer.size());
    }

    QString readKey() {
        if (!m_reader.isString())
            fail(QStringLiteral("a map key is not text"));
        return readText(true);
    }

    QByteArray readBytes() {
        readStringBytes(false);
        return m_buffer.isEmpty() ? QByteArray() : QByteArray(m_buffer.constData(), m_buffer.size());
    }

    /// An integer or double as the tree reader holds it.
    QVariant readNumber() {
        QVariant result;
        switch (m_reader.type()) {
        case QCborStreamReader::UnsignedInteger: {
            const quint64 u = m_reader.toUnsignedInteger();
            // As a qint64, a number from 2^63 upwards looks negative, and it becomes a double that
            // may be rounded. The encoder's large unsigned numbers do not come this way: they are
            // bignums and go through readTagged, which keeps them exact.
            result = qint64(u) < 0 ? QVariant(double(u)) : QVariant(qint64(u));
            break;
        }
        case QCborStreamReader::NegativeInteger: {
            // -2^64 reads as n == 0, which the tree reader takes for an
            // in-range integer (0); so does this one.
            const quint64 n = quint64(m_reader.toNegativeInteger());
            // n is the magnitude, so -5 has n = 5, and 4 is not negative: it stays an integer. For
            // -2^63, n - 1 is 2^63 - 1, which still fits. One lower, n - 1 is 2^63, which turns
            // negative as a qint64, and the result is a double.
            result = qint64(n - 1) < 0 && n != 0 ? QVariant(-double(n)) : QVariant(m_reader.toInteger());
            break;
        }
        case QCborStreamReader::Float16: result = double(m_reader.toFloat16()); break;
        case QCborStreamReader::Float: result = double(m_reader.toFloat()); break;
        case QCborStreamReader::Double: result = m_reader.toDouble(); break;
        default: fail(QStringLiteral("a number was expected"));
        }
        // The reader's conversion calls leave it on the number, so it must be moved on here.
        advance();
        return result;
    }

    QVariant readSimple() {
        QVariant result;
        switch (m_reader.toSimpleType()) {
        case QCborSimpleType::False: result = false; break;
        case QCborSimpleType::True: result = true; break;
        case QCborSimpleType::Null: result = nullValue(); break;
        // The result stays an invalid QVariant, which means absent.
        case QCborSimpleType::Undefined: break;
        default: fail(QStringLiteral("simple value %1 holds no value").arg(int(m_reader.toSimpleType())));
        }
        advance();
        return result;
    }

    QVariant readValue() {
        // Counts the same levels as fromCbor, so both readers refuse a value at the same depth.
        const DepthGuard guard;
        switch (m_reader.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger:
        case QCborStreamReader::Float16:
        case QCborStreamReader::Float:
        case QCborStreamReader::Double:
            return readNumber();
        case QCborStreamReader::SimpleType: return readSimple();
        case QCborStreamReader::String: return readText();
        case QCborStreamReader::ByteArray: return readBytes();
        case QCborStreamReader::Array: return readList();
        case QCborStreamReader::Map: return readMap();
        case QCborStreamReader::Tag: return readTagged();
        case QCborStreamReader::Invalid: break;
        }
        // An Invalid type mostly comes with a reader error, such as the data ending early, and
        // that is the better message; the line below covers the case without one.
        check();
        fail(QStringLiteral("no value at byte %1").arg(m_reader.currentOffset()));
    }

    QVariantList readList() {
        const ContainerDepth depth(m_containerDepth);
        QVariantList list;
        // The length is only a claim in the header, so the reservation is capped: a list claiming
        // a million elements reserves 1024 and grows from there if they really come.
        if (m_reader.isLengthKnown())
            list.reserve(qsizetype(std::min<quint64>(m_reader.length(), 1024)));
        enter();
        while (hasNext())
            list.append(readValue());
        leave();
        return list;
    }

    QVariantMap readMap() {
        const ContainerDepth depth(m_containerDepth);
        QVariantMap map;
        enter();
        while (hasNext()) {
            QString key = readKey();
            check();
            // Without this test, readValue would be called at the end of the map, with no item to
            // read.
            if (!m_reader.hasNext())
                fail(QStringLiteral("a map key has no value"));
            // Keys come sorted from the encoder, so each one goes at the end;
            // a repeated key keeps the last value, as in the tree reader.
            map.insert(map.cend(), std::move(key), readValue());
        }
        leave();
        return map;
    }

    QVariant readTagged() {
        const ContainerDepth depth(m_containerDepth);
        const quint64 tag = quint64(m_reader.toTag());
        // Moves from the tag to its content; the tag number had to be taken first.
        advance();
        if (tag == cborAttributedStringTag)
            return QVariant::fromValue(readAttributedString());
        // The other tags hold a single scalar: the tree reader's own
        // conversion (URLs, UUIDs, dates, floats, bignums) decides them.
        const QCborValue content = QCborValue::fromCbor(m_reader);
        check();
        // Putting the tag back lets Qt turn URL and UUID tags into its own types. The unguarded
        // form is used because readValue already counted this value. Reading the content above
        // also moved the reader past it, so no advance is needed.
        return unguardedFromCbor(QCborValue(QCborTag(tag), content));
    }

    [[noreturn]] static void notAttributedString() { fail(QStringLiteral("an attributed string is not [text, runs]")); }
    [[noreturn]] static void notRun() { fail(QStringLiteral("an attributed-string run is not [length, attributes]")); }

    qint64 readRunLength() {
        const QVariant length = m_reader.isInteger() ? readNumber() : QVariant();
        // readNumber gives a double for an integer outside the qint64 range, and the empty
        // QVariant stands for anything that is not an integer; neither has this type, so both are
        // refused.
        if (length.typeId() != QMetaType::LongLong)
            notRun();
        return length.toLongLong();
    }

    AttributedString readAttributedString() {
        if (!m_reader.isArray())
            notAttributedString();
        const ContainerDepth outer(m_containerDepth);
        enter();
        if (!hasNext() || !m_reader.isString())
            notAttributedString();
        const QString text = readText();
        if (!hasNext() || !m_reader.isArray())
            notAttributedString();
        std::vector<std::pair<qsizetype, Attributes>> runs;
        qsizetype total = 0;
        {
            // The enclosing block ends this count together with the run list, before the outer
            // pair is checked for extra items.
            const ContainerDepth runList(m_containerDepth);
            enter();
            while (hasNext()) {
                if (!m_reader.isArray())
                    notRun();
                const ContainerDepth run(m_containerDepth);
                enter();
                if (!hasNext())
                    notRun();
                const qint64 length = readRunLength();
                if (!hasNext() || !m_reader.isMap())
                    notRun();
                Attributes attributes = readMap();
                // A run must hold exactly two items; leaving the array with a third one unread is
                // not possible, so it is refused here.
                if (hasNext())
                    notRun();
                leave();
                if (length <= 0 || length > text.size() - total)
                    fail(QStringLiteral("an attributed-string run has length %1 where %2 characters are left")
                             .arg(length).arg(text.size() - total));
                runs.emplace_back(qsizetype(length), std::move(attributes));
                total += length;
            }
            leave();
        }
        if (hasNext())
            notAttributedString();
        leave();
        if (total != text.size())
            fail(QStringLiteral("attributed-string runs cover %1 of %2 characters").arg(total).arg(text.size()));
        return AttributedString::withRuns(text, runs);
    }

    QCborStreamReader m_reader;
    const qsizetype m_size;
    // Strings of up to 256 bytes are collected without a heap allocation.
    QVarLengthArray<char, 256> m_buffer;
    int m_containerDepth = 0;
};

/// Writes the same bytes as `toCbor(value, …).toCbor()` straight to the
/// writer, without building the tree first: stores encode every value they
/// save, and the tree costs an allocation per element. Kinds that are rare
/// in saved values (dates, URLs, UUIDs, large unsigned numbers) go through
/// their one-element tree, which writes them exactly as the tree encoder does.
class ValueCborStreamEncoder {
public:
    // The writer appends to the caller's array, which must outlive the encoder.
    explicit ValueCborStreamEncoder(QByteArray &bytes) : m_writer(&bytes) {}

    void encode(const QVariant &value) { write(value, false); }

private:
    /// Whether a list or map keeps the element: what has no CBOR form is left out.
    static bool hasForm(const QVariant &value) {
        // Must say no for exactly those values for which toCbor returns Invalid in a container.
        // The count in the header and the elements written after it both rest on this answer; if
        // it disagreed with what is written, the rest of the bytes would be misread.
        switch (valueFamily(value)) {
        case ValueFamily::identity:
        case ValueFamily::other:
            return false;
        case ValueFamily::url:
            return isStableUrl(value.toUrl());
        default:
            return true;
        }
    }

    void write(const QVariant &value, bool inContainer) {
        switch (valueFamily(value)) {
        case ValueFamily::absent:
            m_writer.append(QCborSimpleType::Undefined);
            return;
        case ValueFamily::null:
            m_writer.append(nullptr);
            return;
        case ValueFamily::boolean:
            m_writer.append(value.toBool());
            return;
        case ValueFamily::number:
            writeNumber(value);
            return;
        case ValueFamily::string:
            m_writer.append(value.toString());
            return;
        case ValueFamily::data:
            m_writer.append(value.toByteArray());
            return;
        case ValueFamily::list: {
            const QVariantList list = value.toList();   // a QStringList converts
            // The header carries the number of elements, so those that will be skipped have to be
            // left out of it beforehand: [1, identity object, "a"] announces 2.
            writeCount(list.cbegin(), list.cend(), [this](qsizetype count) { m_writer.startArray(quint64(count)); });
            for (const QVariant &element : list) {
                if (hasForm(element))
                    write(element, true);
            }
            m_writer.endArray();
            return;
        }
        case ValueFamily::map:
            writeMap(value.toMap());
            return;
        case ValueFamily::attributedString:
            writeAttributedString(*attributedStringValue(value));
            return;
        case ValueFamily::date:
        case ValueFamily::url:
        case ValueFamily::uuid:
        case ValueFamily::identity:
        case ValueFamily::other:
            // Within a list or map hasForm has already filtered out what would be Invalid here, so
            // inContainer only matters for a top-level value, which becomes Undefined if it has no
            // form.
            toCbor(value, inContainer).toCbor(m_writer);
            return;
        }
    }

    template <typename Iterator, typename Start>
    void writeCount(Iterator begin, Iterator end, Start start) {
        qsizetype count = 0;
        // Dereferencing a QVariantMap iterator gives the value, not the pair, which is why one
        // template serves lists and maps alike.
        for (Iterator it = begin; it != end; ++it)
            count += hasForm(*it) ? 1 : 0;
        start(count);
    }

    void writeNumber(const QVariant &value) {
        switch (value.typeId()) {
        case QMetaType::Double:
            m_writer.append(value.toDouble());
            return;
        case QMetaType::Float:
            // A tag applies to the item appended next, so nothing may be written between these two
            // lines.
            m_writer.append(QCborTag(cborFloatTag));
            m_writer.append(double(value.toFloat()));
            return;
        case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
        case QMetaType::UChar: case QMetaType::ULong:
            numberCbor(value).toCbor(m_writer);
            return;
        default:
            m_writer.append(value.toLongLong());
            return;
        }
    }

    void writeMap(const QVariantMap &map) {
        // startMap takes the number of pairs, not of keys and values separately.
        writeCount(map.cbegin(), map.cend(), [this](qsizetype count) { m_writer.startMap(quint64(count)); });
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!hasForm(it.value()))
                continue;
            m_writer.append(it.key());
            write(it.value(), true);
        }
        m_writer.endMap();
    }

    void writeAttributedString(const AttributedString &string) {
        const std::vector<AttributeRun> runs = string.runs();
        m_writer.append(QCborTag(cborAttributedStringTag));
        m_writer.startArray(2);
        m_writer.append(string.string());
        m_writer.startArray(quint64(runs.size()));
        for (const AttributeRun &run : runs) {
            m_writer.startArray(2);
            m_writer.append(qint64(run.range.length));
            // Attributes without a CBOR form are dropped, but the run and its length stay, even
            // with an empty map, so the lengths still add up to the text.
            writeMap(run.attributes);
            m_writer.endArray();
        }
        m_writer.endArray();
        m_writer.endArray();
    }

    QCborStreamWriter m_writer;
};

} // namespace

QCborValue cborFromValue(const QVariant &value) {
    // Passing false means the result is not Invalid for a value without a form, but Undefined.
    return toCbor(value, false);
}

QVariant valueFromCbor(const QCborValue &cbor) {
    return fromCbor(cbor);
}

QByteArray encodeValue(const QVariant &value) {
    QByteArray bytes;
    ValueCborStreamEncoder(bytes).encode(value);
    return bytes;
}

QVariant decodeValue(const QByteArray &bytes) {
    // Empty input is an error, not an absent value: absent has its own encoding, Undefined.
    return ValueCborStreamDecoder(bytes).decode(bytes.size());
}

QVariant decodeValueThroughTree(const QByteArray &bytes) {
    QCborStreamReader reader(bytes);
    const QCborValue cbor = QCborValue::fromCbor(reader);
    // Tested before the offset, because a parse that stopped early would otherwise be reported as
    // bytes left over. Qt's container limit applies in this parse, and the limit on nested values
    // in fromCbor below.
    if (reader.lastError() != QCborError::NoError)
        fail(QStringLiteral("%1 at byte %2").arg(reader.lastError().toString()).arg(reader.currentOffset()));
    if (reader.currentOffset() != bytes.size())
        fail(QStringLiteral("%1 bytes after the value").arg(bytes.size() - reader.currentOffset()));
    return fromCbor(cbor);
}

} // namespace platform
