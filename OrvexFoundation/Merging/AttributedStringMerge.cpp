#include "OrvexFoundation/Merging/AttributedStringMerge.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <utility>
#include <vector>
#include "OrvexFoundation/Merging/SequenceDiff.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/Value.h"

namespace orvex {

namespace {

using platform::AttributedString;
using platform::Attributes;
using platform::Range;

bool sameAttributes(const Attributes &a, const Attributes &b) {
    return a.isSharedWith(b) || platform::dictionariesEqual(a, b);
}

// ---------------------------------------------------------------------------
// Composed character sequences as diff tokens

/// Printable ASCII: between two of these there is always a sequence boundary.
bool isSimpleCharacter(char16_t c) {
    return c >= 0x20 && c < 0x7F;
}

icu::BreakIterator *characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    return iterator.get();
}

/// A stretch of text cut into composed character sequences. A sequence of
/// one UTF-16 unit is its own token number; longer ones are numbered by the
/// shared table, so equal numbers always mean equal characters.
struct TokenizedText {
    std::vector<std::uint32_t> tokens;
    std::vector<qsizetype> starts;   // offset of each token in the stretch, then its length
};

/// Numbers of texts by content: of composed sequences, and of whole lines.
class TextTable {
public:
    explicit TextTable(std::uint32_t firstNumber) : m_firstNumber(firstNumber) {}

    std::uint32_t number(QStringView text) {
        auto found = m_numbers.constFind(text);
        if (found == m_numbers.cend())
            found = m_numbers.insert(text, m_firstNumber + std::uint32_t(m_numbers.size()));
        return *found;
    }

private:
    std::uint32_t m_firstNumber;
    QHash<QStringView, std::uint32_t> m_numbers;   // views into texts that outlive the table
};

/// Boundaries of the sequences in text[start, end), which must begin and end
/// on boundaries of the whole stretch; appended to `boundaries`.
void appendSequenceBoundaries(QStringView text, qsizetype start, qsizetype end, std::vector<qsizetype> &boundaries) {
    icu::BreakIterator *iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText *utext = iterator ? utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()) + start,
                                               int64_t(end - start), &status)
                            : nullptr;
    if (iterator && utext && U_SUCCESS(status))
        iterator->setText(utext, status);
    if (!iterator || !utext || U_FAILURE(status)) {
        if (utext)
            utext_close(utext);
        // Without ICU's rules, at least keep surrogate pairs whole.
        for (qsizetype i = start; i < end; ++i) {
            boundaries.push_back(i);
            if (text[i].isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate())
                ++i;
        }
        return;
    }
    for (int32_t boundary = iterator->first(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) {
        if (start + boundary < end)
            boundaries.push_back(start + boundary);
    }
    utext_close(utext);
}

/// `text` must start and end on sequence boundaries (a whole text, or whole lines of one).
TokenizedText tokenized(QStringView text, TextTable &sequences) {
    const qsizetype length = text.size();
    const char16_t *units = text.utf16();
    std::vector<qsizetype> boundaries;
    boundaries.reserve(size_t(length) + 1);
    qsizetype position = 0;
    while (position < length) {
        if (isSimpleCharacter(units[position]) && (position + 1 == length || isSimpleCharacter(units[position + 1]))) {
            boundaries.push_back(position++);
            continue;
        }
        // Let ICU cut the stretch up to the next place that is a boundary
        // for certain; the rules look no further back than that.
        qsizetype end = position + 1;
        while (end < length && !(isSimpleCharacter(units[end - 1]) && isSimpleCharacter(units[end])))
            ++end;
        appendSequenceBoundaries(text, position, end, boundaries);
        position = end;
    }
    TokenizedText result;
    result.tokens.reserve(boundaries.size());
    for (size_t i = 0; i < boundaries.size(); ++i) {
        const qsizetype stop = i + 1 < boundaries.size() ? boundaries[i + 1] : length;
        const QStringView sequence = text.mid(boundaries[i], stop - boundaries[i]);
        result.tokens.push_back(sequence.size() == 1 ? sequence.front().unicode() : sequences.number(sequence));
    }
    result.starts = std::move(boundaries);
    result.starts.push_back(length);
    return result;
}

