/*
 * Converts colours between double components and "#RRGGBB" text. Reading turns digit pairs into
 * bytes and divides them by 255; writing multiplies by 255 and rounds, so a byte that was read is
 * written back unchanged.
 */
#include "OrvexFoundation/Core/Color.h"

#include <cmath>

namespace orvex {

namespace {

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

int byteValue(double component) {
    if (!(component > 0.0))  // also NaN
        return 0;
    if (component >= 1.0)
        return 255;
    // lround takes halves away from zero: 0.5 gives 127.5, so 128, written as "80".
    return int(std::lround(component * 255.0));
}

} // namespace

std::optional<Color> Color::withHexString(const QString &hexString) {
    if (hexString.size() != 7 || hexString.at(0) != QLatin1Char('#'))
        return std::nullopt;
    double components[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigitValue(hexString.at(1 + 2 * i));
        const int low = hexDigitValue(hexString.at(2 + 2 * i));
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit of a pair is the high one: "80" gives 8 * 16 + 0 = 128, stored as about
        // 0.502.
        components[i] = double(high * 16 + low) / 255.0;
    }
    return Color(components[0], components[1], components[2]);
}

QString Color::hexString() const {
    return QStringLiteral("#%1%2%3")
        .arg(byteValue(m_red), 2, 16, QLatin1Char('0'))
        .arg(byteValue(m_green), 2, 16, QLatin1Char('0'))
        .arg(byteValue(m_blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace orvex
