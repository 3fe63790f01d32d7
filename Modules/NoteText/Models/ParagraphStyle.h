#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Core/StringAttribute.h"

namespace orvex {
class MergeContext;
}

namespace ondrix {

enum class HeadingLevel : qint64 { heading1 = 1, heading2 = 2, heading3 = 3, heading4 = 4, heading5 = 5, heading6 = 6 };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qint64 rawValue(HeadingLevel level);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<HeadingLevel> fromRawValue(std::type_identity<HeadingLevel>, qint64 rawValue);

enum class ListStyle : qint64 { bulleted = 0, numbered = 1 };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qint64 rawValue(ListStyle style);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ListStyle> fromRawValue(std::type_identity<ListStyle>, qint64 rawValue);

enum class PreformattedContentType : qint64 { text = 0 };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qint64 rawValue(PreformattedContentType contentType);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<PreformattedContentType> fromRawValue(std::type_identity<PreformattedContentType>,
                                                                  qint64 rawValue);

/// The style of one note paragraph. It travels as one attribute of note text
/// (the attribute named after its case) and, in stored paragraphs, as a
/// one-entry property dictionary holding that same attribute.
class ONDRIX_NOTE_TEXT_EXPORT ParagraphStyle {
public:
    enum class Case { body, heading, list, checklist, preformatted };

    /// The attribute name of each case.
    enum class AttributeKey { heading, list, checklist, body, preformatted };
    friend ONDRIX_NOTE_TEXT_EXPORT QString rawValue(AttributeKey key);
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<AttributeKey> fromRawValue(std::type_identity<AttributeKey>, const QString &rawValue);

    struct ListProperties {
        ListStyle listStyle;
        quint64 level;
        friend bool operator==(const ListProperties &, const ListProperties &) = default;
    };
    struct ChecklistProperties {
        quint64 indentationLevel;
        bool isChecked;
        friend bool operator==(const ChecklistProperties &, const ChecklistProperties &) = default;
    };

    /// The attribute names in the order the dominant style is looked for.
    [[nodiscard]] static const QList<AttributeKey> &allAttributeKeys();
    /// The list and checklist attributes.
    [[nodiscard]] static const QList<AttributeKey> &listAttributeKeys();
    /// The deepest indentation level a style keeps. Levels come from stored
    /// and synced data; deeper ones are read as this level, and indentation
    /// arithmetic stops here instead of overflowing.
    static constexpr quint64 maximumIndentationLevel = 100;

    /// Body text at indentation level 0.
    ParagraphStyle() = default;

    static ParagraphStyle body(quint64 indentationLevel);
    static ParagraphStyle heading(HeadingLevel level);
    static ParagraphStyle list(ListStyle style, quint64 indentationLevel);
    static ParagraphStyle checklist(quint64 indentationLevel, bool isChecked);
    static ParagraphStyle preformatted(PreformattedContentType contentType, quint64 indentationLevel);

    [[nodiscard]] Case styleCase() const { return m_case; }
    [[nodiscard]] AttributeKey attributeKey() const;
    /// None for a heading, which has no indentation.
    [[nodiscard]] std::optional<quint64> indentationLevel() const;
    [[nodiscard]] std::optional<quint64> bodyIndentationLevel() const;
    [[nodiscard]] std::optional<HeadingLevel> headingLevel() const;
    [[nodiscard]] std::optional<ListProperties> listProperties() const;
    [[nodiscard]] std::optional<ChecklistProperties> checklistProperties() const;
    [[nodiscard]] std::optional<PreformattedContentType> preformattedContentType() const;

    /// List and checklist items (drawn with a marker or check box first).
    [[nodiscard]] bool isList() const;
    [[nodiscard]] bool hasLeadingDecoration() const { return isList(); }
    [[nodiscard]] bool canConvertToBodyStyleWhenDevoidOfContent() const { return isList(); }
    /// Everything but headings.
    [[nodiscard]] bool canBeInheritedByNewParagraph() const;
    /// The style of a paragraph the user starts from one of this style: a
    /// heading gives body text, a checklist item an unchecked one.
    [[nodiscard]] ParagraphStyle inheritedStyle() const;
    /// Same case and same heading level, list style or checked state.
    [[nodiscard]] bool isEqualIgnoringIndentation(const ParagraphStyle &other) const;
    /// As `isEqualIgnoringIndentation`, any two checklist items alike.
    [[nodiscard]] bool isEquivalent(const ParagraphStyle &other) const;
    /// The style indented by `by` levels (never below 0 or above the
    /// maximum); none for a heading.
    [[nodiscard]] std::optional<ParagraphStyle> paragraphStyleAfterChangingIndentationLevel(qint64 by) const;
    /// `style` at the given level (a heading stays as it is).
    [[nodiscard]] static ParagraphStyle basedOn(const ParagraphStyle &style, quint64 withIndentationLevel);
    /// The first entry of an attribute dictionary, decorative attributes
    /// left out, that reads as a paragraph style.
    [[nodiscard]] static std::optional<ParagraphStyle> extractParagraphStyle(const QVariantMap &attributes);

    [[nodiscard]] orvex::StringAttribute stringAttributeValue() const;
    /// None when the attribute is not a paragraph style. A known attribute
    /// always decodes: malformed fields fall back to their defaults (bulleted,
    /// level 0, unchecked, heading 1).
    [[nodiscard]] static std::optional<ParagraphStyle> withStringAttributeValue(const orvex::StringAttribute &attribute);

    /// {attribute name: attribute value}.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Reads the first entry back; an empty dictionary changes nothing and an
    /// entry that is no paragraph style gives body text at level 0.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] static ParagraphStyle withPropertyDictionary(const QVariantMap &dictionary);

    /// A side that still holds the ancestor's style gives way; otherwise own wins.
    [[nodiscard]] ParagraphStyle merged(const ParagraphStyle &counterpart, const ParagraphStyle &commonAncestor,
                                        orvex::MergeContext *context = nullptr) const;

    [[nodiscard]] QString debugDescription() const;

    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const ParagraphStyle &a, const ParagraphStyle &b);

private:
    Case m_case = Case::body;
    quint64 m_indentationLevel = 0;
    HeadingLevel m_headingLevel = HeadingLevel::heading1;
    ListStyle m_listStyle = ListStyle::bulleted;
    bool m_isChecked = false;
    PreformattedContentType m_contentType = PreformattedContentType::text;
};

} // namespace ondrix