/// How good a place the edge before token `position` is for an edit to
/// begin or end: the stretch's ends, then line breaks, ends of sentences,
/// other white space, punctuation, and last the inside of a word.
int boundaryScore(QStringView text, const TokenizedText &tokens, qsizetype position) {
    if (position <= 0 || position >= qsizetype(tokens.tokens.size()))
        return 6;
    const char16_t before = text[tokens.starts[size_t(position)] - 1].unicode();
    const char16_t after = text[tokens.starts[size_t(position)]].unicode();
    const bool wordBefore = QChar::isLetterOrNumber(before);
    const bool wordAfter = QChar::isLetterOrNumber(after);
    const bool spaceBefore = !wordBefore && QChar::isSpace(before);
    const bool spaceAfter = !wordAfter && QChar::isSpace(after);
    if (platform::isLineSeparator(before) || platform::isLineSeparator(after))
        return 4;
    if (!wordBefore && !spaceBefore && spaceAfter)
        return 3;
    if (spaceBefore || spaceAfter)
        return 2;
    if (!wordBefore || !wordAfter)
        return 1;
    return 0;
}

/// A text cut into lines, each with its terminator (CR LF is one). A line
/// break is always a sequence boundary, so lines tokenize on their own.
struct LinedText {
    std::vector<std::uint32_t> lines;   // numbered by the table shared with the other texts
    std::vector<qsizetype> starts;      // offset of each line, then the text's length
};

LinedText lined(const QString &text, TextTable &lineTable) {
    LinedText result;
    const qsizetype length = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        if (i + 1 < length && !platform::isLineSeparator(c))
            continue;
        if (c == u'\r' && i + 1 < length && text[i + 1] == u'\n')
            ++i;
        result.lines.push_back(lineTable.number(QStringView(text).mid(lineStart, i + 1 - lineStart)));
        result.starts.push_back(lineStart);
        lineStart = i + 1;
    }
    result.starts.push_back(length);
    return result;
}

/// Appends the hunks (in UTF-16 offsets of the whole texts) that turn the
/// ancestor's lines in `ancestorRange` into the side's lines in `sideRange`,
/// found over composed character sequences.
void appendCharacterChanges(const QString &ancestorText, Range ancestorRange, const QString &sideText, Range sideRange,
                            TextTable &sequences, DiffBudget &budget, std::vector<DiffHunk> &hunks) {
    if (ancestorRange.length == 0 || sideRange.length == 0) {
        hunks.push_back(DiffHunk{ancestorRange.location, ancestorRange.end(), sideRange.location, sideRange.end()});
        return;
    }
    const QStringView ancestorLines = QStringView(ancestorText).mid(ancestorRange.location, ancestorRange.length);
    const QStringView sideLines = QStringView(sideText).mid(sideRange.location, sideRange.length);
    const TokenizedText ancestor = tokenized(ancestorLines, sequences);
    const TokenizedText side = tokenized(sideLines, sequences);
    const DiffBoundaryScore score = [&](bool inSide, qsizetype position) {
        return inSide ? boundaryScore(sideLines, side, position) : boundaryScore(ancestorLines, ancestor, position);
    };
    const std::vector<DiffHunk> found = withShortEqualitiesJoined(withEditsSlidToBoundaries(
        sequenceDifferences(ancestor.tokens, side.tokens, budget), ancestor.tokens, side.tokens, score));
    for (const DiffHunk &hunk : found) {
        hunks.push_back(DiffHunk{ancestorRange.location + ancestor.starts[size_t(hunk.oldStart)],
                                 ancestorRange.location + ancestor.starts[size_t(hunk.oldEnd)],
                                 sideRange.location + side.starts[size_t(hunk.newStart)],
                                 sideRange.location + side.starts[size_t(hunk.newEnd)]});
    }
}

