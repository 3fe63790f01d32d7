/*
 * Compiles a pattern once with ICU, then searches, replaces and expands templates with it. The
 * constructor stores the compiled form in a shared, read-only RegexPattern. The searching methods
 * go through forEachMatch, which clones that form for each call and hands the matches to a visitor
 * that keeps the first, collects, counts, calls a block or builds a replaced text. appendExpanded
 * serves both in-text replacement and replacementString, and the two escaping functions neutralise
 * what ICU and appendExpanded treat as special.
 */
#include "Platform/Text/RegularExpression.h"

#include "Platform/Text/RegexError.h"
#include "Platform/Text/RegexPattern.h"

namespace platform {

namespace {

// Both types are 16-bit code units, so the cast copies nothing. The pointer is the string's own
// buffer and holds only while the string is unchanged.
const UChar *utf16(const QString &text) {
    return reinterpret_cast<const UChar *>(text.utf16());
}

// Translated one by one because the bit values differ: caseInsensitive is 1 here, while ICU's flag
// is 2. A bit without a mapping is dropped here, though options() still returns it.
uint32_t icuFlags(RegularExpression::Options options) {
    using Option = RegularExpression::Option;
    uint32_t flags = 0;
    if (options.testFlag(Option::caseInsensitive))
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options.testFlag(Option::allowCommentsAndWhitespace))
        flags |= UREGEX_COMMENTS;
    if (options.testFlag(Option::ignoreMetacharacters))
        flags |= UREGEX_LITERAL;
    if (options.testFlag(Option::dotMatchesLineSeparators))
        flags |= UREGEX_DOTALL;
    if (options.testFlag(Option::anchorsMatchLines))
        flags |= UREGEX_MULTILINE;
    if (options.testFlag(Option::useUnixLineSeparators))
        flags |= UREGEX_UNIX_LINES;
    if (options.testFlag(Option::useUnicodeWordBoundaries))
        flags |= UREGEX_UWORD;
    return flags;
}

// Closes the clone on every way out of forEachMatch, including an exception thrown by a visitor.
struct MatcherDeleter {
    void operator()(URegularExpression *matcher) const { uregex_close(matcher); }
};
using Matcher = std::unique_ptr<URegularExpression, MatcherDeleter>;

/// The range clipped to the text, so a caller's stale range never reads
/// outside the buffer.
Range clipped(Range range, qsizetype length) {
    // A not-found range becomes the empty range at the end of the text.
    if (range.isNotFound())
        return Range(length, 0);
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    // Comparing with the room left, rather than adding first, keeps a huge length from
    // overflowing. In a text of 10 units, location 8 with length 10 gives start 8; as 10 > 2 the
    // end is 10, so the result is Range(8, 2). A negative length gives an empty range at the
    // start.
    const qsizetype end = range.length > length - start ? length : std::max(start, start + range.length);
    return Range(start, end - start);
}

/// Runs the matcher over the range and hands every match to `visit`, which
/// returns false to stop.
template <typename Visit>
void forEachMatch(const std::shared_ptr<const detail::RegexPattern> &pattern, const QString &text,
                  RegularExpression::MatchingOptions options, Range range, Visit visit) {
    using MatchingOption = RegularExpression::MatchingOption;
    UErrorCode status = U_ZERO_ERROR;
    Matcher matcher(uregex_clone(pattern->compiled, &status));
    if (U_FAILURE(status))
        return;
    const Range region = clipped(range, text.size());
    // The text must be set before the region, because setting it resets the region to the whole
    // input. Once the status has failed, the later ICU calls do nothing, so the loop condition
    // checks for all of them at once.
    uregex_setText(matcher.get(), utf16(text), int32_t(text.size()), &status);
    uregex_setRegion64(matcher.get(), region.location, region.end(), &status);
    uregex_useTransparentBounds(matcher.get(), options.testFlag(MatchingOption::withTransparentBounds), &status);
    uregex_useAnchoringBounds(matcher.get(), !options.testFlag(MatchingOption::withoutAnchoringBounds), &status);
    const bool anchored = options.testFlag(MatchingOption::anchored);
    qsizetype expectedStart = region.location;
    const int groups = pattern->numberOfCaptureGroups;
    while (U_SUCCESS(status) && uregex_findNext(matcher.get(), &status)) {
        QList<Range> ranges;
        ranges.reserve(groups + 1);
        // Group 0 is the whole match and is not part of the group count, hence the inclusive
        // bound. ICU reports a start of -1 for a group that took no part.
        for (int group = 0; group <= groups; ++group) {
            const int64_t start = uregex_start64(matcher.get(), group, &status);
            const int64_t end = uregex_end64(matcher.get(), group, &status);
            ranges.append(start < 0 ? Range::notFoundRange() : Range(qsizetype(start), qsizetype(end - start)));
        }
        if (U_FAILURE(status))
            return;
        // Anchored matches must follow each other without a gap: "\d" on "12a3" matches at 0 and
        // 1, then the next match starts at 3 instead of 2 and ends the search.
        if (anchored && ranges.first().location != expectedStart)
            return;
        expectedStart = ranges.first().end();
        if (!visit(TextCheckingResult(std::move(ranges), pattern)))
            return;
    }
}

// QChar::isDigit would also accept the digits of other scripts, for which subtracting '0' does not
// give the digit's value.
bool isAsciiDigit(QChar character) {
    return character.unicode() >= '0' && character.unicode() <= '9';
}

/// Appends the template expanded for one match.
void appendExpanded(QString &out, const QString &text, const TextCheckingResult &result, const QString &templ,
                    int numberOfCaptureGroups) {
    const qsizetype length = templ.size();
    for (qsizetype index = 0; index < length; ++index) {
        const QChar character = templ.at(index);
        if (character == QLatin1Char('\\')) {
            // A backslash that ends the template has nothing to escape and is copied itself.
            if (index + 1 < length)
                ++index;
            out.append(templ.at(index));
            continue;
        }
        if (character != QLatin1Char('$') || index + 1 >= length || !isAsciiDigit(templ.at(index + 1))) {
            out.append(character);
            continue;
        }
        // The first digit always belongs to the reference; further digits
        // only while the number still names a group of the pattern.
        ++index;
        int group = templ.at(index).unicode() - '0';
        // With 3 groups, "$12" is group 1 followed by a literal "2", since 12 > 3; with 12 groups
        // it is group 12. Stopping at the group count also keeps a long run of digits from
        // overflowing the number.
        while (index + 1 < length && isAsciiDigit(templ.at(index + 1))) {
            const int longer = group * 10 + (templ.at(index + 1).unicode() - '0');
            if (longer > numberOfCaptureGroups)
                break;
            group = longer;
            ++index;
        }
        const Range range = result.range(group);
        // replacementString takes its text from the caller, so a range that reaches past the end
        // of this text adds nothing.
        if (!range.isNotFound() && range.end() <= text.size())
            out.append(QStringView(text).mid(range.location, range.length));
    }
}

} // namespace

