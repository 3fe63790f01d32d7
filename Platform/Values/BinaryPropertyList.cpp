#include "Platform/Values/BinaryPropertyList.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/PropertyListSupport.h"

namespace platform::propertylist {

namespace {

// Layout: the 8-byte header "bplist00", the objects, a table of object
// offsets, and a 32-byte trailer: 6 unused bytes, the byte width of an offset,
// the byte width of an object reference, then the object count, the index of
// the root object and the position of the offset table, each 8 bytes big-endian.
constexpr qsizetype headerSize = 8;
constexpr qsizetype trailerSize = 32;

enum Marker : quint8 {
    markerSimple = 0x0,  // 0x08 false, 0x09 true
    markerInteger = 0x1,
    markerReal = 0x2,
    markerDate = 0x3,
    markerData = 0x4,
    markerAsciiString = 0x5,
    markerUtf16String = 0x6,
    markerUID = 0x8,  // 1 to 8 bytes, big-endian
    markerArray = 0xA,
    markerDictionary = 0xD,
};

quint64 readBigEndian(const uchar *bytes, int width) {
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

double readDouble(const uchar *bytes) {
    const quint64 bits = readBigEndian(bytes, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float readFloat(const uchar *bytes) {
    const quint32 bits = quint32(readBigEndian(bytes, 4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

class Reader {
public:
    explicit Reader(const QByteArray &data)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData())), m_size(data.size()),
          m_budget(16 * quint64(data.size()) + 65536) {}

    QVariant read() {
        if (m_size < headerSize + 1 + 1 + trailerSize)
            throwMalformed(QStringLiteral("binary data too short (%1 bytes)").arg(m_size));
        if (std::memcmp(m_bytes, "bplist00", headerSize) != 0)
            throwMalformed(QStringLiteral("unsupported binary property list version"));
        m_objectsEnd = m_size - trailerSize;
        const uchar *trailer = m_bytes + m_objectsEnd;
        m_offsetWidth = trailer[6];
        m_referenceWidth = trailer[7];
        m_objectCount = readBigEndian(trailer + 8, 8);
        const quint64 rootObject = readBigEndian(trailer + 16, 8);
        m_offsetTable = readBigEndian(trailer + 24, 8);
        if (m_offsetWidth < 1 || m_offsetWidth > 8 || m_referenceWidth < 1 || m_referenceWidth > 8)
            throwMalformed(QStringLiteral("invalid offset or reference width in the trailer"));
        if (m_objectCount == 0 || rootObject >= m_objectCount)
            throwMalformed(QStringLiteral("invalid object count or root object in the trailer"));
        if (m_offsetTable < quint64(headerSize) + 1 || m_offsetTable > quint64(m_objectsEnd)
            || m_objectCount > (quint64(m_objectsEnd) - m_offsetTable) / m_offsetWidth)
            throwMalformed(QStringLiteral("offset table outside the data"));
        // A reference must be able to name every object.
        if (m_referenceWidth < 8 && m_objectCount - 1 > (quint64(1) << (8 * m_referenceWidth)) - 1)
            throwMalformed(QStringLiteral("object references too narrow for the object count"));
        quint64 expandedSize = 0;
        return readObject(rootObject, 0, expandedSize);
    }

private:
    const uchar *m_bytes;
    qsizetype m_size;
    qsizetype m_objectsEnd = 0;
    int m_offsetWidth = 0;
    int m_referenceWidth = 0;
    quint64 m_objectCount = 0;
    quint64 m_offsetTable = 0;
    // Work left: every object visited costs one; shared containers are decoded
    // once, but the values they expand to still count against it, so a small
    // file of containers that refer to each other many times is refused rather
    // than unfolded into an enormous value.
    quint64 m_budget;
    std::unordered_set<quint64> m_open;  // containers being read: a reference to one is a cycle
    struct Decoded { QVariant value; quint64 expandedSize; };
    std::unordered_map<quint64, Decoded> m_containers;

    void spend(quint64 amount) {
        if (amount > m_budget)
            throwMalformed(QStringLiteral("binary property list expands to too many values"));
        m_budget -= amount;
    }

    qsizetype objectOffset(quint64 index) const {
        const quint64 offset = readBigEndian(m_bytes + m_offsetTable + index * quint64(m_offsetWidth), m_offsetWidth);
        if (offset < quint64(headerSize) || offset >= quint64(m_objectsEnd))
            throwMalformed(QStringLiteral("object %1 lies outside the data").arg(index));
        return qsizetype(offset);
    }

    /// Checks that `count` items of `width` bytes fit from `start` to the end of the objects.
    void requireBytes(qsizetype start, quint64 count, quint64 width) const {
        if (start > m_objectsEnd || count > quint64(m_objectsEnd - start) / width)
            throwMalformed(QStringLiteral("object at %1 runs past the end of the objects").arg(start));
    }

    /// The item count of a data, string, array or dictionary marker, and where its items begin.
    std::pair<quint64, qsizetype> countAndStart(qsizetype offset) const {
        const quint8 info = m_bytes[offset] & 0x0F;
        if (info != 0x0F)
            return {info, offset + 1};
        requireBytes(offset + 1, 1, 1);
        const quint8 lengthMarker = m_bytes[offset + 1];
        if ((lengthMarker >> 4) != markerInteger || (lengthMarker & 0x0F) > 3)
            throwMalformed(QStringLiteral("invalid length of the object at %1").arg(offset));
        const int width = 1 << (lengthMarker & 0x0F);
        requireBytes(offset + 2, width, 1);
        return {readBigEndian(m_bytes + offset + 2, width), offset + 2 + width};
    }

    quint64 readReference(qsizetype position) const {
        const quint64 reference = readBigEndian(m_bytes + position, m_referenceWidth);
        if (reference >= m_objectCount)
            throwMalformed(QStringLiteral("reference to a missing object %1").arg(reference));
        return reference;
    }

    QVariant readObject(quint64 index, int depth, quint64 &expandedSize) {
        spend(1);
        const qsizetype offset = objectOffset(index);
        const quint8 marker = m_bytes[offset];
        const quint8 info = marker & 0x0F;
        switch (marker >> 4) {
        case markerSimple:
            ++expandedSize;
            if (marker == 0x08)
                return false;
            if (marker == 0x09)
                return true;
            throwMalformed(QStringLiteral("unsupported object 0x%1 at %2").arg(marker, 2, 16, QLatin1Char('0')).arg(offset));
        case markerInteger:
            ++expandedSize;
            return readInteger(offset, info);
        case markerReal: {
            ++expandedSize;
            if (info == 2) {
                requireBytes(offset + 1, 4, 1);
                return readFloat(m_bytes + offset + 1);
            }
            if (info != 3)
                throwMalformed(QStringLiteral("unsupported real width at %1").arg(offset));
            requireBytes(offset + 1, 8, 1);
            return readDouble(m_bytes + offset + 1);
        }
        case markerDate:
            ++expandedSize;
            if (info != 3)
                throwMalformed(QStringLiteral("invalid date at %1").arg(offset));
            requireBytes(offset + 1, 8, 1);
            return dateFromReferenceSeconds(readDouble(m_bytes + offset + 1));
        case markerData: {
            ++expandedSize;
            const auto [length, start] = countAndStart(offset);
            requireBytes(start, length, 1);
            return QByteArray(reinterpret_cast<const char *>(m_bytes + start), qsizetype(length));
        }
        case markerAsciiString: {
            ++expandedSize;
            const auto [length, start] = countAndStart(offset);
            requireBytes(start, length, 1);
            return QString::fromLatin1(reinterpret_cast<const char *>(m_bytes + start), qsizetype(length));
        }
        case markerUtf16String: {
            ++expandedSize;
            const auto [length, start] = countAndStart(offset);
            requireBytes(start, length, 2);
            QString string(qsizetype(length), Qt::Uninitialized);
            char16_t *characters = reinterpret_cast<char16_t *>(string.data());
            for (quint64 i = 0; i < length; ++i)
                characters[i] = char16_t(readBigEndian(m_bytes + start + 2 * i, 2));
            return string;
        }
        case markerUID: {
            // Read as the dictionary that stands for a reference in the
            // other property-list forms, so that keyed archives written
            // either way read alike.
            ++expandedSize;
            if (info > 7)
                throwMalformed(QStringLiteral("unsupported reference width at %1").arg(offset));
            requireBytes(offset + 1, quint64(info) + 1, 1);
            const quint64 reference = readBigEndian(m_bytes + offset + 1, info + 1);
            if (reference > quint64(std::numeric_limits<qint64>::max()))
                throwMalformed(QStringLiteral("reference out of range at %1").arg(offset));
            return QVariantMap{{QStringLiteral("CF$UID"), qint64(reference)}};
        }
        case markerArray:
        case markerDictionary:
            return readContainer(index, offset, depth, expandedSize);
        default:
            throwMalformed(QStringLiteral("unsupported object 0x%1 at %2").arg(marker, 2, 16, QLatin1Char('0')).arg(offset));
        }
    }

    QVariant readInteger(qsizetype offset, quint8 info) const {
        if (info > 4)
            throwMalformed(QStringLiteral("unsupported integer width at %1").arg(offset));
        const int width = 1 << info;
        requireBytes(offset + 1, width, 1);
        const uchar *bytes = m_bytes + offset + 1;
        if (width < 8)  // narrow integers are unsigned
            return qint64(readBigEndian(bytes, width));
        if (width == 8)  // eight bytes hold a signed integer
            return qint64(readBigEndian(bytes, 8));
        // Sixteen bytes: a 128-bit signed integer; we hold those that fit in 64 bits.
        const quint64 high = readBigEndian(bytes, 8);
        const quint64 low = readBigEndian(bytes + 8, 8);
        if (high == 0)
            return low <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(qint64(low)) : QVariant(low);
        if (high == std::numeric_limits<quint64>::max() && (low >> 63) == 1)
            return qint64(low);
        throwMalformed(QStringLiteral("integer out of range at %1").arg(offset));
    }

    QVariant readContainer(quint64 index, qsizetype offset, int depth, quint64 &expandedSize) {
        if (const auto found = m_containers.find(index); found != m_containers.end()) {
            spend(found->second.expandedSize);
            expandedSize += found->second.expandedSize;
            return found->second.value;
        }
        if (depth >= propertyListMaximumDepth)
            throwMalformed(QStringLiteral("nesting deeper than %1 levels").arg(propertyListMaximumDepth));
        if (!m_open.insert(index).second)
            throwMalformed(QStringLiteral("object %1 contains itself").arg(index));
        const bool isArray = (m_bytes[offset] >> 4) == markerArray;
        const auto [count, start] = countAndStart(offset);
        requireBytes(start, count, (isArray ? 1 : 2) * quint64(m_referenceWidth));
        quint64 size = 1;
        QVariant result;
        if (isArray) {
            QVariantList elements;
            elements.reserve(qsizetype(count));
            for (quint64 i = 0; i < count; ++i)
                elements.append(readObject(readReference(start + qsizetype(i) * m_referenceWidth), depth + 1, size));
            result = elements;
        } else {
            QVariantMap entries;
            const qsizetype valuesStart = start + qsizetype(count) * m_referenceWidth;
            for (quint64 i = 0; i < count; ++i) {
                const QVariant key = readObject(readReference(start + qsizetype(i) * m_referenceWidth), depth + 1, size);
                if (key.typeId() != QMetaType::QString)
                    throwMalformed(QStringLiteral("dictionary key that is not a string at %1").arg(offset));
                entries.insert(key.toString(),
                               readObject(readReference(valuesStart + qsizetype(i) * m_referenceWidth), depth + 1, size));
            }
            result = entries;
        }
        m_open.erase(index);
        m_containers.emplace(index, Decoded{result, size});
        expandedSize += size;
        return result;
    }
};

// ---- Writing ----

class Writer {
public:
    QByteArray write(const QVariant &root) {
        if (nodeKind(root) == NodeKind::skipped)
            throwUnsupported(QStringLiteral("a null value as the root"));
        flatten(root, 0);
        m_referenceWidth = widthFor(m_objects.size() - 1);
        m_output.append("bplist00", headerSize);
        std::vector<quint64> offsets;
        offsets.reserve(m_objects.size());
        for (const Object &object : m_objects) {
            offsets.push_back(quint64(m_output.size()));
            writeObject(object);
        }
        const quint64 offsetTable = quint64(m_output.size());
        const int offsetWidth = widthFor(offsets.empty() ? 0 : offsets.back());
        for (quint64 offset : offsets)
            appendBigEndian(offset, offsetWidth);
        m_output.append(6, '\0');
        m_output.append(char(offsetWidth));
        m_output.append(char(m_referenceWidth));
        appendBigEndian(quint64(m_objects.size()), 8);
        appendBigEndian(0, 8);  // the root is the first object
        appendBigEndian(offsetTable, 8);
        return m_output;
    }

private:
    struct Object {
        NodeKind kind;
        QVariant value;                 // scalars
        std::vector<quint64> references; // arrays: elements; dictionaries: keys, then values
    };
    std::vector<Object> m_objects;
    QHash<QString, quint64> m_strings;  // keys repeat in every dictionary of a list: store each once
    QByteArray m_output;
    int m_referenceWidth = 1;

    static int widthFor(quint64 value) {
        if (value <= 0xFF)
            return 1;
        if (value <= 0xFFFF)
            return 2;
        if (value <= 0xFFFFFFFFu)
            return 4;
        return 8;
    }

    quint64 addString(const QString &string) {
        if (const auto found = m_strings.constFind(string); found != m_strings.constEnd())
            return found.value();
        const quint64 index = m_objects.size();
        m_objects.push_back(Object{NodeKind::string, string, {}});
        m_strings.insert(string, index);
        return index;
    }

    /// Adds the value and everything in it; returns its object index.
    quint64 flatten(const QVariant &value, int depth) {
        const NodeKind kind = nodeKind(value);
        if (kind == NodeKind::string)
            return addString(value.toString());
        const quint64 index = m_objects.size();
        if (kind != NodeKind::array && kind != NodeKind::dictionary) {
            m_objects.push_back(Object{kind, value, {}});
            return index;
        }
        if (depth >= propertyListMaximumDepth)
            throwUnsupported(QStringLiteral("nesting deeper than %1 levels").arg(propertyListMaximumDepth));
        m_objects.push_back(Object{kind, {}, {}});
        std::vector<quint64> references;
        if (kind == NodeKind::array) {
            for (const QVariant &element : arrayElements(value)) {
                if (nodeKind(element) != NodeKind::skipped)
                    references.push_back(flatten(element, depth + 1));
            }
        } else {
            const QVariantMap entries = dictionaryEntries(value);
            std::vector<quint64> values;
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                if (nodeKind(it.value()) == NodeKind::skipped)
                    continue;
                references.push_back(addString(it.key()));
                values.push_back(flatten(it.value(), depth + 1));
            }
            references.insert(references.end(), values.begin(), values.end());
        }
        m_objects[index].references = std::move(references);
        return index;
    }

    void appendBigEndian(quint64 value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            m_output.append(char((value >> shift) & 0xFF));
    }

    void appendMarker(quint8 type, quint64 count) {
        if (count < 0x0F) {
            m_output.append(char((type << 4) | count));
            return;
        }
        m_output.append(char((type << 4) | 0x0F));
        appendInteger(qint64(count));
    }

    void appendInteger(qint64 value) {
        if (value < 0) {
            m_output.append(char(0x13));
            appendBigEndian(quint64(value), 8);
            return;
        }
        const int width = widthFor(quint64(value));
        m_output.append(char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        appendBigEndian(quint64(value), width);
    }

    void writeObject(const Object &object) {
        switch (object.kind) {
        case NodeKind::skipped:
            break;
        case NodeKind::boolean:
            m_output.append(char(object.value.toBool() ? 0x09 : 0x08));
            break;
        case NodeKind::integer:
            appendInteger(object.value.toLongLong());
            break;
        case NodeKind::unsignedInteger:
            m_output.append(char(0x14));
            appendBigEndian(0, 8);
            appendBigEndian(object.value.toULongLong(), 8);
            break;
        case NodeKind::real: {
            const double value = object.value.toDouble();
            quint64 bits;
            std::memcpy(&bits, &value, sizeof bits);
            m_output.append(char(0x23));
            appendBigEndian(bits, 8);
            break;
        }
        case NodeKind::float32: {
            const float value = object.value.toFloat();
            quint32 bits;
            std::memcpy(&bits, &value, sizeof bits);
            m_output.append(char(0x22));
            appendBigEndian(bits, 4);
            break;
        }
        case NodeKind::date: {
            const double seconds = referenceSeconds(object.value.toDateTime());
            quint64 bits;
            std::memcpy(&bits, &seconds, sizeof bits);
            m_output.append(char(0x33));
            appendBigEndian(bits, 8);
            break;
        }
        case NodeKind::data: {
            const QByteArray data = object.value.toByteArray();
            appendMarker(markerData, quint64(data.size()));
            m_output.append(data);
            break;
        }
        case NodeKind::string: {
            const QString string = object.value.toString();
            const bool ascii = std::all_of(string.cbegin(), string.cend(), [](QChar c) { return c.unicode() < 0x80; });
            if (ascii) {
                appendMarker(markerAsciiString, quint64(string.size()));
                m_output.append(string.toLatin1());
            } else {
                appendMarker(markerUtf16String, quint64(string.size()));
                for (QChar c : string)
                    appendBigEndian(c.unicode(), 2);
            }
            break;
        }
        case NodeKind::array:
            appendMarker(markerArray, quint64(object.references.size()));
            for (quint64 reference : object.references)
                appendBigEndian(reference, m_referenceWidth);
            break;
        case NodeKind::dictionary:
            appendMarker(markerDictionary, quint64(object.references.size() / 2));
            for (quint64 reference : object.references)
                appendBigEndian(reference, m_referenceWidth);
            break;
        }
    }
};

} // namespace

bool looksBinary(const QByteArray &data) {
    return data.startsWith("bplist");
}

QVariant readBinary(const QByteArray &data) {
    return Reader(data).read();
}

QByteArray writeBinary(const QVariant &value) {
    return Writer().write(value);
}

} // namespace platform::propertylist
