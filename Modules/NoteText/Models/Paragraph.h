#pragma once
#include "OndrixNoteTextExport.h"
#include <QHash>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <type_traits>
#include "Models/Attachment.h"
#include "Models/Person.h"
#include "Models/Tag.h"

namespace orvex {
class MergeContext;
}

namespace platform {
class AttributedString;
}

namespace ondrix {

class ParagraphStyle;
class Section;

enum class ParagraphProperty {
    identifier,
    sectionIdentifier,
    storeIdentifier,
    priority,
    content,
    style,
    isHidden,
    markedDeleted,
    tags,
    people,
    attachments,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(ParagraphProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ParagraphProperty> fromRawValue(std::type_identity<ParagraphProperty>,
                                                            const QString &rawValue);

class ParagraphProperties;

/// One paragraph of a note: its styled text (inline metadata and the
/// paragraph style travel as attributes of it, untouched here), its place
/// among the note's paragraphs, and the tags, people and attachments its text
/// mentions. Those children always carry the paragraph's store and note
/// identifiers and the paragraph's own identifier as parent: the setters
/// stamp them, copying a child's storage only when a value really changes.
class ONDRIX_NOTE_TEXT_EXPORT Paragraph {
public:
    /// Empty text, body style at level 0, priority 0, no children.
    Paragraph();
    /// A paragraph with the given text and style.
    [[nodiscard]] static Paragraph withText(const platform::AttributedString &text, const ParagraphStyle &style);
    /// A paragraph of a note: the note's identifiers, the given priority and,
    /// when given, the identifier.
    [[nodiscard]] static Paragraph withIdentifier(const std::optional<QString> &identifier, const Section &section,
                                                  float priority);
    [[nodiscard]] static Paragraph withPropertyDictionary(const QVariantMap &dictionary);
    Paragraph(const Paragraph &);
    Paragraph(Paragraph &&) noexcept;
    Paragraph &operator=(const Paragraph &);
    Paragraph &operator=(Paragraph &&) noexcept;
    ~Paragraph();

    [[nodiscard]] QString identifier() const;
    /// Re-stamps the children when the identifier changes.
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> storeIdentifier() const;
    /// Re-stamps the children when the value changes.
    void setStoreIdentifier(const std::optional<QString> &storeIdentifier);
    [[nodiscard]] std::optional<QString> sectionIdentifier() const;
    /// Re-stamps the children when the value changes.
    void setSectionIdentifier(const std::optional<QString> &sectionIdentifier);

    [[nodiscard]] ParagraphStyle paragraphStyle() const;
    void setParagraphStyle(const ParagraphStyle &paragraphStyle);
    [[nodiscard]] float priority() const;
    void setPriority(float priority);
    [[nodiscard]] bool isHidden() const;
    void setIsHidden(bool isHidden);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    [[nodiscard]] const QList<Tag> &tags() const;
    void setTags(const QList<Tag> &tags);
    [[nodiscard]] const QList<Person> &people() const;
    void setPeople(const QList<Person> &people);
    [[nodiscard]] const QList<Attachment> &attachments() const;
    void setAttachments(const QList<Attachment> &attachments);

    /// The text with all its attributes. A string handed in is copied, so
    /// later changes to a mutable string never reach the paragraph.
    [[nodiscard]] platform::AttributedString contentText() const;
    void setContentText(const platform::AttributedString &contentText);

    /// First occurrence wins when synced or imported data repeats an identifier.
    [[nodiscard]] QHash<QString, Tag> tagsByIdentifier() const;
    [[nodiscard]] QHash<QString, Person> peopleByIdentifier() const;
    /// All tags (or people) without a predicate, else those it accepts, in order.
    [[nodiscard]] QList<Tag> tags(const std::function<bool(const Tag &)> &matching) const;
    [[nodiscard]] QList<Person> people(const std::function<bool(const Person &)> &matching) const;

    /// A copy whose text holds only its content runs, normalised without the
    /// platform's display attributes and the temporary metadata.
    [[nodiscard]] Paragraph normalizedContentParagraph() const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    [[nodiscard]] QVariantMap propertyDictionaryExcludingChildren() const;
    [[nodiscard]] QVariantMap propertyDictionaryExcludingContentTextAndChildren() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Paragraph - <identifier>: <text> | Tags: [...]. People: [...]".
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Own's identifiers stay; style, priority and hidden flag merge as
    /// values, a deletion on either side wins, the texts merge three ways,
    /// the children merge as lists; trailing line breaks of the merged text
    /// are trimmed to one.
    [[nodiscard]] Paragraph merged(const Paragraph &counterpart, const Paragraph &commonAncestor,
                                   orvex::MergeContext *context = nullptr) const;
    void deleteObsoleteValues(const Paragraph &ancestor, orvex::MergeContext &context) const;

    /// Cheap facts first (storage, identifier, child counts, scalar fields),
    /// then the texts, then the children position by position.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const Paragraph &a, const Paragraph &b);
    /// Lower priority first, a priority that is not a number after every
    /// number, then identifiers: a strict weak order even with NaN.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const Paragraph &a, const Paragraph &b);
    friend bool operator>(const Paragraph &a, const Paragraph &b) { return b < a; }
    friend bool operator<=(const Paragraph &a, const Paragraph &b) { return !(b < a); }
    friend bool operator>=(const Paragraph &a, const Paragraph &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Paragraph &other) const { return d == other.d; }

private:
    QVariantMap propertyDictionary(bool includingContentText, bool includingChildren) const;
    void stampChildren();

    QSharedDataPointer<ParagraphProperties> d;
};

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const Paragraph &paragraph, size_t seed = 0);

/// Removes all but one of the line breaks that end a text (a carriage return
/// and line feed count as one); a text made of line breaks only stays as it is.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString trimmingTrailingLineBreaks(const platform::AttributedString &text);

} // namespace ondrix
