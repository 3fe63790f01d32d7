/*
 * Fills printf-style placeholders in a text with values from a list. `formatLocalized` goes from
 * one percent sign to the next, parses position, precision, length modifier and conversion, and
 * then turns the argument into text through the helpers above it. A placeholder that cannot be
 * parsed or has no argument is copied as written, and an argument of the wrong kind is shown as by
 * "%@", so a faulty translation still gives readable output.
 */
#include "Platform/Resources/LocalizedFormat.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include "Platform/Values/Value.h"

namespace platform {

namespace {

/// More digits than a double holds are noise; a larger precision is a faulty format.
constexpr int maximumPrecision = 64;

QString objectText(const QVariant &argument) {
    if (!argument.isValid() || isNullValue(argument))
        return QStringLiteral("(null)");
    if (argument.typeId() == QMetaType::QString)
        return argument.toString();
    if (isBoolean(argument))
        return argument.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(argument)) {
        // The shortest digits that read back as the same double, so 0.1 shows as "0.1" and not
        // with its binary tail.
        if (argument.typeId() == QMetaType::Double || argument.typeId() == QMetaType::Float)
            return QString::number(argument.toDouble(), 'g', QLocale::FloatingPointShortest);
        // Unsigned values need their own branch: 18446744073709551615 read as signed would show as
        // -1.
        if (argument.typeId() == QMetaType::ULongLong || argument.typeId() == QMetaType::ULong)
            return QString::number(argument.toULongLong());
        return QString::number(argument.toLongLong());
    }
    return valueDescription(argument);
}

/// An integer argument as a signed and an unsigned 64-bit number; none for non-numbers.
std::optional<qint64> integerArgument(const QVariant &argument) {
    if (!isNumber(argument) && !isBoolean(argument))
        return std::nullopt;
    // The cast keeps the bits, and `formatLocalized` casts back for "%u": 18446744073709551615 is
    // -1 here, prints as -1 with "%d" and in full with "%u".
    if (argument.typeId() == QMetaType::ULongLong || argument.typeId() == QMetaType::ULong)
        return qint64(argument.toULongLong());
    if (const std::optional<qint64> integer = integerValue(argument))
        return integer;
    const double real = doubleValue(argument).value_or(0);
    // NaN fails both range tests below, and converting it to an integer is undefined, so it is
    // settled first.
    if (std::isnan(real))
        return 0;
    // Converting an out-of-range double is undefined, so such values are clamped. The bound is
    // 2^63, one more than the largest qint64, which a double cannot hold exactly; hence ">=" here,
    // but "<" below, where -2^63 itself still fits.
    if (real >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (real < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    return qint64(std::trunc(real));
}

/// Fixed-point text with printf's rounding (ties to even on the exact binary
/// value), but always with a "." whatever the C locale says.
QString fixedText(double value, int precision) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // The parts add up to 375 characters at most, which holds only because `formatLocalized` turns
    // away a precision above `maximumPrecision`.
    char buffer[400];  // 309 integer digits, the point, at most 64 decimals, the sign
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (error != std::errc())
        return QString::number(value, 'f', precision);
    // `to_chars` writes no closing zero, so the length comes from `end`.
    return QString::fromLatin1(buffer, end - buffer);
}

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

/// Reads decimal digits at `position`; nullopt when there are none or too many.
std::optional<int> readNumber(const QString &format, qsizetype &position) {
    const qsizetype start = position;
    int value = 0;
    while (position < format.size() && isDigit(format.at(position))) {
        // At most six digits are accepted, which keeps `value` far from overflow. On a seventh,
        // `position` is left standing on that digit.
        if (position - start >= 6)
            return std::nullopt;
        value = value * 10 + (format.at(position).unicode() - u'0');
        ++position;
    }
    return position > start ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString formatLocalized(const QString &format, const QVariantList &arguments) {
    QString result;
    result.reserve(format.size() + 16 * arguments.size());
    // Counts only placeholders without a position of their own: "%2$@ %@" with the arguments a and
    // b gives "b a".
    qsizetype nextArgument = 0;
    qsizetype position = 0;
    while (position < format.size()) {
        const qsizetype percent = format.indexOf(QLatin1Char('%'), position);
        if (percent < 0) {
            result += QStringView(format).mid(position);
            break;
        }
        result += QStringView(format).mid(position, percent - position);
        qsizetype cursor = percent + 1;
        // Copies from the percent sign up to `cursor` and resumes the scan there, so each caller
        // must have moved `cursor` past what it rejects and must then continue the loop.
        const auto copyAsWritten = [&] {
            result += QStringView(format).mid(percent, cursor - percent);
            position = cursor;
        };
        if (cursor < format.size() && format.at(cursor) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            position = cursor + 1;
            continue;
        }
        // [position$]
        std::optional<qsizetype> argumentIndex;
        {
            // Read on a copy of the cursor, since digits without a "$" are no position. In "%5d"
            // the cursor stays on the 5, which is no conversion, so the text comes out unchanged.
            qsizetype lookahead = cursor;
            const std::optional<int> number = readNumber(format, lookahead);
            if (number && lookahead < format.size() && format.at(lookahead) == QLatin1Char('$')) {
                // Positions count from 1, so a 0 would become index -1.
                if (*number == 0) {
                    cursor = lookahead + 1;
                    copyAsWritten();
                    continue;
                }
                argumentIndex = *number - 1;
                cursor = lookahead + 1;
            }
        }
        // [.precision]
        std::optional<int> precision;
        if (cursor < format.size() && format.at(cursor) == QLatin1Char('.')) {
            ++cursor;
            precision = readNumber(format, cursor);
            // A point without digits means precision 0, as in printf. After more than six digits
            // the cursor stands on a digit, so the conversion test below rejects the placeholder.
            if (!precision)
                precision = 0;
            if (*precision > maximumPrecision) {
                copyAsWritten();
                continue;
            }
        }
        // [length modifier]
        while (cursor < format.size() && QStringLiteral("hlqz").contains(format.at(cursor)))
            ++cursor;
        // The text ended inside a placeholder: "100%" comes out as it is.
        if (cursor >= format.size()) {
            copyAsWritten();
            continue;
        }
        const char16_t conversion = format.at(cursor).unicode();
        ++cursor;
        // Rejected before an argument is counted, so in "%s %@" the first argument goes to "%@".
        if (conversion != u'@' && conversion != u'd' && conversion != u'i' && conversion != u'u' && conversion != u'f') {
            copyAsWritten();
            continue;
        }
        const qsizetype index = argumentIndex.value_or(nextArgument);
        if (!argumentIndex)
            ++nextArgument;
        if (index >= arguments.size()) {
            copyAsWritten();
            continue;
        }
        const QVariant &argument = arguments.at(index);
        position = cursor;
        if (conversion == u'@') {
            result += objectText(argument);
        } else if (conversion == u'f') {
            // The precision applies to this conversion only and defaults to 6, so 0.5 gives
            // "0.500000".
            const std::optional<double> real = isBoolean(argument) || isNumber(argument) ? doubleValue(argument) : std::nullopt;
            result += real ? fixedText(*real, precision.value_or(6)) : objectText(argument);
        } else if (const std::optional<qint64> integer = integerArgument(argument)) {
            result += conversion == u'u' ? QString::number(quint64(*integer)) : QString::number(*integer);
        } else {
            result += objectText(argument);
        }
    }
    return result;
}

} // namespace platform
