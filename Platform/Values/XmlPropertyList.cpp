/*
 * Reads and writes property lists as XML, and converts between milliseconds since 1970 and the
 * date text they use. The reader pulls tokens from a QXmlStreamReader: each value method starts on
 * its element's start tag and leaves the stream on the matching end tag, and the callers' loops
 * depend on that. The writer walks the value tree by `nodeKind` and appends to one buffer, leaving
 * out nested values of kind `skipped`. Errors leave both through exceptions, so no partial result
 * is returned. Reader and writer each serve one document, and the entry points at the end create a
 * new one per call.
 */
#include "Platform/Values/XmlPropertyList.h"

#include <QDateTime>
#include <QLocale>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/PropertyListSupport.h"

namespace platform::propertylist {

namespace {

constexpr qint64 msecsPerDay = 86400000;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar with
// astronomical years (year 0 is 1 BC), and back.
qint64 daysFromCivil(qint64 year, int month, int day) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day comes last, where it shifts no other month.
    year -= month <= 2 ? 1 : 0;
    // Division in C++ rounds toward zero, so negative years are moved down first: year -1 gives
    // era -1, not 0, and `yearOfEra` stays within 0...399.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // Lengths of the months from March on follow this integer formula. For April 1 the month index
    // is 1, and (153 + 2) / 5 = 31, the days of March.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and `dayOfEra` 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate { qint64 year; int month; int day; };

// The inverse of `daysFromCivil`, with the same years from March. Day 59 becomes 719527: era 4,
// day 135139 of the era, year 370 of the era, day 0 of that year, so March 1, 1970.
CivilDate civilFromDays(qint64 days) {
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365; without these corrections the last days of a
    // year could land in the next one.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // Month indexes 10 and 11 are January and February, which go back to the following calendar
    // year.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(qint64 year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1...12, as it indexes the table; the date parser tests the month before it calls
// this.
int daysInMonth(qint64 year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// ---- Reading ----

class XmlPropertyListReader {
public:
    explicit XmlPropertyListReader(const QByteArray &data) : m_reader(data) {}

    // Accepts a value inside a plist element or a bare value as the root. Each step relies on
    // `readValue` having stopped at the end tag of its value, so the next significant token is the
    // plist's own end tag or the end of the document.
    QVariant read() {
        if (nextSignificant() != QXmlStreamReader::StartElement)
            fail(QStringLiteral("no property list element"));
        QVariant result;
        if (m_reader.name() == QLatin1String("plist")) {
            if (nextSignificant() != QXmlStreamReader::StartElement)
                fail(QStringLiteral("an empty plist element"));
            result = readValue(0);
            if (nextSignificant() != QXmlStreamReader::EndElement)
                fail(QStringLiteral("more than one value in the plist element"));
        } else {
            result = readValue(0);
        }
        // Anything after the root element must be comments or processing instructions.
        if (nextSignificant() != QXmlStreamReader::EndDocument)
            fail(QStringLiteral("content after the root element"));
        return result;
    }

private:
    QXmlStreamReader m_reader;

    // An error of the XML parser takes precedence over `detail`, which is why `checkReader` can
    // pass an empty text. The position is where the stream stands now, so usually just after the
    // offending token.
    [[noreturn]] void fail(const QString &detail) {
        const QString where = QStringLiteral(" at line %1, column %2").arg(m_reader.lineNumber()).arg(m_reader.columnNumber());
        throwMalformed((m_reader.hasError() ? m_reader.errorString() : detail) + where);
    }

    void checkReader() {
        if (m_reader.hasError())
            fail(QString());
    }

    /// The next start element, end element or end of document, skipping what
    /// carries no value.
    QXmlStreamReader::TokenType nextSignificant() {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            // Checked before the token is looked at, so malformed or cut-off XML throws here and
            // the loops over tokens cannot run on after an error.
            checkReader();
            switch (token) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
                return token;
            case QXmlStreamReader::Characters:
                if (!m_reader.isWhitespace())
                    fail(QStringLiteral("unexpected text"));
                break;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("unresolved entity reference"));
            default:  // declarations, comments, processing instructions
                break;
            }
        }
    }