/// One side's changes to the ancestor, in UTF-16 offsets: lines first, then
/// the characters of the lines that differ. Most edits touch few lines, so
/// the character diffs stay small however long the text and however many
/// places were edited, and only changed lines are cut into sequences.
std::vector<DiffHunk> textChanges(const QString &ancestorText, const LinedText &ancestorLines, const QString &sideText,
                                  TextTable &lineTable, TextTable &sequences) {
    const LinedText sideLines = lined(sideText, lineTable);
    DiffBudget budget;
    std::vector<DiffHunk> hunks;
    for (const DiffHunk &block : sequenceDifferences(ancestorLines.lines, sideLines.lines, budget)) {
        const qsizetype ancestorStart = ancestorLines.starts[size_t(block.oldStart)];
        const qsizetype sideStart = sideLines.starts[size_t(block.newStart)];
        appendCharacterChanges(ancestorText, Range(ancestorStart, ancestorLines.starts[size_t(block.oldEnd)] - ancestorStart),
                               sideText, Range(sideStart, sideLines.starts[size_t(block.newEnd)] - sideStart), sequences,
                               budget, hunks);
    }
    return hunks;
}

// ---------------------------------------------------------------------------
// diff3

/// Changes of both sides that overlap in the ancestor, merged as one.
struct ChangeGroup {
    qsizetype start = 0;   // the ancestor's stretch [start, end)
    qsizetype end = 0;
    bool own = false;
    bool counterpart = false;
    qsizetype ownGrowth = 0;   // length change the side's hunks make
    qsizetype counterpartGrowth = 0;
};

/// Sort key of a hunk: by start; an insertion before a change that starts
/// at the same place (the insertion stands before it); own before counterpart.
bool comesBefore(const DiffHunk &a, bool aIsOwn, const DiffHunk &b, bool bIsOwn) {
    if (a.oldStart != b.oldStart)
        return a.oldStart < b.oldStart;
    const bool aInserts = a.oldLength() == 0;
    const bool bInserts = b.oldLength() == 0;
    if (aInserts != bInserts)
        return aInserts;
    return aIsOwn && !bIsOwn;
}

/// Groups the two sides' hunks. A hunk joins the group when it starts
/// inside the group's stretch, or when both are insertions at one place.
/// Hunks that only touch stay apart, so both apply.
std::vector<ChangeGroup> changeGroups(const std::vector<DiffHunk> &own, const std::vector<DiffHunk> &counterpart) {
    std::vector<ChangeGroup> groups;
    size_t i = 0;
    size_t j = 0;
    while (i < own.size() || j < counterpart.size()) {
        const bool takeOwn = j >= counterpart.size() || (i < own.size() && comesBefore(own[i], true, counterpart[j], false));
        const DiffHunk &hunk = takeOwn ? own[i] : counterpart[j];
        const bool joins = !groups.empty()
                           && (hunk.oldStart < groups.back().end
                               || (hunk.oldLength() == 0 && hunk.oldStart == groups.back().end
                                   && groups.back().start == groups.back().end));
        if (!joins)
            groups.push_back(ChangeGroup{hunk.oldStart, hunk.oldEnd});
        ChangeGroup &group = groups.back();
        group.end = std::max(group.end, hunk.oldEnd);
        if (takeOwn) {
            group.own = true;
            group.ownGrowth += hunk.newLength() - hunk.oldLength();
            ++i;
        } else {
            group.counterpart = true;
            group.counterpartGrowth += hunk.newLength() - hunk.oldLength();
            ++j;
        }
    }
    return groups;
}

/// The merged text, gathered as characters and consecutive runs.
class MergedTextBuilder {
public:
    void append(const AttributedString &source, const QString &sourceText, Range range) {
        if (range.length == 0)
            return;
        m_text.append(QStringView(sourceText).mid(range.location, range.length));
        for (const platform::AttributeRun &run : source.runs(range))
            m_runs.emplace_back(run.range.length, run.attributes);
    }

