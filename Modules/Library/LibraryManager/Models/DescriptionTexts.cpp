/*
 * Renders floats, strings and optional strings as text for descriptions. Floats are split into
 * shortest round-trip digits and an exponent, then laid out in plain or exponent form; optional
 * strings reuse the quoting of plain ones.
 */
#include "LibraryManager/Models/DescriptionTexts.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace ondrix::descriptionTexts {

QString floatText(float value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Zero is handled first because the magnitude test below would put it in exponent form;
    // signbit is needed since -0.0 == 0.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // The shortest digits that read back as `value`, in scientific form
    // ("-1.6777216e+07"), taken apart and laid out again.
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (written.ec != std::errc())
        return QString::number(double(value));
    const std::string scientific(buffer, written.ptr);
    const bool negative = scientific.front() == '-';
    const size_t exponentMark = scientific.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < exponentMark; ++i) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    // Reads the signed number after the 'e', so "1.5e-05" gives digits "15" and exponent -5.
    const int exponent = std::atoi(scientific.c_str() + exponentMark + 1);
    const float magnitude = std::fabs(value);

    std::string text = negative ? "-" : "";
    // Plain form covers 0.0001 up to but not including 16777216 (2^24); that value itself prints
    // as "1.6777216e+07".
    if (magnitude < 1e-4f || magnitude >= 16777216.0f) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            // GCC 12 at -O3 inlines operator+ here and reports a copy bound
            // above the largest object size, and an overlap, on a path that
            // cannot run (digits holds at most nine characters): false positives.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
            text += "." + digits.substr(1);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        }
        const int absoluteExponent = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        // Pads the exponent to at least two digits, as in "1e-05".
        if (absoluteExponent < 10)
            text += "0";
        text += std::to_string(absoluteExponent);
    } else if (exponent < 0) {
        // For 0.05 the digits are "5" and the exponent -2, so one zero follows the point.
        text += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        const size_t integerDigits = size_t(exponent) + 1;
        if (digits.size() <= integerDigits) {
            // Missing integer places are filled with zeros: 1200 has digits "12" and four integer
            // places, giving "1200.0".
            text += digits + std::string(integerDigits - digits.size(), '0') + ".0";
        } else {
            text += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
        }
    }
    return QString::fromStdString(text);
}

QString quotedText(const QString &text) {
    QString quoted = QStringLiteral("\"");
    // Walks UTF-16 units; both halves of a surrogate pair reach the default branch and are copied
    // unchanged.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': quoted += QStringLiteral("\\\""); break;
        case '\\': quoted += QStringLiteral("\\\\"); break;
        case '\n': quoted += QStringLiteral("\\n"); break;
        case '\r': quoted += QStringLiteral("\\r"); break;
        case '\t': quoted += QStringLiteral("\\t"); break;
        case '\0': quoted += QStringLiteral("\\0"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                quoted += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// An absent text gives a bare nil, while an empty one gives Optional("") and the text "nil" stays
// quoted, so the three remain distinct.
QString optionalText(const std::optional<QString> &text) {
    if (!text)
        return QStringLiteral("nil");
    return QStringLiteral("Optional(") + quotedText(*text) + QLatin1Char(')');
}

} // namespace ondrix::descriptionTexts