RegularExpression::RegularExpression(const QString &pattern, Options options) {
    auto compiled = std::make_shared<detail::RegexPattern>();
    compiled->pattern = pattern;
    compiled->options = options.toInt();
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    compiled->compiled = uregex_open(utf16(pattern), int32_t(pattern.size()), icuFlags(options), &parseError, &status);
    // On failure uregex_open returns null, which the RegexPattern destructor skips. `d` is set
    // only after a successful compile, so an invalid pattern never yields an object.
    if (U_FAILURE(status)) {
        throw RegexError(pattern, QString::fromLatin1(u_errorName(status)), parseError.line, parseError.offset,
                         int(status));
    }
    compiled->numberOfCaptureGroups = uregex_groupCount(compiled->compiled, &status);
    d = std::move(compiled);
}

QString RegularExpression::pattern() const { return d->pattern; }

RegularExpression::Options RegularExpression::options() const { return Options::fromInt(d->options); }

int RegularExpression::numberOfCaptureGroups() const { return d->numberOfCaptureGroups; }

std::optional<TextCheckingResult> RegularExpression::firstMatch(const QString &in, MatchingOptions options,
                                                                Range range) const {
    std::optional<TextCheckingResult> first;
    forEachMatch(d, in, options, range, [&](TextCheckingResult &&result) {
        first = std::move(result);
        // Ends the search, so later matches are not looked for.
        return false;
    });
    return first;
}

