/*
 * Reads and edits attributed note text through the metadata stored in its runs. A run is content
 * unless its attributes include a decorative name, and content length, characters and attributed
 * copies all rest on that one test. Lookups turn a metadata key into an attribute name and parse
 * the stored value. The functions that remove or replace metadata collect the ranges first and
 * change the text afterwards. Nothing is kept between calls apart from cached attribute names.
 */
#include "Models/InlineMetadataText.h"

#include <QSet>
#include <utility>
#include <vector>
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Text/StringUtilities.h"

namespace ondrix {

using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;
using platform::Range;

namespace {

QSet<QString> attributeNamesOf(const QList<InlineMetadata::AttributeKey> &keys) {
    const QList<QString> names = orvex::attributedStringKeys(keys);
    return QSet<QString>(names.cbegin(), names.cend());
}

const QSet<QString> &decorativeAttributeNames() {
    static const QSet<QString> names = attributeNamesOf(InlineMetadata::decorativeKeys());
    return names;
}

const QSet<QString> &temporaryAttributeNames() {
    static const QSet<QString> names = attributeNamesOf(InlineMetadata::temporaryKeys());
    return names;
}

// Matches by prefix and with case, so a metadata attribute whose name began with "NS", "UI" or "_"
// would be stripped by attributeNormalized as well.
bool isPlatformAttributeName(const QString &name) {
    return name.startsWith(QLatin1String("NS")) || name.startsWith(QLatin1String("UI")) ||
           name.startsWith(QLatin1Char('_'));
}

// One decorative name rules a run out, whatever its value; a run without attributes is content.
bool isContentRun(const Attributes &attributes) {
    const QSet<QString> &decorative = decorativeAttributeNames();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (decorative.contains(it.key()))
            return false;
    }
    return true;
}

// An attribute that does not parse as metadata counts as typable, so the functions that strip
// untypable attributes leave foreign ones alone.
bool isUntypable(const QString &name, const QVariant &value) {
    const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue({name, value});
    return metadata && !metadata->isTypable();
}

} // namespace

// With a marker run of 2 characters followed by content runs of 5 and 3, the result is 8 although
// the text is 10 long, so it cannot serve as an end position in the full text.
qsizetype contentLength(const AttributedString &text) {
    qsizetype length = 0;
    for (const platform::AttributeRun &run : text.runs()) {
        if (isContentRun(run.attributes))
            length += run.range.length;
    }
    return length;
}

void enumerateContent(const AttributedString &text, const std::function<void(Range range)> &body) {
    for (const platform::AttributeRun &run : text.runs()) {
        if (isContentRun(run.attributes))
            body(run.range);
    }
}

QString content(const AttributedString &text) {
    const QString string = text.string();
    QString result;
    enumerateContent(text, [&](Range range) { result.append(QStringView(string).mid(range.location, range.length)); });
    return result;
}

// Runs are handed on as lengths, not locations, because dropping a decorative run shifts what
// follows: after a marker of 2 characters, content of 5 characters at location 2 ends up at
// location 0. The characters and the lengths must grow together, or attributes would land on the
// wrong characters.
AttributedString attributedContent(const AttributedString &text) {
    const QString string = text.string();
    QString characters;
    std::vector<std::pair<qsizetype, Attributes>> runs;
    for (const platform::AttributeRun &run : text.runs()) {
        if (!isContentRun(run.attributes))
            continue;
        characters.append(QStringView(string).mid(run.range.location, run.range.length));
        runs.emplace_back(run.range.length, run.attributes);
    }
    return AttributedString::withRuns(characters, runs);
}

