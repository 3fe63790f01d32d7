/*
 * Queries and edits the attributes of attributed text through the platform string's own lookup,
 * enumeration and mutation calls. The functions keep no state between calls: each works on the
 * string it is given, and the edits change that string in place. Where a range is optional, its
 * absence is turned into the whole text before the platform is called. An invalid QVariant from a
 * lookup by key stands for an absent attribute. Text is inserted only after the runs to enclose
 * have been collected, because insertions shift the locations behind them.
 */
#include "OrvexFoundation/Text/AttributedStringUtilities.h"

#include <vector>
#include "Platform/Core/RangeError.h"
#include "Platform/Values/Value.h"

namespace orvex {

using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;
using platform::Range;

void addAttribute(MutableAttributedString &string, const QString &key, const QVariant &value) {
    string.addAttribute(key, value, string.wholeRange());
}

void removeAttribute(MutableAttributedString &string, const QString &key) {
    string.removeAttribute(key, string.wholeRange());
}

void removeAttributes(MutableAttributedString &string, const QList<QString> &keys, Range range) {
    // Checked before the loop, so a range outside the text throws before a single key is removed,
    // and even when the list of keys is empty.
    platform::RangeError::check("removeAttributes(_:range:)", range, string.length());
    for (const QString &key : keys)
        string.removeAttribute(key, range);
}

void add(MutableAttributedString &string, const StringAttribute &attribute, std::optional<Range> to) {
    string.addAttribute(attribute.key(), attribute.value(), to.value_or(string.wholeRange()));
}

void remove(MutableAttributedString &string, const StringAttribute &attribute, std::optional<Range> from) {
    string.removeAttribute(attribute.key(), from.value_or(string.wholeRange()));
}

void enumerate(const AttributedString &string, const QString &whereAttachedAttribute, std::optional<Range> range,
               AttributedString::EnumerationOptions options, const AttributeRunBlock &usingBlock) {
    string.enumerateAttribute(whereAttachedAttribute, range.value_or(string.wholeRange()), options,
                              [&](const QVariant &value, Range run, bool &stop) {
                                  // The platform's walk also reports stretches without the key,
                                  // with an invalid value; these are dropped here. `stop` is
                                  // handed on by reference, so setting it in the block ends the
                                  // platform's walk.
                                  if (value.isValid())
                                      usingBlock(value, run, stop);
                              });
}

void enumerateAttribute(const AttributedString &string, const QString &key,
                        AttributedString::EnumerationOptions options, const AttributeRunBlock &usingBlock) {
    string.enumerateAttribute(key, string.wholeRange(), options, usingBlock);
}

// One pass in two phases: until there is a match, runs that don't qualify are skipped; after that,
// a run either lengthens the match or ends the walk. If the value is equal over {0,3} and {3,2}
// and only another key differs, the second run makes the length 5 - 0 = 5. If {3,2} carried an
// ignored key, the result would stay {0,3}.
std::optional<AttributeMatch> firstMatch(const AttributedString &string, const QString &attribute,
                                         std::optional<Range> in, const QList<QString> &ignoringRangesWithAttributeKeys) {
    std::optional<AttributeMatch> match;
    string.enumerateAttributes(in.value_or(string.wholeRange()), {}, [&](const Attributes &attributes, Range run, bool &stop) {
        const auto found = attributes.constFind(attribute);
        // Guards the uses of `found` below, which is the end iterator when the key is missing and
        // must not be dereferenced then.
        bool qualifies = found != attributes.cend();
        for (const QString &ignored : ignoringRangesWithAttributeKeys) {
            if (!qualifies)
                break;
            qualifies = !attributes.contains(ignored);
        }
        if (!match) {
            if (qualifies)
                match = AttributeMatch{run, *found};
            // Leaves the block but not the walk: the next run is needed either to find a first
            // match or to extend the new one.
            return;
        }
        // Runs split wherever any attribute changes; the match goes on while
        // its own value does.
        if (qualifies && platform::valuesEqual(*found, match->value))
            match->range.length = run.end() - match->range.location;
        else
            stop = true;
    });
    return match;
}

QSet<QString> attributedStringKeys(const AttributedString &string, Range occuringAnywhereIn) {
    QSet<QString> keys;
    // Longest runs aren't needed: a key met again in a later run changes nothing in the set, so
    // merging equal stretches would be wasted work.
    string.enumerateAttributes(occuringAnywhereIn, AttributedString::EnumerationOption::longestEffectiveRangeNotRequired,
                               [&](const Attributes &attributes, Range, bool &) {
                                   for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
                                       keys.insert(it.key());
                               });
    return keys;
}

QList<QVariantMap> attributedRuns(const AttributedString &string) {
    const QString text = string.string();
    QList<QVariantMap> runs;
    for (const platform::AttributeRun &run : string.runs()) {
        // QString counts in UTF-16 units, as the ranges do, so a run's location and length can
        // index the text directly.
        runs.append(QVariantMap{
            {QStringLiteral("string"), text.mid(run.range.location, run.range.length)},
            {QStringLiteral("attributes"), run.attributes},
        });
    }
    return runs;
}

std::optional<Range> rangeOfAttribute(const AttributedString &string, const QString &key, Range directlyPreceedingRange) {
    platform::RangeError::check("rangeOfAttribute(_:directlyPreceedingRange:)", directlyPreceedingRange, string.length());
    const qsizetype location = directlyPreceedingRange.location;
    if (location == 0)
        return std::nullopt;
    // Looked up at the character first: the longest run of an absent
    // attribute can span the whole text, and finding it walks every run.
    if (!string.attribute(key, location - 1).isValid())
        return std::nullopt;
    Range run;
    // The stretch is measured against the whole text, so it may run on past `location`, and then
    // it doesn't count. For a range starting at 5, a stretch {2,3} ends at 5 and is returned,
    // while {2,6} ends at 8 and gives none.
    if (!string.attribute(key, location - 1, &run, string.wholeRange()).isValid() || run.end() != location)
        return std::nullopt;
    return run;
}

QVariant attribute(const AttributedString &string, const QString &key, Range directlyPreceedingRange) {
    platform::RangeError::check("attribute(_:directlyPreceedingRange:)", directlyPreceedingRange, string.length());
    if (directlyPreceedingRange.location == 0)
        return {};
    return string.attribute(key, directlyPreceedingRange.location - 1);
}

bool attributeIsAbsent(const AttributedString &string, const QString &key, qsizetype at) {
    // Answered before the lookup, so a location without a character never reaches the platform
    // call.
    if (at < 0 || at >= string.length())
        return true;
    return !string.attribute(key, at).isValid();
}

qsizetype firstLocation(const AttributedString &string, qsizetype nearLocation, SearchDirection searching,
                        const std::function<bool(qsizetype location)> &meetingCriterion) {
    const qsizetype length = string.length();
    if (searching == SearchDirection::forward) {
        if (nearLocation >= length)
            return nearLocation;
        // A negative start is clamped to the first character. Starts at or past the end have
        // already returned unchanged, which for an empty text and start 0 is also its length.
        for (qsizetype location = std::max<qsizetype>(nearLocation, 0); location < length; ++location) {
            if (meetingCriterion(location))
                return location;
        }
        return length;
    }
    if (nearLocation < 0)
        return nearLocation;
    // In an empty text `length - 1` is -1, so the loop doesn't run and the result is -1.
    for (qsizetype location = std::min(nearLocation, length - 1); location >= 0; --location) {
        if (meetingCriterion(location))
            return location;
    }
    return -1;
}

QList<StringAttribute> stringAttributes(const AttributedString &string, const QList<QString> &allowedAttributeNames,
                                        qsizetype atLocation) {
    QList<StringAttribute> found;
    if (atLocation < 0 || atLocation >= string.length())
        return found;
    const Attributes attributes = string.attributes(atLocation);
    // Driven by the allowed names rather than the dictionary, which gives the result their order;
    // a name listed twice yields its attribute twice.
    for (const QString &name : allowedAttributeNames) {
        const auto entry = attributes.constFind(name);
        if (entry != attributes.cend())
            found.append(StringAttribute(name, *entry));
    }
    return found;
}

void encloseRanges(MutableAttributedString &string, const QString &ofAttribute, const QString &withBookend,
                   const std::optional<QString> &differingRightBookend) {
    // Only an absent right bookend falls back to the left one; an empty one that is given means
    // nothing is inserted after the run.
    const QString &right = differingRightBookend ? *differingRightBookend : withBookend;
    std::vector<Range> runs;
    enumerate(string, ofAttribute, std::nullopt, {}, [&](const QVariant &, Range run, bool &) { runs.push_back(run); });
    const auto bookend = [&](const QString &text, qsizetype neighbour) {
        Attributes attributes = string.attributes(neighbour);
        attributes.remove(ofAttribute);
        return AttributedString(text, attributes);
    };
    // From the end, so the ranges still to do stay where they were found.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // The right bookend goes in first, since inserting at the start would move the run's end.
        // For adjacent runs {0,2} and {2,2}, the second gets its bookends at 4 and then 2, the
        // first at 2 and then 0, so the first run's right bookend lands before the second's left
        // one.
        if (!right.isEmpty())
            string.insert(bookend(right, run->end() - 1), run->end());
        if (!withBookend.isEmpty())
            string.insert(bookend(withBookend, run->location), run->location);
    }
}

QString pasteboardString(const platform::AttributedString &string) {
    QString plain = string.string();
    // U+FFFC is the object replacement character that holds an attachment's place in the text.
    plain.remove(QChar(0xFFFC));
    return plain;
}

} // namespace orvex
