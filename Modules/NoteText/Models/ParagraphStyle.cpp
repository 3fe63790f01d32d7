/*
 * Represents a paragraph's style as one of five cases in a single value type, where m_case decides
 * which of the other members count. The factories build a case, and the optional getters answer
 * only for the case they belong to. stringAttributeValue turns a style into one named attribute
 * and withStringAttributeValue reads it back, replacing unusable details with defaults; the
 * property dictionary and extractParagraphStyle both rest on that pair. Levels are limited to
 * maximumIndentationLevel when decoded and when changed through basedOn, while the factories store
 * the level they are given.
 */
#include "Models/ParagraphStyle.h"

#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"
#include <QSet>
#include <algorithm>
#include <limits>

namespace ondrix {

namespace {

// Encoding and decoding share these constants, so the two sides cannot drift apart; stored styles
// depend on their spelling.
const QString styleKey = QStringLiteral("style");
const QString indentationLevelKey = QStringLiteral("indentationLevel");
const QString isCheckedKey = QStringLiteral("isChecked");
const QString contentTypeKey = QStringLiteral("contentType");

QVariant unsignedValue(quint64 value) {
    return QVariant::fromValue(value);
}

// A level that is missing or no unsigned integer is level 0; stored data
// deeper than any editor indents is read at the deepest level kept.
quint64 levelIn(const QVariantMap &dictionary) {
    return std::min(orvex::unsignedIntegerPropertyValue(dictionary.value(indentationLevelKey)).value_or(0),
                    ParagraphStyle::maximumIndentationLevel);
}

// For levels that come from a caller or from a style built by a factory, which may lie above the
// maximum.
quint64 clampedLevel(quint64 level) {
    return std::min(level, ParagraphStyle::maximumIndentationLevel);
}

// Accepts both Qt dictionary types and copies a hash into a map, so the decoder handles one type.
// An empty dictionary still counts as one; nullopt means that the value is no dictionary.
std::optional<QVariantMap> styleDictionaryIn(const QVariant &value) {
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return std::nullopt;
}

} // namespace

qint64 rawValue(HeadingLevel level) {
    return qint64(level);
}

// The range is tested before the cast because a cast accepts any number: 6 gives a level, 0 and 7
// give nullopt.
std::optional<HeadingLevel> fromRawValue(std::type_identity<HeadingLevel>, qint64 rawValue) {
    if (rawValue < 1 || rawValue > 6)
        return std::nullopt;
    return HeadingLevel(rawValue);
}

qint64 rawValue(ListStyle style) {
    return qint64(style);
}

// A number that belongs to neither style gives nullopt, unlike withStringAttributeValue, which
// falls back to bulleted.
std::optional<ListStyle> fromRawValue(std::type_identity<ListStyle>, qint64 rawValue) {
    return orvex::caseWithRawValue(rawValue, {ListStyle::bulleted, ListStyle::numbered});
}

qint64 rawValue(PreformattedContentType contentType) {
    return qint64(contentType);
}

std::optional<PreformattedContentType> fromRawValue(std::type_identity<PreformattedContentType>, qint64 rawValue) {
    return orvex::caseWithRawValue(rawValue, {PreformattedContentType::text});
}

// These names are the attribute keys under which a style is stored, so they have to stay in step
// with existing data.
QString rawValue(ParagraphStyle::AttributeKey key) {
    switch (key) {
    case ParagraphStyle::AttributeKey::heading: return QStringLiteral("heading");
    case ParagraphStyle::AttributeKey::list: return QStringLiteral("list");
    case ParagraphStyle::AttributeKey::checklist: return QStringLiteral("checklist");
    case ParagraphStyle::AttributeKey::body: return QStringLiteral("body");
    case ParagraphStyle::AttributeKey::preformatted: return QStringLiteral("preformatted");
    }
    return {};
}

std::optional<ParagraphStyle::AttributeKey> fromRawValue(std::type_identity<ParagraphStyle::AttributeKey>,
                                                         const QString &rawValue) {
    using Key = ParagraphStyle::AttributeKey;
    return orvex::caseWithRawValue(rawValue, {Key::heading, Key::list, Key::checklist, Key::body, Key::preformatted});
}

// Built once on the first call and handed out by reference from then on. The list is written by
// hand, so a new key has to be added here too.
const QList<ParagraphStyle::AttributeKey> &ParagraphStyle::allAttributeKeys() {
    static const QList<AttributeKey> keys{AttributeKey::heading, AttributeKey::list, AttributeKey::checklist,
                                          AttributeKey::body, AttributeKey::preformatted};
    return keys;
}

const QList<ParagraphStyle::AttributeKey> &ParagraphStyle::listAttributeKeys() {
    static const QList<AttributeKey> keys{AttributeKey::list, AttributeKey::checklist};
    return keys;
}

// Has to agree with listAttributeKeys, which names the same two cases by key.
bool ParagraphStyle::isList() const {
    return m_case == Case::list || m_case == Case::checklist;
}

bool ParagraphStyle::canBeInheritedByNewParagraph() const {
    return m_case != Case::heading;
}

// A heading is followed by plain body text at level 0. A checklist continues at its level with an
// open item: level 2, checked, gives level 2, unchecked. Other styles carry over whole.
ParagraphStyle ParagraphStyle::inheritedStyle() const {
    if (m_case == Case::heading)
        return body(0);
    if (m_case == Case::checklist)
        return checklist(m_indentationLevel, false);
    return *this;
}

// Compares the case and its own detail. Preformatted styles count as equal without a look at the
// content type, since text is the only one.
bool ParagraphStyle::isEqualIgnoringIndentation(const ParagraphStyle &other) const {
    if (m_case != other.m_case)
        return false;
    switch (m_case) {
    case Case::heading: return m_headingLevel == other.m_headingLevel;
    case Case::list: return m_listStyle == other.m_listStyle;
    case Case::checklist: return m_isChecked == other.m_isChecked;
    case Case::body:
    case Case::preformatted: return true;
    }
    return false;
}

// Looser still: a checked and an unchecked item are equivalent, so ticking an item does not make
// its style a different one here. The indentation is ignored throughout.
bool ParagraphStyle::isEquivalent(const ParagraphStyle &other) const {
    if (m_case == Case::checklist && other.m_case == Case::checklist)
        return true;
    return isEqualIgnoringIndentation(other);
}

// Moves the level by a signed amount and stops at 0 and at the maximum. A heading has no level, so
// the answer is nullopt and not an unchanged style.
std::optional<ParagraphStyle> ParagraphStyle::paragraphStyleAfterChangingIndentationLevel(qint64 by) const {
    if (m_case == Case::heading)
        return std::nullopt;
    // Saturating: levels never wrap, whatever a stored level or the change.
    const quint64 current = clampedLevel(m_indentationLevel);
    quint64 level = 0;
    if (by < 0) {
        // Negating the smallest qint64 would overflow, so its magnitude, 2 to the power of 63, is
        // written out directly.
        const quint64 decrease = by == std::numeric_limits<qint64>::min() ? quint64(1) << 63 : quint64(-by);
        // Compared before subtracting, as an unsigned difference would wrap below zero: level 2
        // changed by -3 gives 0, changed by -1 gives 1.
        level = decrease >= current ? 0 : current - decrease;
    } else {
        // Compares the change with the room left and adds only if it fits. One below the maximum,
        // a change of 5 meets a room of 1 and gives the maximum. The subtraction cannot wrap
        // because current was clamped above.
        level = quint64(by) >= maximumIndentationLevel - current ? maximumIndentationLevel : current + quint64(by);
    }
    return basedOn(*this, level);
}

// Copies the style with another level and keeps the rest, such as the checked state. A heading
// comes back as it is, because it has no level to set.
ParagraphStyle ParagraphStyle::basedOn(const ParagraphStyle &style, quint64 withIndentationLevel) {
    if (style.m_case == Case::heading)
        return style;
    ParagraphStyle result = style;
    result.m_indentationLevel = clampedLevel(withIndentationLevel);
    return result;
}

// Returns the first attribute that decodes to a style. A QVariantMap is walked in key order, so if
// both "body" and "list" are present, "body" wins. nullopt means that no key names a style.
std::optional<ParagraphStyle> ParagraphStyle::extractParagraphStyle(const QVariantMap &attributes) {
    // Neither name is a style key, so skipping them only saves the attempt to decode them.
    static const QSet<QString> decorative{QStringLiteral("listMarker"), QStringLiteral("insertionPointPlaceholder")};
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (decorative.contains(it.key()))
            continue;
        if (std::optional<ParagraphStyle> style = withStringAttributeValue(orvex::StringAttribute(it.key(), it.value())))
            return style;
    }
    return std::nullopt;
}

