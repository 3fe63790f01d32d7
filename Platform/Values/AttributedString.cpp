#include "Platform/Values/AttributedString.h"

#include <QStringList>
#include <algorithm>
#include "Platform/Core/RangeError.h"
#include "Platform/Values/AttributedStringEditObservation.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueJson.h"

namespace platform {

namespace {

/// A run starts at `start` and lasts until the next run's start (the last
/// one until the end of the text).
struct Run {
    qsizetype start;
    Attributes attributes;
};

bool sameAttributes(const Attributes &a, const Attributes &b) {
    return a.isSharedWith(b) || dictionariesEqual(a, b);
}

/// The value of `key` in `attributes` without copying it; null when absent.
const QVariant *valueIn(const Attributes &attributes, const QString &key) {
    const auto it = attributes.constFind(key);
    return it == attributes.cend() ? nullptr : &it.value();
}

bool sameValue(const QVariant *a, const QVariant *b) {
    if (!a || !b)
        return a == b;
    return valuesEqual(*a, *b);
}

/// Tells the observers of `string`, if any, of an edit.
void attributedStringAnnounce(const AttributedString *string, AttributedStringEditActions actions, Range range,
              qsizetype changeInLength, const QString &attribute = QString()) {
    AttributedStringEditObservation::announce(string, actions, range, changeInLength, attribute);
}

/// Tells the observers of `string`, if any, that its whole text was replaced.
void attributedStringAnnounceReplacement(const AttributedString *string, qsizetype lengthBefore) {
    const qsizetype length = string->length();
    AttributedStringEditObservation::announce(
        string, AttributedStringEditAction::characters | AttributedStringEditAction::attributes, Range(0, length),
        length - lengthBefore);
}

/// Attribute dictionaries never hold "absent" values: `attributes` itself
/// (shared) when it has none, else a copy without them in `storage`.
const Attributes &clean(const Attributes &attributes, Attributes &storage) {
    if (std::all_of(attributes.cbegin(), attributes.cend(), [](const QVariant &value) { return value.isValid(); }))
        return attributes;
    storage = attributes;
    storage.removeIf([](const Attributes::iterator &entry) { return !entry.value().isValid(); });
    return storage;
}

} // namespace

/// Runs are sorted by start, the first starts at 0, none is empty, and no two
/// neighbours have equal attributes; an empty text has no runs. Locating a
/// character is a binary search; an edit shifts the starts after it, which
/// costs no more than moving the text itself.
class AttributedStringData : public QSharedData {
public:
    QString text;
    std::vector<Run> runs;

    [[nodiscard]] qsizetype length() const { return text.size(); }

    [[nodiscard]] qsizetype runEnd(size_t index) const {
        return index + 1 < runs.size() ? runs[index + 1].start : text.size();
    }
    [[nodiscard]] Range runRange(size_t index) const {
        return Range(runs[index].start, runEnd(index) - runs[index].start);
    }

    /// The run holding the character at `location` (0 <= location < length).
    [[nodiscard]] size_t runIndex(qsizetype location) const {
        auto it = std::upper_bound(runs.begin(), runs.end(), location,
                                   [](qsizetype value, const Run &run) { return value < run.start; });
        return size_t(it - runs.begin()) - 1;
    }

    /// Makes a run start at `location` (0 <= location <= length) and returns
    /// its index; runs.size() for the end of the text.
    size_t splitAt(qsizetype location) {
        if (location >= text.size())
            return runs.size();
        const size_t index = runIndex(location);
        if (runs[index].start == location)
            return index;
        runs.insert(runs.begin() + qsizetype(index) + 1, Run{location, runs[index].attributes});
        return index + 1;
    }

    /// Joins equal neighbours among runs first..last (inclusive, clamped).
    void coalesce(size_t first, size_t last) {
        if (runs.empty())
            return;
        last = std::min(last, runs.size() - 1);
        if (first >= last)
            return;
        size_t write = first;
        for (size_t read = first + 1; read <= last; ++read) {
            if (sameAttributes(runs[write].attributes, runs[read].attributes))
                continue;
            ++write;
            if (write != read)
                runs[write] = std::move(runs[read]);
        }
        if (write != last)
            runs.erase(runs.begin() + qsizetype(write) + 1, runs.begin() + qsizetype(last) + 1);
    }

