#include "OrvexFoundation/Text/RangeUtilities.h"

#include "Platform/Core/RangeError.h"
#include "Platform/Text/StringUtilities.h"

namespace orvex {

using platform::Range;

std::optional<Range> foundRange(Range range) {
    if (range.isNotFound())
        return std::nullopt;
    return range;
}

bool isNull(Range range) {
    return range.isNotFound();
}

std::optional<Range> selectionIntersection(Range selection, Range range) {
    if (selection.isNotFound() || range.isNotFound())
        return std::nullopt;
    if (selection.length == 0) {
        if (selection.location >= range.location && selection.location <= range.end())
            return selection;
        return std::nullopt;
    }
    const Range overlap = selection.intersection(range);
    if (overlap.isNotFound() || overlap.length == 0)
        return std::nullopt;
    return overlap;
}

void enumerateParagraphRanges(const QString &string, Range overlapping,
                              const std::function<void(Range paragraphRange, bool &stop)> &usingBlock) {
    platform::enumerateParagraphs(string, overlapping, [&](const platform::ParagraphRange &paragraph, bool &stop) {
        usingBlock(paragraph.range, stop);
    });
}

Range extend(const QString &string, Range range, SearchDirection inDirection, qsizetype by) {
    const qsizetype length = string.size();
    if (range.isNotFound() || range.location < 0 || range.length < 0 || range.end() > length)
        return range;
    qsizetype start = range.location;
    qsizetype end = range.end();
    for (qsizetype step = 0; step < by; ++step) {
        if (inDirection == SearchDirection::backward) {
            if (start == 0)
                break;
            start = platform::rangeOfComposedCharacterSequence(string, start - 1).location;
        } else {
            if (end == length)
                break;
            end = platform::rangeOfComposedCharacterSequence(string, end).end();
        }
    }
    return Range(start, end - start);
}

namespace {

char32_t codePointEndingAt(const QString &string, qsizetype end, qsizetype floor, qsizetype &size) {
    const char16_t last = string[end - 1].unicode();
    if (QChar::isLowSurrogate(last) && end - 1 > floor && QChar::isHighSurrogate(string[end - 2].unicode())) {
        size = 2;
        return QChar::surrogateToUcs4(string[end - 2], string[end - 1]);
    }
    size = 1;
    return last;
}

char32_t codePointStartingAt(const QString &string, qsizetype start, qsizetype ceiling, qsizetype &size) {
    const char16_t first = string[start].unicode();
    if (QChar::isHighSurrogate(first) && start + 1 < ceiling && QChar::isLowSurrogate(string[start + 1].unicode())) {
        size = 2;
        return QChar::surrogateToUcs4(string[start], string[start + 1]);
    }
    size = 1;
    return first;
}

} // namespace

Range trimCharacterRange(const QString &string, Range range,
                         const std::function<bool(char32_t character)> &ofCharactersInSet) {
    platform::RangeError::check("trimCharacterRange(_:ofCharactersInSet:)", range, string.size());
    qsizetype start = range.location;
    qsizetype end = range.end();
    qsizetype size = 0;
    while (end > start && ofCharactersInSet(codePointEndingAt(string, end, start, size)))
        end -= size;
    if (end == start)
        return Range(range.location, 0);
    while (start < end && ofCharactersInSet(codePointStartingAt(string, start, end, size)))
        start += size;
    return Range(start, end - start);
}

bool isNewlineCharacter(char32_t character) {
    return (character >= 0x0A && character <= 0x0D) || character == 0x85 || character == 0x2028 || character == 0x2029;
}

} // namespace orvex

namespace orvex {

QString stringValue(platform::Range range) {
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

std::optional<platform::Range> rangeFromString(const QString &string) {
    // Reads "{ L , N }" by hand: a location or length of more than nine
    // digits cannot address a text and is refused before it could overflow.
    qsizetype position = 0;
    const auto skipSpaces = [&] {
        while (position < string.size() && string.at(position) == u' ')
            ++position;
    };
    const auto expect = [&](char16_t character) {
        skipSpaces();
        if (position >= string.size() || string.at(position) != character)
            return false;
        ++position;
        return true;
    };
    const auto number = [&]() -> std::optional<qsizetype> {
        skipSpaces();
        const qsizetype start = position;
        qsizetype value = 0;
        while (position < string.size() && string.at(position) >= u'0' && string.at(position) <= u'9') {
            if (position - start == 9)
                return std::nullopt;
            value = value * 10 + (string.at(position).unicode() - u'0');
            ++position;
        }
        if (position == start)
            return std::nullopt;
        return value;
    };
    if (!expect(u'{'))
        return std::nullopt;
    const std::optional<qsizetype> location = number();
    if (!location || !expect(u','))
        return std::nullopt;
    const std::optional<qsizetype> length = number();
    if (!length || !expect(u'}'))
        return std::nullopt;
    skipSpaces();
    if (position != string.size())
        return std::nullopt;
    return platform::Range(*location, *length);
}

} // namespace orvex
