#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Models/TagValue.h"

namespace ondrix {

/// The keys of a tag description's property dictionary, in key order.
enum class TagDescriptionProperty { identifier, templateIdentifier, name, value, autosummarize };
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(TagDescriptionProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<TagDescriptionProperty> fromRawValue(std::type_identity<TagDescriptionProperty>,
                                                                 const QString &rawValue);

/// A tag a template describes, with an optional value. Templates only keep,
/// convert and compare tag descriptions; nothing makes a tag from one. The
/// value is stored in its text form, so a reminder value does not survive a
/// round trip (its text form reads back as no value).
class ONDRIX_LIBRARY_EXPORT TagDescription {
public:
    /// A fresh identifier, the name "tag", no value.
    TagDescription();

    [[nodiscard]] static TagDescription withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] std::optional<QString> templateIdentifier() const { return m_templateIdentifier; }
    void setTemplateIdentifier(const std::optional<QString> &templateIdentifier) {
        m_templateIdentifier = templateIdentifier;
    }
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    [[nodiscard]] std::optional<TagValue> value() const { return m_value; }
    void setValue(const std::optional<TagValue> &value) { m_value = value; }
    [[nodiscard]] bool autosummarize() const { return m_autosummarize; }
    void setAutosummarize(bool autosummarize) { m_autosummarize = autosummarize; }

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

    /// Identifiers, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const TagDescription &a, const TagDescription &b);
    /// Name in the order a file browser uses, then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const TagDescription &a, const TagDescription &b);
    friend bool operator>(const TagDescription &a, const TagDescription &b) { return b < a; }
    friend bool operator<=(const TagDescription &a, const TagDescription &b) { return !(b < a); }
    friend bool operator>=(const TagDescription &a, const TagDescription &b) { return !(a < b); }

private:
    QString m_identifier;
    std::optional<QString> m_templateIdentifier;
    QString m_name;
    std::optional<TagValue> m_value;
    bool m_autosummarize = false;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const TagDescription &description, size_t seed = 0);

} // namespace ondrix
