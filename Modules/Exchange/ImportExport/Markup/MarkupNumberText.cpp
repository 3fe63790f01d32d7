/*
 * Reads a number or a truth value from the start of a string and ignores what follows it, so
 * "40px" reads as 40. Input without a usable value gives 0 or false instead of an error. The
 * functions share the skipping of white space, and each then handles the sign and its own scan.
 */
#include "ImportExport/Markup/MarkupNumberText.h"
#include <limits>

namespace ondrix::markupnumbertext {

namespace {

qsizetype skipLeadingNumberSpaces(const QString &text) {
    qsizetype index = 0;
    while (index < text.size() && text.at(index).isSpace())
        ++index;
    return index;
}

// Accepts ASCII digits only, and is false past the end, so the scanning loops need no bounds check
// of their own.
bool isNumberDigitAt(const QString &text, qsizetype index) {
    return index < text.size() && text.at(index) >= QLatin1Char('0') && text.at(index) <= QLatin1Char('9');
}

} // namespace

double doubleValue(const QString &text) {
    const qsizetype start = skipLeadingNumberSpaces(text);
    qsizetype index = start;
    if (index < text.size() && (text.at(index) == QLatin1Char('+') || text.at(index) == QLatin1Char('-')))
        ++index;
    const qsizetype integerStart = index;
    while (isNumberDigitAt(text, index))
        ++index;
    bool hasDigits = index > integerStart;
    if (index < text.size() && text.at(index) == QLatin1Char('.')) {
        const qsizetype fractionStart = ++index;
        while (isNumberDigitAt(text, index))
            ++index;
        hasDigits = hasDigits || index > fractionStart;
    }
    if (!hasDigits)
        return 0;
    if (index < text.size() && (text.at(index) == QLatin1Char('e') || text.at(index) == QLatin1Char('E'))) {
        qsizetype exponent = index + 1;
        if (exponent < text.size() && (text.at(exponent) == QLatin1Char('+') || text.at(exponent) == QLatin1Char('-')))
            ++exponent;
        // The exponent counts only if a digit follows, so "2em" reads as 2.
        if (isNumberDigitAt(text, exponent)) {
            while (isNumberDigitAt(text, exponent))
                ++exponent;
            index = exponent;
        }
    }
    bool ok = false;
    const double value = text.mid(start, index - start).toDouble(&ok);
    // A number beyond the range of double, such as "1e999", fails the conversion and gives 0.
    return ok ? value : 0;
}

qint64 integerValue(const QString &text) {
    qsizetype index = skipLeadingNumberSpaces(text);
    bool negative = false;
    if (index < text.size() && (text.at(index) == QLatin1Char('+') || text.at(index) == QLatin1Char('-')))
        negative = text.at(index++) == QLatin1Char('-');
    quint64 magnitude = 0;
    // The negative range reaches one further than the positive one.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; isNumberDigitAt(text, index); ++index) {
        const quint64 digit = quint64(text.at(index).unicode() - '0');
        // Tests before multiplying, so the product cannot overflow. Once the limit is reached,
        // further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // The smallest value is returned directly, as its magnitude does not fit a qint64 to be
    // negated.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

bool boolValue(const QString &text) {
    qsizetype index = skipLeadingNumberSpaces(text);
    if (index < text.size() && (text.at(index) == QLatin1Char('+') || text.at(index) == QLatin1Char('-')))
        ++index;
    while (index < text.size() && text.at(index) == QLatin1Char('0'))
        ++index;
    // Nothing but zeros is false. "007" is true, while "0.5" is false because the scan stops at
    // the point.
    if (index >= text.size())
        return false;
    const QChar first = text.at(index);
    return first == QLatin1Char('Y') || first == QLatin1Char('y') || first == QLatin1Char('T') ||
           first == QLatin1Char('t') || (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
}

} // namespace ondrix::markupnumbertext