    /// Characters all three texts share: the ancestor's `range`, found in own
    /// at `ownLocation` and in the counterpart at `counterpartLocation`. Each
    /// piece takes the counterpart's attributes where own kept the ancestor's,
    /// otherwise own's.
    void appendUnchanged(const AttributedString &ancestor, const QString &ancestorText, Range range,
                         const AttributedString &own, qsizetype ownLocation, const AttributedString &counterpart,
                         qsizetype counterpartLocation) {
        if (range.length == 0)
            return;
        m_text.append(QStringView(ancestorText).mid(range.location, range.length));
        const std::vector<platform::AttributeRun> ancestorRuns = ancestor.runs(range);
        const std::vector<platform::AttributeRun> ownRuns = own.runs(Range(ownLocation, range.length));
        const std::vector<platform::AttributeRun> counterpartRuns = counterpart.runs(Range(counterpartLocation, range.length));
        size_t a = 0;
        size_t o = 0;
        size_t c = 0;
        qsizetype done = 0;
        while (done < range.length) {
            const qsizetype ancestorEnd = ancestorRuns[a].range.end() - range.location;
            const qsizetype ownEnd = ownRuns[o].range.end() - ownLocation;
            const qsizetype counterpartEnd = counterpartRuns[c].range.end() - counterpartLocation;
            const qsizetype end = std::min({ancestorEnd, ownEnd, counterpartEnd});
            const Attributes &attributes = sameAttributes(ownRuns[o].attributes, ancestorRuns[a].attributes)
                                               ? counterpartRuns[c].attributes
                                               : ownRuns[o].attributes;
            m_runs.emplace_back(end - done, attributes);
            done = end;
            if (end == ancestorEnd)
                ++a;
            if (end == ownEnd)
                ++o;
            if (end == counterpartEnd)
                ++c;
        }
    }

    AttributedString result() const { return AttributedString::withRuns(m_text, m_runs); }

private:
    QString m_text;
    std::vector<std::pair<qsizetype, Attributes>> m_runs;
};

} // namespace

AttributedString merged(const AttributedString &own, const AttributedString &counterpart,
                        const AttributedString &commonAncestor, MergeContext *context) {
    (void)context;
    if (own == commonAncestor)
        return counterpart;
    if (counterpart == commonAncestor || own == counterpart)
        return own;

    const QString ancestorText = commonAncestor.string();
    const QString ownText = own.string();
    const QString counterpartText = counterpart.string();

    TextTable lineTable(0);
    TextTable sequences(0x10000);   // above every single UTF-16 unit
    std::vector<DiffHunk> ownChanges;
    std::vector<DiffHunk> counterpartChanges;
    if (ownText != ancestorText || counterpartText != ancestorText) {
        const LinedText ancestorLines = lined(ancestorText, lineTable);
        if (ownText != ancestorText)
            ownChanges = textChanges(ancestorText, ancestorLines, ownText, lineTable, sequences);
        if (counterpartText != ancestorText)
            counterpartChanges = textChanges(ancestorText, ancestorLines, counterpartText, lineTable, sequences);
    }

    MergedTextBuilder builder;
    qsizetype position = 0;   // in the ancestor
    qsizetype ownShift = 0;   // own offset minus ancestor offset outside changes
    qsizetype counterpartShift = 0;
    for (const ChangeGroup &group : changeGroups(ownChanges, counterpartChanges)) {
        builder.appendUnchanged(commonAncestor, ancestorText, Range(position, group.start - position), own,
                                position + ownShift, counterpart, position + counterpartShift);
        const Range ownRange(group.start + ownShift, group.end - group.start + group.ownGrowth);
        const Range counterpartRange(group.start + counterpartShift, group.end - group.start + group.counterpartGrowth);
        if (!group.counterpart) {
            builder.append(own, ownText, ownRange);
        } else if (!group.own) {
            builder.append(counterpart, counterpartText, counterpartRange);
        } else if (QStringView(ownText).mid(ownRange.location, ownRange.length)
                   == QStringView(counterpartText).mid(counterpartRange.location, counterpartRange.length)) {
            builder.append(own, ownText, ownRange);   // the same change; own's attributes
        } else if (group.start == group.end) {
            builder.append(own, ownText, ownRange);   // both inserted here: own's first
            builder.append(counterpart, counterpartText, counterpartRange);
        } else {
            builder.append(own, ownText, ownRange);   // a true conflict: own wins
        }
        ownShift += group.ownGrowth;
        counterpartShift += group.counterpartGrowth;
        position = group.end;
    }
    builder.appendUnchanged(commonAncestor, ancestorText, Range(position, ancestorText.size() - position), own,
                            position + ownShift, counterpart, position + counterpartShift);
    return builder.result();
}

} // namespace orvex
