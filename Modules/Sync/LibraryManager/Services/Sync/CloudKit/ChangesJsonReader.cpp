/*
 * Turns the UTF-8 text of a JSON array of changes into change records in one forward pass. The
 * entry function at the end walks the outer array, changeRecord reads one object of it, and
 * ChangesJsonScanner supplies the tokens and nested values both ask for. They share the scanner's
 * single position, which moves forward and never back, so calls must follow the order of the text.
 * Doubt about any piece is thrown by refuse and caught once in the entry function, which then
 * drops whatever it has read and returns nullopt.
 */
#include "LibraryManager/Services/Sync/CloudKit/ChangesJsonReader.h"

#include <QString>
#include <QVariant>
#include <charconv>
#include <cmath>
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueJson.h"

namespace ondrix {

namespace {

// Change values nest a few levels (a list of runs of attribute
// dictionaries); anything far deeper goes the document's way.
constexpr int changesJsonDeepestNesting = 64;

/// Thrown inside the reader for text it does not vouch for.
struct ChangesJsonNotVouched {};

/// Reads values as QJsonValue::toVariant gives them: null as nullptr,
/// whole numbers that fit 64 bits as qint64 and every other number as
/// double, arrays as lists, objects as maps.
class ChangesJsonScanner {
public:
    // Borrows the range, so the buffer must outlive the scanner. Reads are checked against m_end
    // first, so the text needs no terminating zero.
    ChangesJsonScanner(const char *begin, const char *end) : m_at(begin), m_end(end) {}

    [[noreturn]] static void refuse() { throw ChangesJsonNotVouched{}; }

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    [[nodiscard]] bool atEnd() const { return m_at == m_end; }
    // Gives '\0' at the end of the text, the same as for a real zero byte; value() sends both to
    // number(), which refuses them because neither starts a number. White space is not skipped
    // here, so the caller does that first.
    [[nodiscard]] char peek() const { return m_at == m_end ? '\0' : *m_at; }
    void expect(char c) {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            refuse();
        ++m_at;
    }
    /// Consumes `c` (after white space) when it comes next.
    bool take(char c) {
        skipSpace();
        if (m_at != m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // The depth is 1 for a field of a change, and list and map pass depth + 1 to their elements. A
    // 64th nested array may thus be empty, but an element in it would have depth 65 and is
    // refused. This also bounds the recursion.
    QVariant value(int depth) {
        if (depth > changesJsonDeepestNesting)
            refuse();
        skipSpace();
        switch (peek()) {
        case '"':
            return string();
        case '[':
            return list(depth);
        case '{':
            return map(depth);
        case 't':
            word("true");
            return QVariant(true);
        case 'f':
            word("false");
            return QVariant(false);
        case 'n':
            word("null");
            return QVariant::fromValue(nullptr);
        default:
            return number();
        }
    }

    // Copies in runs: run marks the first byte not yet appended, and m_at goes on until a quote or
    // a backslash ends the run. For ab\ncd it appends ab, then a line feed, and starts a new run
    // at c. White space inside the quotes is kept.
    QString string() {
        expect('"');
        QString result;
        const char *run = m_at;
        for (;;) {
            if (m_at == m_end)
                refuse();
            // Plain char may be signed; bytes from 0x80 up would then be negative and fail the
            // control character test below.
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                appendUtf8(result, run, m_at);
                ++m_at;
                return result;
            }
            if (byte < 0x20)
                refuse();
            if (byte != '\\') {
                ++m_at;
                continue;
            }
            appendUtf8(result, run, m_at);
            ++m_at;
            if (m_at == m_end)
                refuse();
            switch (*m_at++) {
            case '"': result += QLatin1Char('"'); break;
            case '\\': result += QLatin1Char('\\'); break;
            case '/': result += QLatin1Char('/'); break;
            case 'b': result += QLatin1Char('\b'); break;
            case 'f': result += QLatin1Char('\f'); break;
            case 'n': result += QLatin1Char('\n'); break;
            case 'r': result += QLatin1Char('\r'); break;
            case 't': result += QLatin1Char('\t'); break;
            case 'u': {
                const char16_t unit = hexUnit();
                // Surrogates (paired or lone) go the document's way.
                if (unit >= 0xD800 && unit <= 0xDFFF)
                    refuse();
                result += QChar(unit);
                break;
            }
            default:
                refuse();
            }
            run = m_at;
        }
    }

private:
    // Does not look at what follows the word: in truex the x is left over, and the caller refuses
    // it where it needs a comma or a closing bracket.
    void word(const char *text) {
        for (const char *c = text; *c; ++c) {
            if (m_at == m_end || *m_at != *c)
                refuse();
            ++m_at;
        }
    }

    // Shifts in four bits for each digit: for 00e9 the unit goes 0, 0, 0xE, 0xE9. The length is
    // checked up front, so the loop needs no end test.
    char16_t hexUnit() {
        if (m_end - m_at < 4)
            refuse();
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            unit = char16_t(unit << 4);
            if (c >= '0' && c <= '9')
                unit = char16_t(unit | (c - '0'));
            else if (c >= 'a' && c <= 'f')
                unit = char16_t(unit | (c - 'a' + 10));
            else if (c >= 'A' && c <= 'F')
                unit = char16_t(unit | (c - 'A' + 10));
            else
                refuse();
        }
        return unit;
    }