    /// Replaces the characters in `range` (already checked) with `insertion`,
    /// whose runs are the consecutive `pieces`.
    void replace(Range range, const QString &insertion, const std::vector<Run> &pieces) {
        const size_t first = splitAt(range.location);
        const size_t last = splitAt(range.end());
        text.replace(range.location, range.length, insertion);
        const qsizetype delta = insertion.size() - range.length;
        if (delta != 0) {
            for (size_t i = last; i < runs.size(); ++i)
                runs[i].start += delta;
        }
        // Put the pieces (starts relative to the insertion) in place of runs first..last-1.
        const size_t removed = last - first;
        const size_t added = pieces.size();
        const size_t common = std::min(removed, added);
        for (size_t i = 0; i < common; ++i)
            runs[first + i] = Run{range.location + pieces[i].start, pieces[i].attributes};
        if (removed > added) {
            runs.erase(runs.begin() + qsizetype(first + added), runs.begin() + qsizetype(last));
        } else if (added > removed) {
            std::vector<Run> rest;
            rest.reserve(added - common);
            for (size_t i = common; i < added; ++i)
                rest.push_back(Run{range.location + pieces[i].start, pieces[i].attributes});
            runs.insert(runs.begin() + qsizetype(first + common), std::make_move_iterator(rest.begin()),
                        std::make_move_iterator(rest.end()));
        }
        coalesce(first == 0 ? 0 : first - 1, first + added);
    }

    /// Typing and small edits: plain text replacing characters of one run (or
    /// inserted inside or at the end of one) takes that run's attributes, so
    /// only the text and the later starts change. False when the edit needs
    /// the general path.
    bool replaceInsideRun(Range range, const QString &insertion) {
        if (runs.empty() || (range.length == 0 && (insertion.isEmpty() || range.location == 0)))
            return false;
        // The run whose attributes the new text takes: of the first replaced
        // character, or of the character before an insertion point.
        const size_t index = runIndex(range.length > 0 ? range.location : range.location - 1);
        const qsizetype runStart = runs[index].start;
        const qsizetype runStop = runEnd(index);
        if (range.end() > runStop)
            return false;
        if (insertion.isEmpty() && range.location == runStart && range.end() == runStop)
            return false;   // the run disappears
        text.replace(range.location, range.length, insertion);
        const qsizetype delta = insertion.size() - range.length;
        if (delta != 0) {
            for (size_t i = index + 1; i < runs.size(); ++i)
                runs[i].start += delta;
        }
        return true;
    }

    /// Applies `change` (which answers whether it changed them) to the
    /// attributes of every run inside `range`; answers the stretch of the
    /// runs that changed, empty when none did.
    template <typename Change>
    Range changeAttributes(Range range, Change change) {
        if (range.length == 0)
            return Range(range.location, 0);
        const size_t first = splitAt(range.location);
        const size_t last = splitAt(range.end());
        qsizetype changedStart = -1;
        qsizetype changedEnd = -1;
        for (size_t i = first; i < last; ++i) {
            if (!change(runs[i].attributes))
                continue;
            if (changedStart < 0)
                changedStart = runs[i].start;
            changedEnd = runEnd(i);
        }
        coalesce(first == 0 ? 0 : first - 1, last);
        return changedStart < 0 ? Range(range.location, 0) : Range(changedStart, changedEnd - changedStart);
    }

