// Three-way merges of attributed text as two devices produce it (synced
// notes are outside input): an ancestor and two edited versions of it, or
// three unrelated texts, all built from the input bytes out of characters
// that are hard to keep whole (surrogate pairs, combining marks, joiners,
// flags, CR LF, a lone surrogate). The merge must never crash, a side equal
// to the ancestor must yield the other, the result must not depend on
// anything but the inputs, and well-formed inputs give a well-formed result.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "OrvexFoundation/Merging/AttributedStringMerge.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"

using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;
using platform::Range;

namespace {

const char32_t alphabet[16] = {
    U'a', U'b', U' ', U'\n', U'\r', U'.', U'\u00E9',
    U'\u0301',      // combining acute accent
    U'\u200D',      // zero-width joiner
    U'\U0001F600',  // a surrogate pair
    U'\U0001F468',  // joins into family sequences with the joiner
    U'\U0001F1E9',  // regional indicators: flags come in pairs
    U'\U0001F1EA',
    U'\U0001F3FD',  // skin-tone modifier
    U'\u2029',
    0xD800,         // a lone surrogate
};

/// The byte's character: its low four bits pick it, its high bits pick
/// one of a few attribute dictionaries (none for 0).
AttributedString piece(std::uint8_t byte) {
    const char32_t c = alphabet[byte & 0x0F];
    const QString text = c == 0xD800 ? QString(QChar(char16_t(0xD800))) : QString::fromUcs4(&c, 1);
    const int style = byte >> 4;
    Attributes attributes;
    if (style & 1)
        attributes.insert(QStringLiteral("bold"), true);
    if (style & 2)
        attributes.insert(QStringLiteral("color"), style >> 2);
    if (style & 8)
        attributes.insert(QStringLiteral("paragraph"), QStringLiteral("P%1").arg(style & 4));
    return AttributedString(text, attributes);
}

AttributedString textFrom(const std::uint8_t *data, size_t size) {
    MutableAttributedString text;
    for (size_t i = 0; i < size; ++i)
        text.append(piece(data[i]));
    return text;
}

/// The ancestor with the edits the bytes spell, three bytes each: where,
/// what, and a character. Deletions and restyles cover whole composed
/// sequences, as an editor's do.
AttributedString editedFrom(const AttributedString &ancestor, const std::uint8_t *data, size_t size) {
    MutableAttributedString text(ancestor);
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const qsizetype at = text.length() == 0 ? 0 : qsizetype(data[i]) * text.length() / 256;
        const int length = 1 + ((data[i + 1] >> 2) & 0x07);
        const Range span = text.length() == 0
            ? Range(0, 0)
            : platform::rangeOfComposedCharacterSequences(text.string(), Range(at, std::min<qsizetype>(length, text.length() - at)));
        switch (data[i + 1] & 0x03) {
        case 0: text.insert(piece(data[i + 2]), at); break;
        case 1: text.deleteCharacters(span); break;
        case 2: text.addAttribute(QStringLiteral("color"), int(data[i + 2] & 0x03), span); break;
        default: text.replaceCharacters(span, piece(data[i + 2])); break;
        }
    }
    return text;
}

bool isWellFormed(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

void fail(const char *what, const AttributedString &own, const AttributedString &counterpart,
          const AttributedString &ancestor, const AttributedString &result) {
    std::fprintf(stderr, "%s\nancestor: %s\nown: %s\ncounterpart: %s\nresult: %s\n", what,
                 qPrintable(ancestor.description()), qPrintable(own.description()),
                 qPrintable(counterpart.description()), qPrintable(result.description()));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    // The rest splits into three parts at 0xFF bytes.
    std::vector<std::pair<const std::uint8_t *, size_t>> parts;
    size_t start = 0;
    for (size_t i = 0; i <= size && parts.size() < 2; ++i) {
        if (i == size || data[i] == 0xFF) {
            parts.emplace_back(data + start, i - start);
            start = i + 1;
        }
    }
    parts.emplace_back(data + std::min(start, size), size - std::min(start, size));
    while (parts.size() < 3)
        parts.emplace_back(data, 0);

    const AttributedString ancestor = textFrom(parts[0].first, parts[0].second);
    AttributedString own;
    AttributedString counterpart;
    if (mode & 0x80) {
        own = textFrom(parts[1].first, parts[1].second);
        counterpart = textFrom(parts[2].first, parts[2].second);
    } else {
        own = editedFrom(ancestor, parts[1].first, parts[1].second);
        counterpart = editedFrom(ancestor, parts[2].first, parts[2].second);
    }
    if (mode & 0x01)
        own = ancestor;
    if (mode & 0x02)
        counterpart = ancestor;

    const AttributedString result = orvex::merged(own, counterpart, ancestor);
    if (!(orvex::merged(own, counterpart, ancestor) == result))
        fail("the same merge gave two results", own, counterpart, ancestor, result);
    if (own == ancestor && !(result == counterpart))
        fail("own equal to the ancestor did not yield the counterpart", own, counterpart, ancestor, result);
    if (counterpart == ancestor && !(result == own))
        fail("the counterpart equal to the ancestor did not yield own", own, counterpart, ancestor, result);
    if (!(orvex::merged(ancestor, counterpart, ancestor) == counterpart))
        fail("own as the ancestor did not yield the counterpart", own, counterpart, ancestor, result);
    if (!(orvex::merged(own, ancestor, ancestor) == own))
        fail("the ancestor as counterpart did not yield own", own, counterpart, ancestor, result);
    if (!(orvex::merged(own, own, ancestor) == own))
        fail("equal sides did not yield own", own, counterpart, ancestor, result);
    // Attribute-only changes on one side never stop the other side's text.
    if (own.string() == ancestor.string() && result.string() != counterpart.string())
        fail("own changed no characters, yet the counterpart's text did not arrive", own, counterpart, ancestor, result);
    if (counterpart.string() == ancestor.string() && result.string() != own.string())
        fail("the counterpart changed no characters, yet own's text did not arrive", own, counterpart, ancestor, result);
    if (isWellFormed(ancestor.string()) && isWellFormed(own.string()) && isWellFormed(counterpart.string())
        && !isWellFormed(result.string())) {
        fail("a surrogate pair was split", own, counterpart, ancestor, result);
    }
    return 0;
}
