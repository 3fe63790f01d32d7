/*
 * Decodes Base64 in groups of four characters, each giving three bytes, or fewer in a padded last
 * group. The first character that does not fit ends the decoding with no result, so partial bytes
 * are never returned. Empty text is valid and gives an empty array.
 */
#include "Automation/StrictBase64.h"
#include <array>

namespace ondrix {

namespace {

constexpr std::array<qint8, 128> alphabetValues() {
    std::array<qint8, 128> values{};
    for (auto &value : values)
        value = -1;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[size_t(alphabet[i])] = qint8(i);
    return values;
}

int valueOf(char16_t c) {
    static constexpr std::array<qint8, 128> values = alphabetValues();
    // The bound check comes first because a UTF-16 unit of 128 or more would index past the table.
    return c < 128 ? values[c] : -1;
}

} // namespace

std::optional<QByteArray> strictBase64Decoded(const QString &text) {
    const qsizetype length = text.size();
    if (length % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (length > 0 && text[length - 1] == u'=')
        padding = (length > 1 && text[length - 2] == u'=') ? 2 : 1;
    QByteArray bytes;
    bytes.reserve(length / 4 * 3);
    const char16_t *characters = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < length; i += 4) {
        const bool last = i + 4 == length;
        // Only the last group may be short: "TQ==" has padding 2, so two characters are read and
        // one byte, "M", comes out. An "=" anywhere else reaches valueOf and fails.
        const qsizetype used = last ? 4 - padding : 4;
        quint32 group = 0;
        for (qsizetype j = 0; j < 4; ++j) {
            int value = 0;
            if (j < used) {
                value = valueOf(characters[i + j]);
                if (value < 0)
                    return std::nullopt;
            }
            group = (group << 6) | quint32(value);
        }
        bytes.append(char((group >> 16) & 0xFF));
        if (used > 2)
            bytes.append(char((group >> 8) & 0xFF));
        if (used > 3)
            bytes.append(char(group & 0xFF));
    }
    return bytes;
}

} // namespace ondrix