    QString readText() {
        // A child element inside text is a parser error with this option, which the check below
        // turns into an exception. On success the stream stands on the element's end tag. The text
        // is not trimmed, so strings and keys keep their spaces.
        const QString text = m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkReader();
        return text;
    }

    QVariant readValue(int depth) {
        // A view into the reader's own buffer, good only until the next token is read. Each branch
        // therefore finishes its comparisons with `name` before it reads on.
        const QStringView name = m_reader.name();
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            // The root has depth 0 and only containers are tested, so a scalar may still sit
            // inside the deepest container allowed.
            if (depth >= propertyListMaximumDepth)
                fail(QStringLiteral("nesting deeper than %1 levels").arg(propertyListMaximumDepth));
            return name == QLatin1String("dict") ? readDictionary(depth) : readArray(depth);
        }
        if (name == QLatin1String("string"))
            return readText();
        if (name == QLatin1String("integer"))
            return readInteger();
        if (name == QLatin1String("real"))
            return readReal();
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            // Taken before `readText` moves the reader on and `name` can no longer be used.
            const bool value = name == QLatin1String("true");
            if (!readText().trimmed().isEmpty())
                fail(QStringLiteral("text inside a Boolean"));
            return value;
        }
        if (name == QLatin1String("date")) {
            try {
                // The conversion sees just the text and cannot tell where it stood, so its error
                // is caught and thrown again through `fail`, which adds line and column.
                return dateFromMSecs(msecsFromXmlDateText(readText().trimmed()));
            } catch (const PropertyListError &error) {
                fail(error.detail());
            }
        }
        if (name == QLatin1String("data"))
            return readData();
        fail(QStringLiteral("unknown element <%1>").arg(name));
    }

    QVariant readDictionary(int depth) {
        QVariantMap entries;
        while (nextSignificant() == QXmlStreamReader::StartElement) {
            if (m_reader.name() != QLatin1String("key"))
                fail(QStringLiteral("a dictionary value without a key"));
            const QString key = readText();
            if (nextSignificant() != QXmlStreamReader::StartElement)
                fail(QStringLiteral("a dictionary key without a value"));
            // Two keys in a row would otherwise reach `readValue` and be reported as an unknown
            // element.
            if (m_reader.name() == QLatin1String("key"))
                fail(QStringLiteral("a dictionary key without a value"));
            // When a key appears twice, `insert` replaces the earlier value and the last one
            // stays.
            entries.insert(key, readValue(depth + 1));
        }
        checkEndOf(QLatin1String("dict"));
        return entries;
    }

    QVariant readArray(int depth) {
        QVariantList elements;
        // The loop ends at the first token that is not a start tag. Because `readValue` has
        // consumed each element up to its end tag, that token is the array's own end tag.
        while (nextSignificant() == QXmlStreamReader::StartElement)
            elements.append(readValue(depth + 1));
        checkEndOf(QLatin1String("array"));
        return elements;
    }

    void checkEndOf(QLatin1String name) {
        if (m_reader.tokenType() != QXmlStreamReader::EndElement || m_reader.name() != name)
            fail(QStringLiteral("an unclosed <%1>").arg(name));
    }

    // Takes an optional sign and ASCII decimal digits, and gives a qint64 where the number fits
    // and a quint64 above that. Hexadecimal text and digits of other scripts are refused.
    QVariant readInteger() {
        const QString text = readText().trimmed();
        qsizetype position = 0;
        const bool negative = text.startsWith(QLatin1Char('-'));
        if (negative || text.startsWith(QLatin1Char('+')))
            position = 1;
        if (position == text.size())
            fail(QStringLiteral("an integer without digits"));
        quint64 magnitude = 0;
        for (; position < text.size(); ++position) {
            const char16_t c = text.at(position).unicode();
            if (c < u'0' || c > u'9')
                fail(QStringLiteral("an integer that is not a decimal number: \"%1\"").arg(text));
            const quint64 digit = c - u'0';
            // Tests for overflow before it can happen. With 1844674407370955161 read so far, a
            // digit 5 still fits and gives the quint64 maximum, while a 6 lowers the right side to
            // 1844674407370955160 and fails.
            if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
                fail(QStringLiteral("an integer out of range: %1").arg(text));
            magnitude = magnitude * 10 + digit;
        }
        constexpr quint64 signedLimit = quint64(std::numeric_limits<qint64>::max());
        if (negative) {
            // The negative range reaches one further than the positive one, so 9223372036854775808
            // is allowed after a minus sign. Subtracting from 0 in unsigned arithmetic wraps to
            // the bits of that negative number, without negating a signed value that has no
            // positive counterpart.
            if (magnitude > signedLimit + 1)
                fail(QStringLiteral("an integer out of range: %1").arg(text));
            return qint64(0 - magnitude);
        }
        return magnitude <= signedLimit ? QVariant(qint64(magnitude)) : QVariant(magnitude);
    }

    QVariant readReal() {
        const QString text = readText().trimmed();
        const QString lower = text.toLower();
        if (lower == QLatin1String("nan"))
            return std::numeric_limits<double>::quiet_NaN();
        for (const char *infinity : {"inf", "+inf", "infinity", "+infinity"}) {
            if (lower == QLatin1String(infinity))
                return std::numeric_limits<double>::infinity();
        }
        if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity"))
            return -std::numeric_limits<double>::infinity();
        bool ok = false;
        const double value = QLocale::c().toDouble(text, &ok);
        // Infinity is accepted by name only, above; a number too large for a double, such as
        // 1e999, is an error and does not become infinity.
        if (!ok || !std::isfinite(value))
            fail(QStringLiteral("a real that is not a number: \"%1\"").arg(text));
        return value;
    }

    QVariant readData() {
        QByteArray encoded = readText().toLatin1();
        // The strict decoding below refuses any character outside the base64 alphabet, line breaks
        // and indentation included, so these go first.
        encoded.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("data that is not base64"));
        return *decoded;
    }
};