    /// The runs of `string` inside `range`, with starts relative to the range.
    [[nodiscard]] std::vector<Run> pieces(Range range) const {
        std::vector<Run> result;
        if (range.length == 0)
            return result;
        for (size_t i = runIndex(range.location); i < runs.size() && runs[i].start < range.end(); ++i) {
            const qsizetype start = std::max(runs[i].start, range.location);
            result.push_back(Run{start - range.location, runs[i].attributes});
        }
        return result;
    }
};

namespace {

const QSharedDataPointer<AttributedStringData> &sharedEmptyData() {
    static const QSharedDataPointer<AttributedStringData> empty(new AttributedStringData);
    return empty;
}

QString attributesDescription(const Attributes &attributes) {
    QString text = QStringLiteral("{\n");
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        text += QLatin1String("    ") + it.key() + QLatin1String(" = ") + valueDescription(it.value()) + QLatin1String(";\n");
    return text + QLatin1Char('}');
}

} // namespace

AttributedString::AttributedString() : d(sharedEmptyData()) {}

AttributedString::AttributedString(const QString &string, const Attributes &attributes) : d(new AttributedStringData) {
    d->text = string;
    if (!string.isEmpty()) {
        Attributes storage;
        d->runs.push_back(Run{0, clean(attributes, storage)});
    }
}

AttributedString::AttributedString(QSharedDataPointer<AttributedStringData> data) : d(std::move(data)) {}
AttributedString::AttributedString(const AttributedString &) = default;

// Assigning to a string shown somewhere, or moving out of one, replaces its
// whole text: its observers hear of it.

AttributedString &AttributedString::operator=(const AttributedString &other) {
    const qsizetype lengthBefore = length();
    d = other.d;
    attributedStringAnnounceReplacement(this, lengthBefore);
    return *this;
}

// A moved-from string is the empty string, never a null storage.
AttributedString::AttributedString(AttributedString &&other) noexcept : d(sharedEmptyData()) {
    const qsizetype lengthBefore = other.length();
    d.swap(other.d);
    attributedStringAnnounceReplacement(&other, lengthBefore);
}

AttributedString &AttributedString::operator=(AttributedString &&other) noexcept {
    const qsizetype lengthBefore = length();
    const qsizetype otherLengthBefore = other.length();
    d.swap(other.d);
    attributedStringAnnounceReplacement(this, lengthBefore);
    attributedStringAnnounceReplacement(&other, otherLengthBefore);
    return *this;
}
AttributedString::~AttributedString() = default;

AttributedString AttributedString::withRuns(const QString &string, const std::vector<std::pair<qsizetype, Attributes>> &runs) {
    QSharedDataPointer<AttributedStringData> data(new AttributedStringData);
    data->text = string;
    qsizetype start = 0;
    for (const auto &[length, attributes] : runs) {
        if (length < 0 || length > string.size() - start)
            throw RangeError(QStringLiteral("AttributedString::withRuns"), Range(start, length), string.size());
        if (length == 0)
            continue;
        Attributes storage;
        data->runs.push_back(Run{start, clean(attributes, storage)});
        start += length;
    }
    if (start != string.size())
        throw RangeError(QStringLiteral("AttributedString::withRuns"), Range(0, start), string.size());
    data->coalesce(0, data->runs.size());
    return AttributedString(std::move(data));
}

QString AttributedString::string() const {
    return d->text;
}

qsizetype AttributedString::length() const {
    return d->text.size();
}

qsizetype AttributedString::runCount() const {
    return qsizetype(d->runs.size());
}

Attributes AttributedString::attributes(qsizetype location, Range *effectiveRange) const {
    RangeError::checkIndex("AttributedString::attributes(at:)", location, length());
    const size_t index = d->runIndex(location);
    if (effectiveRange)
        *effectiveRange = d->runRange(index);
    return d->runs[index].attributes;
}

Attributes AttributedString::attributes(qsizetype location, Range *longestEffectiveRange, Range inRange) const {
    RangeError::check("AttributedString::attributes(at:longestEffectiveRange:in:)", inRange, length());
    RangeError::checkIndex("AttributedString::attributes(at:longestEffectiveRange:in:)", location, length());
    if (!inRange.contains(location))
        throw RangeError(QStringLiteral("AttributedString::attributes(at:longestEffectiveRange:in:)"), location, inRange.end());
    // Runs are maximal, so the run is the longest effective range.
    Range run;
    Attributes result = attributes(location, &run);
    if (longestEffectiveRange)
        *longestEffectiveRange = run.intersection(inRange);
    return result;
}

QVariant AttributedString::attribute(const QString &key, qsizetype location, Range *effectiveRange) const {
    return attributes(location, effectiveRange).value(key);
}

QVariant AttributedString::attribute(const QString &key, qsizetype location, Range *longestEffectiveRange, Range inRange) const {
    RangeError::check("AttributedString::attribute(_:at:longestEffectiveRange:in:)", inRange, length());
    RangeError::checkIndex("AttributedString::attribute(_:at:longestEffectiveRange:in:)", location, length());
    if (!inRange.contains(location))
        throw RangeError(QStringLiteral("AttributedString::attribute(_:at:longestEffectiveRange:in:)"), location, inRange.end());
    const AttributedStringData &data = *d;
    const size_t index = data.runIndex(location);
    const QVariant *value = valueIn(data.runs[index].attributes, key);
    if (longestEffectiveRange) {
        size_t first = index;
        while (first > 0 && data.runs[first].start > inRange.location
               && sameValue(valueIn(data.runs[first - 1].attributes, key), value))
            --first;
        size_t last = index;
        while (last + 1 < data.runs.size() && data.runEnd(last) < inRange.end()
               && sameValue(valueIn(data.runs[last + 1].attributes, key), value))
            ++last;
        const Range span(data.runs[first].start, data.runEnd(last) - data.runs[first].start);
        *longestEffectiveRange = span.intersection(inRange);
    }
    return value ? *value : QVariant();
}

void AttributedString::enumerateAttributes(Range range, EnumerationOptions options, const AttributesBlock &block) const {
    RangeError::check("AttributedString::enumerateAttributes", range, length());
    // The block may change this very string, so nothing is held across calls
    // but positions; the storage is looked up afresh after each call.
    bool stop = false;
    if (options.testFlag(EnumerationOption::reverse)) {
        qsizetype position = range.end();
        while (position > range.location && !stop) {
            const AttributedStringData &data = *d;
            const size_t index = data.runIndex(position - 1);
            const Range run = Range(data.runs[index].start, position - data.runs[index].start).intersection(range);
            const Attributes attributes = data.runs[index].attributes;
            block(attributes, run, stop);
            // Changes inside the visited run leave everything before it in place.
            position = std::min(run.location, length());
        }
        return;
    }
    qsizetype position = range.location;
    qsizetype end = range.end();
    size_t hint = 0;
    while (position < end && !stop) {
        const AttributedStringData *data = d.constData();
        size_t index = hint;
        if (index >= data->runs.size() || data->runs[index].start > position || data->runEnd(index) <= position)
            index = data->runIndex(position);
        const Range run(position, std::min(data->runEnd(index), end) - position);
        const Attributes attributes = data->runs[index].attributes;
        const qsizetype lengthBefore = data->length();
        block(attributes, run, stop);
        const qsizetype delta = length() - lengthBefore;
        // Never back before the visited run, whatever the block did.
        position = std::max(run.end() + delta, std::min(run.location, length()));
        end = std::min(end + delta, length());
        hint = index + 1;
    }
}

void AttributedString::enumerateAttribute(const QString &key, Range range, EnumerationOptions options, const AttributeBlock &block) const {
    RangeError::check("AttributedString::enumerateAttribute", range, length());
    const bool joinEqualValues = !options.testFlag(EnumerationOption::longestEffectiveRangeNotRequired);
    bool stop = false;
    if (options.testFlag(EnumerationOption::reverse)) {
        qsizetype position = range.end();
        while (position > range.location && !stop) {
            const AttributedStringData &data = *d;
            size_t index = data.runIndex(position - 1);
            const QVariant *value = valueIn(data.runs[index].attributes, key);
            if (joinEqualValues) {
                while (index > 0 && data.runs[index].start > range.location
                       && sameValue(valueIn(data.runs[index - 1].attributes, key), value))
                    --index;
            }
            const qsizetype start = std::max(data.runs[index].start, range.location);
            const QVariant copy = value ? *value : QVariant();
            block(copy, Range(start, position - start), stop);
            position = std::min(start, length());
        }
        return;
    }
    qsizetype position = range.location;
    qsizetype end = range.end();
    size_t hint = 0;
    while (position < end && !stop) {
        const AttributedStringData *data = d.constData();
        size_t index = hint;
        if (index >= data->runs.size() || data->runs[index].start > position || data->runEnd(index) <= position)
            index = data->runIndex(position);
        const QVariant *value = valueIn(data->runs[index].attributes, key);
        if (joinEqualValues) {
            while (index + 1 < data->runs.size() && data->runEnd(index) < end
                   && sameValue(valueIn(data->runs[index + 1].attributes, key), value))
                ++index;
        }
        const Range run(position, std::min(data->runEnd(index), end) - position);
        const qsizetype lengthBefore = data->length();
        const QVariant copy = value ? *value : QVariant();   // the block may change the storage
        block(copy, run, stop);
        const qsizetype delta = length() - lengthBefore;
        position = std::max(run.end() + delta, std::min(run.location, length()));
        end = std::min(end + delta, length());
        hint = index + 1;
    }
}

AttributedString AttributedString::attributedSubstring(Range range) const {
    RangeError::check("AttributedString::attributedSubstring(from:)", range, length());
    if (range == wholeRange())
        return *this;
    QSharedDataPointer<AttributedStringData> data(new AttributedStringData);
    data->text = d->text.mid(range.location, range.length);
    data->runs = d->pieces(range);
    return AttributedString(std::move(data));
}

std::vector<AttributeRun> AttributedString::runs(Range range) const {
    RangeError::check("AttributedString::runs(in:)", range, length());
    std::vector<AttributeRun> result;
    if (range.length == 0)
        return result;
    const AttributedStringData &data = *d;
    for (size_t i = data.runIndex(range.location); i < data.runs.size() && data.runs[i].start < range.end(); ++i)
        result.push_back(AttributeRun{data.runRange(i).intersection(range), data.runs[i].attributes});
    return result;
}

QString AttributedString::description() const {
    QString text;
    const AttributedStringData &data = *d;
    for (size_t i = 0; i < data.runs.size(); ++i) {
        const Range run = data.runRange(i);
        text += data.text.mid(run.location, run.length);
        text += attributesDescription(data.runs[i].attributes);
    }
    return text;
}

AttributedString::CommonEnds AttributedString::commonEnds(const AttributedString &a, const AttributedString &b) {
    const AttributedStringData &x = *a.d;
    const AttributedStringData &y = *b.d;
    const qsizetype lengthX = x.length();
    const qsizetype lengthY = y.length();
    if (a.d == b.d)
        return {lengthX, 0};
    const qsizetype shorter = std::min(lengthX, lengthY);
    const QChar *charactersX = x.text.constData();
    const QChar *charactersY = y.text.constData();
    CommonEnds ends;
    while (ends.prefix < shorter && charactersX[ends.prefix] == charactersY[ends.prefix])
        ++ends.prefix;
    // The runs in step from the start: the first place their attributes differ.
    for (size_t i = 0, j = 0, position = 0; qsizetype(position) < ends.prefix;) {
        while (x.runEnd(i) <= qsizetype(position))
            ++i;
        while (y.runEnd(j) <= qsizetype(position))
            ++j;
        if (!sameAttributes(x.runs[i].attributes, y.runs[j].attributes)) {
            ends.prefix = qsizetype(position);
            break;
        }
        position = size_t(std::min({x.runEnd(i), y.runEnd(j), ends.prefix}));
    }
    const qsizetype longestSuffix = shorter - ends.prefix;
    while (ends.suffix < longestSuffix &&
           charactersX[lengthX - 1 - ends.suffix] == charactersY[lengthY - 1 - ends.suffix])
        ++ends.suffix;
    // And from the end.
    for (size_t i = x.runs.size(), j = y.runs.size(), counted = 0; qsizetype(counted) < ends.suffix;) {
        const qsizetype atX = lengthX - 1 - qsizetype(counted);
        const qsizetype atY = lengthY - 1 - qsizetype(counted);
        while (x.runs[i - 1].start > atX)
            --i;
        while (y.runs[j - 1].start > atY)
            --j;
        if (!sameAttributes(x.runs[i - 1].attributes, y.runs[j - 1].attributes)) {
            ends.suffix = qsizetype(counted);
            break;
        }
        counted = size_t(std::min({lengthX - x.runs[i - 1].start, lengthY - y.runs[j - 1].start, ends.suffix}));
    }
    return ends;
}

bool operator==(const AttributedString &a, const AttributedString &b) {
    if (a.d == b.d)
        return true;
    const AttributedStringData &x = *a.d;
    const AttributedStringData &y = *b.d;
    if (x.runs.size() != y.runs.size() || x.text != y.text)
        return false;
    for (size_t i = 0; i < x.runs.size(); ++i) {
        if (x.runs[i].start != y.runs[i].start || !sameAttributes(x.runs[i].attributes, y.runs[i].attributes))
            return false;
    }
    return true;
}

QVariantMap AttributedString::jsonValue() const {
    QVariantList runList;
    const AttributedStringData &data = *d;
    runList.reserve(qsizetype(data.runs.size()));
    for (size_t i = 0; i < data.runs.size(); ++i) {
        runList.append(QVariantMap{
            {QStringLiteral("length"), qint64(data.runRange(i).length)},
            {QStringLiteral("attributes"), platform::jsonValue(data.runs[i].attributes)},
        });
    }
    return QVariantMap{{QStringLiteral("string"), data.text}, {QStringLiteral("runs"), runList}};
}

std::optional<AttributedString> AttributedString::fromJsonValue(const QVariantMap &jsonValue) {
    const QVariant text = jsonValue.value(QStringLiteral("string"));
    const QVariant runList = jsonValue.value(QStringLiteral("runs"));
    if (text.typeId() != QMetaType::QString || runList.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QString string = text.toString();
    std::vector<std::pair<qsizetype, Attributes>> runs;
    qsizetype total = 0;
    for (const QVariant &entry : runList.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap run = entry.toMap();
        const QVariant lengthValue = run.value(QStringLiteral("length"));
        const std::optional<qint64> length = isNumber(lengthValue) ? integerValue(lengthValue) : std::nullopt;
        if (!length || *length <= 0 || *length > string.size() - total)
            return std::nullopt;
        const std::optional<QVariant> attributes = valueFromJsonValue(run.value(QStringLiteral("attributes")));
        if (!attributes || attributes->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        runs.emplace_back(qsizetype(*length), attributes->toMap());
        total += *length;
    }
    if (total != string.size())
        return std::nullopt;
    return withRuns(string, runs);
}

void MutableAttributedString::setAttributes(const Attributes &attributes, Range range) {
    RangeError::check("MutableAttributedString::setAttributes", range, length());
    if (range.length == 0)
        return;
    Attributes storage;
    const Attributes &cleaned = clean(attributes, storage);
    AttributedStringData &data = *d;
    // Only the runs that do not hold these attributes yet change.
    qsizetype changedStart = -1;
    qsizetype changedEnd = -1;
    for (size_t index = data.runIndex(range.location); index < data.runs.size() && data.runs[index].start < range.end();
         ++index) {
        if (sameAttributes(data.runs[index].attributes, cleaned))
            continue;
        if (changedStart < 0)
            changedStart = std::max(data.runs[index].start, range.location);
        changedEnd = std::min(data.runEnd(index), range.end());
    }
    const size_t first = data.splitAt(range.location);
    const size_t last = data.splitAt(range.end());
    data.runs[first].attributes = cleaned;
    data.runs.erase(data.runs.begin() + qsizetype(first) + 1, data.runs.begin() + qsizetype(last));
    data.coalesce(first == 0 ? 0 : first - 1, first + 1);
    if (changedStart >= 0)
        attributedStringAnnounce(this, AttributedStringEditAction::attributes,
                                 Range(changedStart, changedEnd - changedStart), 0);
}

void MutableAttributedString::addAttribute(const QString &key, const QVariant &value, Range range) {
    if (!value.isValid()) {
        removeAttribute(key, range);
        return;
    }
    RangeError::check("MutableAttributedString::addAttribute", range, length());
    const Range changed = d->changeAttributes(range, [&](Attributes &attributes) {
        // An equal value is left as it is, so the dictionary stays shared.
        const auto it = attributes.constFind(key);
        if (it != attributes.cend() && valuesEqual(it.value(), value))
            return false;
        attributes.insert(key, value);
        return true;
    });
    if (changed.length > 0)
        attributedStringAnnounce(this, AttributedStringEditAction::attributes, changed, 0, key);
}

void MutableAttributedString::addAttributes(const Attributes &attributes, Range range) {
    RangeError::check("MutableAttributedString::addAttributes", range, length());
    if (attributes.isEmpty())
        return;
    Attributes storage;
    const Attributes &cleaned = clean(attributes, storage);
    const Range changed = d->changeAttributes(range, [&](Attributes &target) {
        // Share the given dictionary when it replaces the whole target, and
        // leave the target alone when it already holds equal values.
        const bool coversTarget = std::all_of(target.keyBegin(), target.keyEnd(),
                                              [&](const QString &key) { return cleaned.contains(key); });
        if (coversTarget) {
            if (target.isSharedWith(cleaned))
                return false;
            const bool differs = !dictionariesEqual(target, cleaned);
            target = cleaned;
            return differs;
        }
        bool differs = false;
        for (auto it = cleaned.cbegin(); it != cleaned.cend(); ++it) {
            const auto existing = target.constFind(it.key());
            if (existing == target.cend() || !valuesEqual(existing.value(), it.value())) {
                target.insert(it.key(), it.value());
                differs = true;
            }
        }
        return differs;
    });
    if (changed.length > 0)
        attributedStringAnnounce(this, AttributedStringEditAction::attributes, changed, 0);
}

void MutableAttributedString::removeAttribute(const QString &key, Range range) {
    RangeError::check("MutableAttributedString::removeAttribute", range, length());
    const Range changed = d->changeAttributes(range, [&](Attributes &attributes) {
        if (!attributes.contains(key))
            return false;
        attributes.remove(key);
        return true;
    });
    if (changed.length > 0)
        attributedStringAnnounce(this, AttributedStringEditAction::attributes, changed, 0, key);
}

void MutableAttributedString::replaceCharacters(Range range, const QString &string) {
    RangeError::check("MutableAttributedString::replaceCharacters", range, length());
    if (!d->replaceInsideRun(range, string)) {
        std::vector<Run> pieces;
        if (!string.isEmpty()) {
            const AttributedStringData &data = *d;
            Attributes inherited;
            if (range.length > 0)
                inherited = data.runs[data.runIndex(range.location)].attributes;
            else if (range.location > 0)
                inherited = data.runs[data.runIndex(range.location - 1)].attributes;
            else if (!data.runs.empty())
                inherited = data.runs.front().attributes;
            pieces.push_back(Run{0, inherited});
        }
        d->replace(range, string, pieces);
    }
    if (range.length > 0 || !string.isEmpty())
        attributedStringAnnounce(this, AttributedStringEditAction::characters, Range(range.location, string.size()),
                                 string.size() - range.length);
}

void MutableAttributedString::replaceCharacters(Range range, const AttributedString &string) {
    RangeError::check("MutableAttributedString::replaceCharacters", range, length());
    const AttributedString insertion = string;   // keeps it alive when it is this string
    const AttributedStringData &source = *insertion.d;
    const std::vector<Run> pieces = source.pieces(Range(0, source.length()));
    d->replace(range, source.text, pieces);
    if (range.length > 0 || source.length() > 0)
        attributedStringAnnounce(this, AttributedStringEditAction::characters | AttributedStringEditAction::attributes,
                                 Range(range.location, source.length()), source.length() - range.length);
}

void MutableAttributedString::insert(const AttributedString &string, qsizetype location) {
    replaceCharacters(Range(location, 0), string);
}

void MutableAttributedString::append(const AttributedString &string) {
    replaceCharacters(Range(length(), 0), string);
}

void MutableAttributedString::deleteCharacters(Range range) {
    RangeError::check("MutableAttributedString::deleteCharacters", range, length());
    if (range.length == 0)
        return;
    if (!d->replaceInsideRun(range, QString()))
        d->replace(range, QString(), {});
    attributedStringAnnounce(this, AttributedStringEditAction::characters, Range(range.location, 0), -range.length);
}

void MutableAttributedString::setAttributedString(const AttributedString &string) {
    // Told as a replacement by the assignment.
    AttributedString::operator=(string);
}

std::optional<AttributedString> attributedStringValue(const QVariant &value) {
    if (value.typeId() == qMetaTypeId<AttributedString>())
        return value.value<AttributedString>();
    if (value.typeId() == qMetaTypeId<MutableAttributedString>())
        return AttributedString(value.value<MutableAttributedString>());
    return std::nullopt;
}

} // namespace platform