MutableAttributedString attributeNormalized(const AttributedString &text, bool removingTemporaryAttributes) {
    const QSet<QString> &temporary = temporaryAttributeNames();
    std::vector<std::pair<qsizetype, Attributes>> runs;
    bool changed = false;
    for (const platform::AttributeRun &run : text.runs()) {
        Attributes kept = run.attributes;
        for (auto it = kept.begin(); it != kept.end();) {
            if ((removingTemporaryAttributes && temporary.contains(it.key())) || isPlatformAttributeName(it.key())) {
                it = kept.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        // A run left with no attributes is still recorded, since its length keeps the later runs
        // in place over the unchanged string.
        runs.emplace_back(run.range.length, std::move(kept));
    }
    if (!changed)
        return MutableAttributedString(text);
    return MutableAttributedString(AttributedString::withRuns(text.string(), runs));
}

// Content is taken out before normalising. The insertion-point placeholder is both decorative and
// temporary, so normalising first would remove the attribute that marks it, and its characters
// would then be compared as content.
bool isContentEquivalent(const AttributedString &text, const AttributedString &to) {
    return AttributedString(attributeNormalized(attributedContent(text), true)) ==
           AttributedString(attributeNormalized(attributedContent(to), true));
}

void enumerateInlineMetadata(const AttributedString &text, InlineMetadata::AttributeKey key,
                             const std::optional<Range> &in,
                             const std::function<void(Range range, const InlineMetadata &metadata)> &body) {
    const QString name = orvex::attributedStringKey(key);
    text.enumerateAttribute(name, in.value_or(text.wholeRange()), {},
                            [&](const QVariant &value, Range range, bool &) {
                                if (!value.isValid())
                                    return;
                                if (const std::optional<InlineMetadata> metadata =
                                        InlineMetadata::withStringAttributeValue({name, value}))
                                    body(range, *metadata);
                            });
}

std::optional<InlineMetadata> inlineMetadata(const AttributedString &text, InlineMetadata::AttributeKey key,
                                             qsizetype atLocation) {
    // The text's length is refused too, so a caret after the last character has no metadata, and
    // an empty text has none at any location.
    if (atLocation < 0 || atLocation >= text.length())
        return std::nullopt;
    const QString name = orvex::attributedStringKey(key);
    const QVariant value = text.attribute(name, atLocation);
    if (!value.isValid())
        return std::nullopt;
    return InlineMetadata::withStringAttributeValue({name, value});
}

std::optional<QString> paragraphIdentifier(const AttributedString &text, qsizetype at) {
    // Here the length itself is allowed, so a caret at the very end still finds its paragraph: in
    // a text of length 12, a location of 20 becomes 12 and -3 becomes 0.
    const qsizetype location = qBound(qsizetype(0), at, text.length());
    const Range paragraph = platform::paragraphRange(text.string(), Range(location, 0));
    const QString name = orvex::attributedStringKey(InlineMetadata::AttributeKey::paragraphIdentifier);
    std::optional<QString> identifier;
    text.enumerateAttribute(name, paragraph, {}, [&](const QVariant &value, Range, bool &stop) {
        if (!value.isValid())
            return;
        // The first valid value in the paragraph decides. If it is not a string the search ends
        // all the same, and the answer is none even when a later run holds a string.
        if (value.typeId() == QMetaType::QString)
            identifier = value.toString();
        stop = true;
    });
    return identifier;
}

std::optional<InlineMetadata::SelectionStatus> selectionStatus(const AttributedString &text, qsizetype at) {
    const std::optional<InlineMetadata> metadata = inlineMetadata(text, InlineMetadata::AttributeKey::selection, at);
    return metadata ? metadata->selectionPayload() : std::nullopt;
}

bool insertionPointPlaceholderIsAbsent(const AttributedString &text, qsizetype at) {
    static const QString name = orvex::attributedStringKey(InlineMetadata::AttributeKey::insertionPointPlaceholder);
    return orvex::attributeIsAbsent(text, name, at);
}

qsizetype neighboringLocationSkippingInsertionPoint(const AttributedString &text, qsizetype forLocation,
                                                    orvex::SearchDirection moving) {
    return orvex::firstLocation(text, forLocation, moving,
                                [&](qsizetype location) { return insertionPointPlaceholderIsAbsent(text, location); });
}

void addInlineMetadata(MutableAttributedString &text, const InlineMetadata &metadata, Range range) {
    const orvex::StringAttribute attribute = metadata.stringAttributeValue();
    text.addAttribute(attribute.key(), attribute.value(), range);
}

void removeUntypableAttributes(MutableAttributedString &text, Range in) {
    // Removals are gathered first and carried out afterwards, so the text does not change while
    // its runs are being walked.
    std::vector<std::pair<QString, Range>> removals;
    for (const platform::AttributeRun &run : text.runs(in)) {
        for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
            if (isUntypable(it.key(), it.value()))
                removals.emplace_back(it.key(), run.range);
        }
    }
    for (const auto &[name, range] : removals)
        text.removeAttribute(name, range);
}

void replaceInlineMetadata(MutableAttributedString &text, const InlineMetadata &metadata, const InlineMetadata &with,
                           bool matchIdentityInsteadOfEquality) {
    const QString name = orvex::attributedStringKey(metadata.attributeKey());
    // All matches are found before the first change, so a replacement that itself matches is not
    // met again.
    std::vector<Range> matches;
    enumerateInlineMetadata(text, metadata.attributeKey(), std::nullopt, [&](Range range, const InlineMetadata &found) {
        const bool matching = matchIdentityInsteadOfEquality ? found.hasSameIdentity(metadata) : found == metadata;
        if (matching)
            matches.push_back(range);
    });
    for (const Range range : matches) {
        // The old name is removed explicitly because the replacement may have another key; adding
        // alone would then leave the old attribute beside the new one.
        text.removeAttribute(name, range);
        addInlineMetadata(text, with, range);
    }
}

QList<orvex::StringAttribute> stringAttributes(const Attributes &attributes) {
    QList<orvex::StringAttribute> list;
    list.reserve(attributes.size());
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        list.append(orvex::StringAttribute(it.key(), it.value()));
    return list;
}

// Applies the same test as removeUntypableAttributes to a bare dictionary, so typing attributes
// and text follow one rule. erase() yields the next entry, hence the advance only in the other
// branch.
Attributes untypableAttributesRemoved(const Attributes &attributes) {
    Attributes kept = attributes;
    for (auto it = kept.begin(); it != kept.end();) {
        if (isUntypable(it.key(), it.value()))
            it = kept.erase(it);
        else
            ++it;
    }
    return kept;
}

} // namespace ondrix