// Sets no case, and so relies on a default-constructed style being a body.
ParagraphStyle ParagraphStyle::body(quint64 indentationLevel) {
    ParagraphStyle style;
    style.m_indentationLevel = indentationLevel;
    return style;
}

ParagraphStyle ParagraphStyle::heading(HeadingLevel level) {
    ParagraphStyle style;
    style.m_case = Case::heading;
    style.m_headingLevel = level;
    return style;
}

ParagraphStyle ParagraphStyle::list(ListStyle listStyle, quint64 indentationLevel) {
    ParagraphStyle style;
    style.m_case = Case::list;
    style.m_listStyle = listStyle;
    style.m_indentationLevel = indentationLevel;
    return style;
}

ParagraphStyle ParagraphStyle::checklist(quint64 indentationLevel, bool isChecked) {
    ParagraphStyle style;
    style.m_case = Case::checklist;
    style.m_indentationLevel = indentationLevel;
    style.m_isChecked = isChecked;
    return style;
}

ParagraphStyle ParagraphStyle::preformatted(PreformattedContentType contentType, quint64 indentationLevel) {
    ParagraphStyle style;
    style.m_case = Case::preformatted;
    style.m_contentType = contentType;
    style.m_indentationLevel = indentationLevel;
    return style;
}

// Keeps the private case apart from the public key; a new case needs an entry here before it can
// be stored.
ParagraphStyle::AttributeKey ParagraphStyle::attributeKey() const {
    switch (m_case) {
    case Case::body: return AttributeKey::body;
    case Case::heading: return AttributeKey::heading;
    case Case::list: return AttributeKey::list;
    case Case::checklist: return AttributeKey::checklist;
    case Case::preformatted: return AttributeKey::preformatted;
    }
    return AttributeKey::body;
}

