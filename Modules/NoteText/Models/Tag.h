#pragma once
#include "OndrixNoteTextExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Models/TagValue.h"

namespace orvex {
class MergeContext;
}

namespace ondrix {

/// The keys of a tag's property dictionary. A reminder value is written under
/// "reminderValue" and, for readers that know no reminders, also as its text
/// form, its completion flag and its due date under the plain value keys.
enum class TagProperty {
    identifier,
    storeIdentifier,
    parentIdentifier,
    sectionIdentifier,
    templateIdentifier,
    name,
    textValue,
    dateValue,
    numberValue,
    reminderValue,
    relativeDayValue,
    markedDeleted,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(TagProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<TagProperty> fromRawValue(std::type_identity<TagProperty>, const QString &rawValue);

class TagProperties;

/// An inline tag of a paragraph: the name the user typed and an optional
/// typed value. A tag named "reminder" carries a calendar reminder and is the
/// reminder tag of its paragraph. The paragraph stamps its store, note and
/// parent identifiers.
class ONDRIX_NOTE_TEXT_EXPORT Tag {
public:
    enum class TagType { standard, reminder };
    friend ONDRIX_NOTE_TEXT_EXPORT QString rawValue(TagType type);
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<TagType> fromRawValue(std::type_identity<TagType>, const QString &rawValue);

    Tag();
    /// A given identifier replaces the fresh one; the other arguments are
    /// taken as they are (absent ones stay absent).
    Tag(const std::optional<QString> &identifier, const QString &name, const std::optional<TagValue> &value,
        const std::optional<QString> &parentIdentifier, const std::optional<QString> &sectionIdentifier);
    Tag(const Tag &);
    Tag(Tag &&) noexcept;
    Tag &operator=(const Tag &);
    Tag &operator=(Tag &&) noexcept;
    ~Tag();

    [[nodiscard]] static Tag withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> storeIdentifier() const;
    void setStoreIdentifier(const std::optional<QString> &storeIdentifier);
    [[nodiscard]] std::optional<QString> parentIdentifier() const;
    void setParentIdentifier(const std::optional<QString> &parentIdentifier);
    [[nodiscard]] std::optional<QString> sectionIdentifier() const;
    void setSectionIdentifier(const std::optional<QString> &sectionIdentifier);
    [[nodiscard]] std::optional<QString> templateIdentifier() const;
    void setTemplateIdentifier(const std::optional<QString> &templateIdentifier);
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    [[nodiscard]] std::optional<TagValue> value() const;
    void setValue(const std::optional<TagValue> &value);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    /// `reminder` exactly for the name "reminder" (case-sensitive).
    [[nodiscard]] TagType type() const;
    /// Whether the parent differs from the note (absent equals only absent).
    [[nodiscard]] bool isInline() const;
    /// The name, followed by the value's debug text in parentheses when there is one.
    [[nodiscard]] QString stringValue() const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Tag - <identifier>: <name> - <optional value>".
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// A whole-tag merge; only when both sides changed the tag are the name,
    /// value and deletion mark merged one by one.
    [[nodiscard]] Tag merged(const Tag &counterpart, const Tag &commonAncestor,
                             orvex::MergeContext *context = nullptr) const;
    void deleteObsoleteValues(const Tag &ancestor, orvex::MergeContext &context) const;

    /// Same storage; else equal identifiers and equal property dictionaries.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const Tag &a, const Tag &b);
    /// Names by localised standard comparison, then identifiers.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const Tag &a, const Tag &b);
    friend bool operator>(const Tag &a, const Tag &b) { return b < a; }
    friend bool operator<=(const Tag &a, const Tag &b) { return !(b < a); }
    friend bool operator>=(const Tag &a, const Tag &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Tag &other) const { return d == other.d; }

private:
    QSharedDataPointer<TagProperties> d;
};

/// The identifier alone, so equal tags hash alike.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const Tag &tag, size_t seed = 0);

} // namespace ondrix