std::optional<TextCheckingResult> RegularExpression::firstMatch(const QString &in) const {
    return firstMatch(in, {}, Range(0, in.size()));
}

QList<TextCheckingResult> RegularExpression::matches(const QString &in, MatchingOptions options, Range range) const {
    QList<TextCheckingResult> all;
    forEachMatch(d, in, options, range, [&](TextCheckingResult &&result) {
        all.append(std::move(result));
        return true;
    });
    return all;
}

QList<TextCheckingResult> RegularExpression::matches(const QString &in) const {
    return matches(in, {}, Range(0, in.size()));
}

void RegularExpression::enumerateMatches(const QString &in, MatchingOptions options, Range range,
                                         const MatchBlock &block) const {
    forEachMatch(d, in, options, range, [&](TextCheckingResult &&result) {
        // Starts false for each match, so a block that leaves it alone is given the next one.
        bool stop = false;
        block(result, stop);
        return !stop;
    });
}

qsizetype RegularExpression::numberOfMatches(const QString &in, MatchingOptions options, Range range) const {
    qsizetype count = 0;
    forEachMatch(d, in, options, range, [&](TextCheckingResult &&) {
        ++count;
        return true;
    });
    return count;
}

Range RegularExpression::rangeOfFirstMatch(const QString &in, MatchingOptions options, Range range) const {
    const auto first = firstMatch(in, options, range);
    return first ? first->range() : Range::notFoundRange();
}

QString RegularExpression::stringByReplacingMatches(const QString &in, MatchingOptions options, Range range,
                                                    const QString &withTemplate) const {
    QString out = in;
    replaceMatches(out, options, range, withTemplate);
    return out;
}

qsizetype RegularExpression::replaceMatches(QString &in, MatchingOptions options, Range range,
                                            const QString &withTemplate) const {
    // The result grows in a second string because the matcher reads the buffer of `in` until the
    // search ends, so `in` must not change before then.
    QString out;
    qsizetype copied = 0;
    qsizetype count = 0;
    forEachMatch(d, in, options, range, [&](TextCheckingResult &&result) {
        const Range match = result.range();
        // `copied` marks how far `in` has been carried over. For "a1b2" with "\d" and the template
        // "<$0>", the steps append "a", "<1>", "b" and "<2>". As it starts at 0 and the rest is
        // added after the loop, text outside the range is kept.
        out.append(QStringView(in).mid(copied, match.location - copied));
        appendExpanded(out, in, result, withTemplate, d->numberOfCaptureGroups);
        copied = match.end();
        ++count;
        return true;
    });
    // Without a match `in` is left untouched.
    if (count > 0) {
        out.append(QStringView(in).mid(copied));
        in = std::move(out);
    }
    return count;
}

QString RegularExpression::replacementString(const TextCheckingResult &result, const QString &in,
                                             const QString &withTemplate) const {
    QString out;
    appendExpanded(out, in, result, withTemplate, d->numberOfCaptureGroups);
    return out;
}

QString RegularExpression::escapedPattern(const QString &text) {
    static const QString metacharacters = QStringLiteral("\\^$.|?*+()[]{}#/-");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        const bool isPatternWhiteSpace = (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85
            || code == 0x200E || code == 0x200F || code == 0x2028 || code == 0x2029;
        // "a.b" becomes "a\.b" and a tab becomes "\x{9}". Surrogates fall in neither set, so going
        // unit by unit leaves pairs intact.
        if (code == 0x20 || metacharacters.contains(character)) {
            out.append(QLatin1Char('\\')).append(character);
        } else if (isPatternWhiteSpace) {
            // A backslash before a line break is not read as an escape under
            // the comments option; the hexadecimal form works everywhere.
            out.append(QStringLiteral("\\x{%1}").arg(int(code), 0, 16));
        } else {
            out.append(character);
        }
    }
    return out;
}

QString RegularExpression::escapedTemplate(const QString &text) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar character : text) {
        // These are the two characters appendExpanded treats specially: "$5" becomes "\$5", which
        // expands back to "$5".
        if (character == QLatin1Char('\\') || character == QLatin1Char('$'))
            out.append(QLatin1Char('\\'));
        out.append(character);
    }
    return out;
}

} // namespace platform