    /// Appends the UTF-8 bytes, which must be valid (no overlong forms,
    /// surrogates or noncharacters, nothing past U+10FFFF): anything the
    /// document might read otherwise is not vouched for.
    static void appendUtf8(QString &text, const char *begin, const char *end) {
        const char *at = begin;
        bool ascii = true;
        while (at != end) {
            const auto lead = static_cast<unsigned char>(*at);
            if (lead < 0x80) {
                ++at;
                continue;
            }
            ascii = false;
            int length = 0;
            char32_t point = 0;
            // 0xC0 and 0xC1 could begin nothing but overlong forms, and 0xF5 and up nothing but
            // points past U+10FFFF, so they are refused along with stray continuation bytes. The
            // masks keep the lead byte's share of the point.
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
                point = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                point = lead & 0x0F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                point = lead & 0x07;
            } else {
                refuse();
            }
            if (end - at < length)
                refuse();
            for (int i = 1; i < length; ++i) {
                const auto continuation = static_cast<unsigned char>(at[i]);
                if ((continuation & 0xC0) != 0x80)
                    refuse();
                // For the bytes C3 A9 the point starts at 3 and becomes 3 * 64 + 0x29 = 0xE9.
                point = (point << 6) | (continuation & 0x3F);
            }
            // Indexed by length: the least point that needs that many bytes. E0 80 80 gives 0,
            // which is under 0x800, and is refused. The last test below catches the final two
            // points of every plane, such as U+FFFE and U+1FFFF.
            const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)
                || (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE)
                refuse();
            at += length;
        }
        if (begin == end)
            return;
        if (ascii)
            text += QLatin1StringView(begin, end - begin);
        else
            text += QString::fromUtf8(begin, end - begin);
    }