// nullopt tells a heading, which has no level, from a style at level 0.
std::optional<quint64> ParagraphStyle::indentationLevel() const {
    if (m_case == Case::heading)
        return std::nullopt;
    return m_indentationLevel;
}

std::optional<quint64> ParagraphStyle::bodyIndentationLevel() const {
    if (m_case != Case::body)
        return std::nullopt;
    return m_indentationLevel;
}

std::optional<HeadingLevel> ParagraphStyle::headingLevel() const {
    if (m_case != Case::heading)
        return std::nullopt;
    return m_headingLevel;
}

std::optional<ParagraphStyle::ListProperties> ParagraphStyle::listProperties() const {
    if (m_case != Case::list)
        return std::nullopt;
    return ListProperties{m_listStyle, m_indentationLevel};
}

std::optional<ParagraphStyle::ChecklistProperties> ParagraphStyle::checklistProperties() const {
    if (m_case != Case::checklist)
        return std::nullopt;
    return ChecklistProperties{m_indentationLevel, m_isChecked};
}

std::optional<PreformattedContentType> ParagraphStyle::preformattedContentType() const {
    if (m_case != Case::preformatted)
        return std::nullopt;
    return m_contentType;
}

// A heading is stored as a bare number, the other cases as a dictionary. A checked item at level 2
// becomes "checklist" with indentationLevel 2 and isChecked true. Only the members of the current
// case are written.
orvex::StringAttribute ParagraphStyle::stringAttributeValue() const {
    const QString key = rawValue(attributeKey());
    switch (m_case) {
    case Case::heading:
        return {key, QVariant::fromValue(rawValue(m_headingLevel))};
    case Case::list:
        return {key, QVariantMap{{styleKey, QVariant::fromValue(rawValue(m_listStyle))},
                                 {indentationLevelKey, unsignedValue(m_indentationLevel)}}};
    case Case::checklist:
        return {key, QVariantMap{{indentationLevelKey, unsignedValue(m_indentationLevel)}, {isCheckedKey, m_isChecked}}};
    case Case::body:
        return {key, QVariantMap{{indentationLevelKey, unsignedValue(m_indentationLevel)}}};
    case Case::preformatted:
        return {key, QVariantMap{{indentationLevelKey, unsignedValue(m_indentationLevel)},
                                 {contentTypeKey, QVariant::fromValue(rawValue(m_contentType))}}};
    }
    return {};
}

