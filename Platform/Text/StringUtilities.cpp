#include "Platform/Text/StringUtilities.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include "Platform/Core/RangeError.h"

namespace platform {

namespace {

using Separator = bool (*)(char16_t);

bool paragraphSeparator(char16_t c) { return isParagraphSeparator(c); }
bool lineSeparator(char16_t c) { return isLineSeparator(c); }

/// Start of the paragraph that holds `location` (a CR LF pair is one terminator).
qsizetype blockStart(const QString &s, qsizetype location, Separator separator) {
    qsizetype i = location;
    if (i > 0 && i < s.size() && s[i] == u'\n' && s[i - 1] == u'\r')
        --i;
    while (i > 0 && !separator(s[i - 1].unicode()))
        --i;
    return i;
}

/// End, after the terminator, of the paragraph that holds the character at `index`.
qsizetype blockEnd(const QString &s, qsizetype index, Separator separator) {
    qsizetype j = index;
    const qsizetype length = s.size();
    while (j < length && !separator(s[j].unicode()))
        ++j;
    if (j == length)
        return length;
    if (s[j] == u'\r' && j + 1 < length && s[j + 1] == u'\n')
        return j + 2;
    return j + 1;
}

Range blockRange(const QString &s, Range range, Separator separator, const char *operation) {
    RangeError::check(operation, range, s.size());
    const qsizetype start = blockStart(s, range.location, separator);
    qsizetype end;
    if (range.length > 0)
        end = blockEnd(s, range.end() - 1, separator);
    else
        end = range.location == s.size() ? s.size() : blockEnd(s, range.location, separator);
    return Range(start, end - start);
}

ParagraphRange paragraphWithContent(const QString &s, Range range) {
    qsizetype contentEnd = range.end();
    if (range.length >= 2 && s[contentEnd - 2] == u'\r' && s[contentEnd - 1] == u'\n')
        contentEnd -= 2;
    else if (range.length >= 1 && isParagraphSeparator(s[contentEnd - 1].unicode()))
        contentEnd -= 1;
    return ParagraphRange{range, Range(range.location, contentEnd - range.location)};
}

bool isSimpleCharacter(char16_t c) {
    return c >= 0x20 && c < 0x7F;
}

/// One character break iterator per thread; creating one is costly.
icu::BreakIterator *characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    return iterator.get();
}

Range composedSequence(const QString &s, qsizetype index) {
    const qsizetype length = s.size();
    const char16_t c = s[index].unicode();
    if (isSimpleCharacter(c) && (index + 1 == length || isSimpleCharacter(s[index + 1].unicode())))
        return Range(index, 1);
    icu::BreakIterator *iterator = characterIterator();
    if (!iterator) {
        // Without ICU's rules, at least keep surrogate pairs whole.
        qsizetype start = index;
        if (QChar::isLowSurrogate(c) && start > 0 && QChar::isHighSurrogate(s[start - 1].unicode()))
            --start;
        qsizetype end = start + 1;
        if (QChar::isHighSurrogate(s[start].unicode()) && end < length && QChar::isLowSurrogate(s[end].unicode()))
            ++end;
        return Range(start, end - start);
    }
    UErrorCode status = U_ZERO_ERROR;
    UText *text = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(s.utf16()), length, &status);
    iterator->setText(text, status);
    utext_close(text);
    // ICU moves an offset inside a surrogate pair back to the pair's start,
    // so find the boundary after the index first and step back from there.
    const qsizetype end = iterator->following(int32_t(index));
    const qsizetype start = iterator->preceding(int32_t(end));
    return Range(start, end - start);
}

} // namespace

Range paragraphRange(const QString &string, Range range) {
    return blockRange(string, range, paragraphSeparator, "paragraphRange(for:)");
}

Range lineRange(const QString &string, Range range) {
    return blockRange(string, range, lineSeparator, "lineRange(for:)");
}

void enumerateParagraphs(const QString &string, Range range,
                         const std::function<void(const ParagraphRange &, bool &)> &block) {
    RangeError::check("enumerateParagraphs", range, string.size());
    bool stop = false;
    if (range.length == 0) {
        block(paragraphWithContent(string, paragraphRange(string, range)), stop);
        return;
    }
    qsizetype position = blockStart(string, range.location, paragraphSeparator);
    while (position < range.end() && !stop) {
        const qsizetype end = blockEnd(string, position, paragraphSeparator);
        block(paragraphWithContent(string, Range(position, end - position)), stop);
        position = end;
    }
}

QList<ParagraphRange> paragraphRanges(const QString &string, Range range) {
    QList<ParagraphRange> result;
    enumerateParagraphs(string, range, [&](const ParagraphRange &paragraph, bool &) { result.append(paragraph); });
    return result;
}

Range rangeOfComposedCharacterSequence(const QString &string, qsizetype index) {
    RangeError::checkIndex("rangeOfComposedCharacterSequence(at:)", index, string.size());
    return composedSequence(string, index);
}

Range rangeOfComposedCharacterSequences(const QString &string, Range range) {
    RangeError::check("rangeOfComposedCharacterSequences(for:)", range, string.size());
    if (range.length == 0) {
        if (range.location == string.size())
            return range;
        const Range sequence = composedSequence(string, range.location);
        return sequence.location == range.location ? range : sequence;
    }
    const qsizetype start = composedSequence(string, range.location).location;
    const qsizetype end = composedSequence(string, range.end() - 1).end();
    return Range(start, end - start);
}

} // namespace platform