    // Walks the JSON grammar by hand before converting, since from_chars also takes forms that
    // JSON does not, such as 1. or 01. start keeps the sign for the conversion, while digits is
    // the place just after it.
    QVariant number() {
        const char *start = m_at;
        if (m_at != m_end && *m_at == '-')
            ++m_at;
        const char *digits = m_at;
        if (m_at == m_end || *m_at < '0' || *m_at > '9')
            refuse();
        if (*m_at == '0') {
            ++m_at;
            // "01" is no JSON number; "-0" alone goes the document's way.
            if (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                refuse();
            if (start != digits && (m_at == m_end || (*m_at != '.' && *m_at != 'e' && *m_at != 'E')))
                refuse();
        } else {
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
        }
        bool integer = true;
        if (m_at != m_end && *m_at == '.') {
            integer = false;
            ++m_at;
            const char *fraction = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            if (m_at == fraction)
                refuse();
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            integer = false;
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            const char *exponent = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            if (m_at == exponent)
                refuse();
        }
        // The sign is not counted, as digits lies after it. Eighteen nines are below 2^63, while a
        // number of nineteen digits is refused even where it would fit.
        if (integer) {
            // Eighteen digits always fit; longer ones go the document's way.
            if (m_at - digits > 18)
                refuse();
            qint64 whole = 0;
            const auto [end, error] = std::from_chars(start, m_at, whole);
            if (error != std::errc() || end != m_at)
                refuse();
            return QVariant(whole);
        }
        double real = 0;
        const auto [end, error] = std::from_chars(start, m_at, real);
        // Out of range (overflowing or underflowing) goes the document's way.
        if (error != std::errc() || end != m_at)
            refuse();
        // The document keeps a whole number as an integer however it was
        // written ("1.0", "1e3", "-0.0" too); past 2^53 which whole numbers
        // it keeps so is its own affair.
        if (std::trunc(real) == real) {
            // Below 2^53 a whole double is exact and fits qint64, so the cast loses nothing: 1e3
            // gives 1000 and -0.0 gives 0, while 1.5 skips this branch and stays a double.
            if (std::fabs(real) >= 9007199254740992.0)
                refuse();
            return QVariant(qint64(real));
        }
        return QVariant(real);
    }

    QVariant list(int depth) {
        expect('[');
        QVariantList result;
        if (take(']'))
            return result;
        do
            result.append(value(depth + 1));
        while (take(','));
        expect(']');
        return result;
    }

    QVariant map(int depth) {
        expect('{');
        QVariantMap result;
        if (take('}'))
            return result;
        do {
            skipSpace();
            QString key = string();
            expect(':');
            QVariant element = value(depth + 1);
            // QVariantMap::insert would replace the earlier value without a word, so a repeat has
            // to be noticed before it.
            if (result.contains(key))
                refuse();
            result.insert(std::move(key), std::move(element));
        } while (take(','));
        expect('}');
        return result;
    }

    const char *m_at;
    const char *m_end;
};

/// One element of the array, read as ChangeRecord::withJsonObject reads the
/// document's object.
orvex::ChangeRecord changeRecord(ChangesJsonScanner &scanner) {
    scanner.expect('{');
    // The optionals tell a field that is absent from one given as null, so a second propertyList
    // is noticed even when the first was null.
    std::optional<QString> key;
    std::optional<QVariant> timestamp;
    std::optional<QVariant> propertyList;
    QVariantMap others;   // only to notice a repeated key
    if (!scanner.take('}')) {
        do {
            scanner.skipSpace();
            QString name = scanner.string();
            scanner.expect(':');
            // peek() does not skip white space, so without this a space between the colon and the
            // key's opening quote would refuse the record.
            scanner.skipSpace();
            const bool isKey = name == QLatin1String("key");
            const bool isTimestamp = name == QLatin1String("timestamp");
            const bool isPropertyList = name == QLatin1String("propertyList");
            if ((isKey && key) || (isTimestamp && timestamp) || (isPropertyList && propertyList) || others.contains(name))
                ChangesJsonScanner::refuse();
            if (isKey) {
                if (scanner.peek() != '"')
                    ChangesJsonScanner::refuse();
                key = scanner.string();
            } else if (isTimestamp) {
                timestamp = scanner.value(1);
            } else if (isPropertyList) {
                propertyList = scanner.value(1);
            } else {
                others.insert(std::move(name), scanner.value(1));
            }
        } while (scanner.take(','));
        scanner.expect('}');
    }
    // Fields may come in any order, so whether the required key and timestamp are there is known
    // only after the closing brace. An empty object is refused here.
    if (!key || !timestamp || !platform::isNumber(*timestamp))
        ChangesJsonScanner::refuse();
    const std::optional<qint64> when = platform::integerValue(*timestamp);
    if (!when)
        ChangesJsonScanner::refuse();
    QVariant value;
    if (propertyList) {
        std::optional<QVariant> decoded = platform::valueFromJsonValue(*propertyList);
        if (!decoded)
            ChangesJsonScanner::refuse();
        value = std::move(*decoded);
    }
    return orvex::ChangeRecord(std::move(*key), std::move(value), *when);
}

} // namespace

// Empty text gives nullopt, as the opening bracket is missing, while [] gives an empty list. The
// scanner points into json, which must stay unchanged during the call.
std::optional<QList<orvex::ChangeRecord>> changeRecordsFromJsonDirectly(const QByteArray &json) {
    ChangesJsonScanner scanner(json.constData(), json.constData() + json.size());
    QList<orvex::ChangeRecord> changes;
    try {
        scanner.expect('[');
        if (!scanner.take(']')) {
            do
                changes.append(changeRecord(scanner));
            while (scanner.take(','));
            scanner.expect(']');
        }
        scanner.skipSpace();
        if (!scanner.atEnd())
            return std::nullopt;
    } catch (const ChangesJsonNotVouched &) {
        return std::nullopt;
    }
    return changes;
}

} // namespace ondrix