// Only an unknown key gives nullopt. A known key always yields a style of its case, however
// damaged the value, so a caller can take nullopt to mean that the attribute is not a style.
std::optional<ParagraphStyle> ParagraphStyle::withStringAttributeValue(const orvex::StringAttribute &attribute) {
    const std::optional<AttributeKey> key = orvex::fromRawValue<AttributeKey>(attribute.key());
    if (!key)
        return std::nullopt;
    const QVariant value = attribute.value();
    // Stays empty for the bare number of a heading, which is read from value itself.
    const std::optional<QVariantMap> fields = styleDictionaryIn(value);
    switch (*key) {
    case AttributeKey::heading: {
        // A value that is no heading level (0, 7, or no integer at all) is the
        // first level, so a known attribute never decodes to nothing.
        const std::optional<qint64> number = orvex::signedIntegerPropertyValue(value);
        const std::optional<HeadingLevel> level = number ? orvex::fromRawValue<HeadingLevel>(*number) : std::nullopt;
        return heading(level.value_or(HeadingLevel::heading1));
    }
    case AttributeKey::list: {
        if (!fields)
            return list(ListStyle::bulleted, 0);
        // Only the number 1 means numbered. A missing style, another number or a value that is no
        // integer gives a bulleted list and keeps the level.
        const bool numbered = orvex::signedIntegerPropertyValue(fields->value(styleKey)) == std::optional<qint64>(1);
        return list(numbered ? ListStyle::numbered : ListStyle::bulleted, levelIn(*fields));
    }
    case AttributeKey::checklist: {
        if (!fields)
            return checklist(0, false);
        // A missing state, or one that cannot be read as a boolean, counts as unchecked.
        const bool isChecked = platform::boolValue(fields->value(isCheckedKey)).value_or(false);
        return checklist(levelIn(*fields), isChecked);
    }
    case AttributeKey::body:
        return body(fields ? levelIn(*fields) : 0);
    case AttributeKey::preformatted:
        // The only content type is text, so the stored one is not looked at.
        return preformatted(PreformattedContentType::text, fields ? levelIn(*fields) : 0);
    }
    return std::nullopt;
}

QVariantMap ParagraphStyle::propertyDictionary() const {
    return stringAttributeValue().dictionaryRepresentation();
}

// Replaces the whole style and does not update single fields. An empty dictionary changes nothing,
// whereas an unknown key resets the style to the default.
void ParagraphStyle::setPropertyValues(const QVariantMap &dictionary) {
    if (dictionary.isEmpty())
        return;
    // A style is a single entry, so only the first key in sorted order is read. Unlike
    // extractParagraphStyle, this does not search further entries for one that decodes.
    const auto first = dictionary.cbegin();
    *this = withStringAttributeValue(orvex::StringAttribute(first.key(), first.value())).value_or(ParagraphStyle());
}

ParagraphStyle ParagraphStyle::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<ParagraphStyle>(dictionary);
}

// Chooses one side whole: the counterpart if the own style is unchanged, else the own style, also
// when both changed. With an unchecked ancestor at level 0, an own move to level 1 wins over a
// counterpart that only ticked the item, and the tick is not carried over.
ParagraphStyle ParagraphStyle::merged(const ParagraphStyle &counterpart, const ParagraphStyle &commonAncestor,
                                      orvex::MergeContext *) const {
    return *this == commonAncestor ? counterpart : *this;
}

QString ParagraphStyle::debugDescription() const {
    return orvex::debugDescription(*this);
}

// Compares only the members that the case uses, so values left in the others cannot make two
// styles differ. Level and checked state count here, unlike in isEquivalent, and merged relies on
// that to notice such changes.
bool operator==(const ParagraphStyle &a, const ParagraphStyle &b) {
    if (a.m_case != b.m_case)
        return false;
    switch (a.m_case) {
    case ParagraphStyle::Case::body: return a.m_indentationLevel == b.m_indentationLevel;
    case ParagraphStyle::Case::heading: return a.m_headingLevel == b.m_headingLevel;
    case ParagraphStyle::Case::list:
        return a.m_listStyle == b.m_listStyle && a.m_indentationLevel == b.m_indentationLevel;
    case ParagraphStyle::Case::checklist:
        return a.m_isChecked == b.m_isChecked && a.m_indentationLevel == b.m_indentationLevel;
    case ParagraphStyle::Case::preformatted:
        return a.m_contentType == b.m_contentType && a.m_indentationLevel == b.m_indentationLevel;
    }
    return false;
}

} // namespace ondrix