// ---- Writing ----

class XmlPropertyListWriter {
public:
    QByteArray write(const QVariant &root) {
        // Inside containers a skipped value is simply left out, but a plist element must hold one
        // value, so a skipped root has to be an error.
        if (nodeKind(root) == NodeKind::skipped)
            throwUnsupported(QStringLiteral("a null value as the root"));
        m_output = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
        writeValue(root, 0);
        m_output += "</plist>\n";
        return m_output;
    }

private:
    QByteArray m_output;

    void indent(int depth) {
        m_output.append(depth, '\t');
    }

    // Writes `text` as it is: the caller must pass it already escaped. No whitespace goes between
    // the tags and the text, since the reader would keep it as part of a string.
    void element(int depth, const char *name, const QByteArray &text) {
        indent(depth);
        m_output += '<';
        m_output += name;
        m_output += '>';
        m_output += text;
        m_output += "</";
        m_output += name;
        m_output += ">\n";
    }

    static QByteArray escaped(const QString &text) {
        QString result;
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            // A proper surrogate pair is one character beyond U+FFFF, which XML allows, so both
            // halves are copied together. A half without its partner falls through to the error
            // below.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                result += text.at(i);
                result += text.at(++i);
                continue;
            }
            if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF || (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'))
                throwUnsupported(QStringLiteral("a text with the character U+%1, which XML cannot hold (write binary instead)")
                                     .arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper());
            switch (c) {
            case u'&': result += QLatin1String("&amp;"); break;
            case u'<': result += QLatin1String("&lt;"); break;
            case u'>': result += QLatin1String("&gt;"); break;
            case u'\r': result += QLatin1String("&#13;"); break;  // a raw CR would be read back as LF
            default: result += QChar(c); break;
            }
        }
        return result.toUtf8();
    }

    static QByteArray realText(double value) {
        // The spellings here are among those `readReal` knows, so the special values survive a
        // round trip.
        if (std::isnan(value))
            return "nan";
        if (std::isinf(value))
            return value > 0 ? "+infinity" : "-infinity";
        // The fewest digits that still read back as exactly this double.
        return QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
    }

    void writeValue(const QVariant &value, int depth) {
        switch (nodeKind(value)) {
        case NodeKind::skipped:
            break;
        case NodeKind::boolean:
            indent(depth);
            m_output += value.toBool() ? "<true/>\n" : "<false/>\n";
            break;
        case NodeKind::integer:
            element(depth, "integer", QByteArray::number(value.toLongLong()));
            break;
        case NodeKind::unsignedInteger:
            element(depth, "integer", QByteArray::number(value.toULongLong()));
            break;
        case NodeKind::real:
            element(depth, "real", realText(value.toDouble()));
            break;
        case NodeKind::float32:
            // Widened first, so the digits describe the float's exact value: 0.1f is written as
            // 0.10000000149011612.
            element(depth, "real", realText(double(value.toFloat())));
            break;
        case NodeKind::string:
            element(depth, "string", escaped(value.toString()));
            break;
        case NodeKind::data:
            element(depth, "data", value.toByteArray().toBase64());
            break;
        case NodeKind::date:
            element(depth, "date", xmlDateText(dateMSecs(value.toDateTime())).toLatin1());
            break;
        case NodeKind::array:
            writeArray(arrayElements(value), depth);
            break;
        case NodeKind::dictionary:
            writeDictionary(dictionaryEntries(value), depth);
            break;
        }
    }

    // Uses the reader's limit and the same way of counting, so a document that can be written is
    // not refused for its depth on reading.
    void checkDepth(int depth) {
        if (depth >= propertyListMaximumDepth)
            throwUnsupported(QStringLiteral("nesting deeper than %1 levels").arg(propertyListMaximumDepth));
    }

    void writeArray(const QVariantList &elements, int depth) {
        checkDepth(depth);
        // Looks at the kinds rather than the size, so a list holding nothing but skipped elements
        // also becomes the short empty form.
        const bool empty = std::all_of(elements.cbegin(), elements.cend(),
                                       [](const QVariant &element) { return nodeKind(element) == NodeKind::skipped; });
        indent(depth);
        if (empty) {
            m_output += "<array/>\n";
            return;
        }
        m_output += "<array>\n";
        for (const QVariant &element : elements)
            writeValue(element, depth + 1);
        indent(depth);
        m_output += "</array>\n";
    }

    void writeDictionary(const QVariantMap &entries, int depth) {
        checkDepth(depth);
        const bool empty = std::all_of(entries.cbegin(), entries.cend(),
                                       [](const QVariant &entry) { return nodeKind(entry) == NodeKind::skipped; });
        indent(depth);
        if (empty) {
            m_output += "<dict/>\n";
            return;
        }
        m_output += "<dict>\n";
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // The key has to go together with its value, as the reader treats a key without a
            // value as malformed.
            if (nodeKind(it.value()) == NodeKind::skipped)
                continue;
            element(depth + 1, "key", escaped(it.key()));
            writeValue(it.value(), depth + 1);
        }
        indent(depth);
        m_output += "</dict>\n";
    }
};

/// Reads `count` decimal digits at `position`, or fails.
bool readDigits(const QString &text, qsizetype &position, int count, qint64 &value) {
    value = 0;
    for (int i = 0; i < count; ++i, ++position) {
        // `isDigit` is also true for digits of other scripts; the comparison with '9' leaves the
        // ASCII ones.
        if (position >= text.size() || !text.at(position).isDigit() || text.at(position).unicode() > u'9')
            return false;
        value = value * 10 + (text.at(position).unicode() - u'0');
    }
    return true;
}

// Moves on only when the character matches, so it serves for required separators as well as for
// testing optional ones such as the minus sign and the fraction's point.
bool expect(const QString &text, qsizetype &position, char16_t c) {
    if (position >= text.size() || text.at(position).unicode() != c)
        return false;
    ++position;
    return true;
}

} // namespace

QString xmlDateText(qint64 msecs) {
    // Rounds down, so that the time of day is never negative. For -1 this gives day -1 and
    // millisecond 86399999, that is 1969-12-31T23:59:59.999Z. Adding 1 before the division keeps
    // exact days right: -86400000 gives -1, not -2.
    const qint64 days = msecs >= 0 ? msecs / msecsPerDay : -((-(msecs + 1)) / msecsPerDay) - 1;
    const qint64 millisecondOfDay = msecs - days * msecsPerDay;
    const CivilDate date = civilFromDays(days);
    const qint64 seconds = millisecondOfDay / 1000;
    // The sign is written apart because it would otherwise count toward the width of four: year
    // -44 has to be "-0044", as the parser asks for at least four digits.
    QString text = date.year < 0
        ? QStringLiteral("-%1").arg(-date.year, 4, 10, QLatin1Char('0'))
        : QStringLiteral("%1").arg(date.year, 4, 10, QLatin1Char('0'));
    text += QStringLiteral("-%1-%2T%3:%4:%5")
                .arg(date.month, 2, 10, QLatin1Char('0'))
                .arg(date.day, 2, 10, QLatin1Char('0'))
                .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // A fraction appears only when it is not zero, padded to three digits: 5 milliseconds are
    // ".005".
    if (const qint64 milliseconds = millisecondOfDay % 1000)
        text += QStringLiteral(".%1").arg(milliseconds, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

qint64 msecsFromXmlDateText(const QString &text) {
    const auto invalid = [&text]() { throwMalformed(QStringLiteral("an invalid date \"%1\"").arg(text)); };
    qsizetype position = 0;
    const bool negative = expect(text, position, u'-');
    // At least four digits of year, at most seven (the dates we keep end within three million years).
    qint64 year = 0;
    const qsizetype yearStart = position;
    while (position < text.size() && text.at(position).unicode() >= u'0' && text.at(position).unicode() <= u'9') {
        // The limit on digits also keeps the year small enough that the final sum in milliseconds
        // stays far inside qint64.
        if (position - yearStart == 7)
            invalid();
        year = year * 10 + (text.at(position++).unicode() - u'0');
    }
    if (position - yearStart < 4)
        invalid();
    if (negative)
        year = -year;
    qint64 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The pieces are read strictly in order, each call moving `position`, and the first mismatch
    // ends the chain.
    if (!expect(text, position, u'-') || !readDigits(text, position, 2, month) || !expect(text, position, u'-')
        || !readDigits(text, position, 2, day) || !expect(text, position, u'T') || !readDigits(text, position, 2, hour)
        || !expect(text, position, u':') || !readDigits(text, position, 2, minute) || !expect(text, position, u':')
        || !readDigits(text, position, 2, second))
        invalid();
    // The month is tested before the day, because `daysInMonth` may be called only with a valid
    // month. Hour 24 and a leap second of 60 are refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, int(month)) || hour > 23 || minute > 59 || second > 59)
        invalid();
    qint64 milliseconds = 0;
    if (expect(text, position, u'.')) {
        // Round a fraction of any length to the millisecond.
        int digits = 0;
        while (position < text.size() && text.at(position).unicode() >= u'0' && text.at(position).unicode() <= u'9') {
            const int digit = text.at(position++).unicode() - u'0';
            // The first three digits are taken as they are and the fourth decides the rounding;
            // later ones are only counted. ".9996" gives 1000, which needs no carry of its own
            // because the milliseconds are added to the total at the end.
            if (digits < 3)
                milliseconds = milliseconds * 10 + digit;
            else if (digits == 3 && digit >= 5)
                ++milliseconds;
            ++digits;
        }
        if (digits == 0)
            invalid();
        // Scales a short fraction up: ".5" was read as 5 and becomes 500.
        for (; digits < 3; ++digits)
            milliseconds *= 10;
    }
    // Only UTC marked by "Z" is accepted, with nothing after it; a zone offset is an error.
    if (!expect(text, position, u'Z') || position != text.size())
        invalid();
    // 1970-01-02T00:00:01.5Z gives 1 * 86400000 + 1000 + 500 = 86401500.
    return daysFromCivil(year, int(month), int(day)) * msecsPerDay + ((hour * 60 + minute) * 60 + second) * 1000 + milliseconds;
}

QVariant readXml(const QByteArray &data) {
    return XmlPropertyListReader(data).read();
}

QByteArray writeXml(const QVariant &value) {
    return XmlPropertyListWriter().write(value);
}

} // namespace platform::propertylist
