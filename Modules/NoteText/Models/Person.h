#pragma once
#include "OndrixNoteTextExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>

namespace orvex {
class MergeContext;
}

namespace ondrix {

enum class PersonProperty {
    identifier,
    storeIdentifier,
    parentIdentifier,
    sectionIdentifier,
    contactIdentifier,
    alias,
    markedDeleted,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(PersonProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<PersonProperty> fromRawValue(std::type_identity<PersonProperty>, const QString &rawValue);

class PersonProperties;

/// A person mentioned in a paragraph: the alias the mention was written
/// under, optionally tied to a contact. The paragraph stamps its store, note
/// and parent identifiers.
class ONDRIX_NOTE_TEXT_EXPORT Person {
public:
    /// A fresh identifier and the localised default alias.
    Person();
    /// A given identifier replaces the fresh one; the alias always replaces
    /// the default (also when empty); absent arguments stay absent.
    Person(const std::optional<QString> &identifier, const QString &alias,
           const std::optional<QString> &contactIdentifier, const std::optional<QString> &parentIdentifier,
           const std::optional<QString> &sectionIdentifier);
    Person(const Person &);
    Person(Person &&) noexcept;
    Person &operator=(const Person &);
    Person &operator=(Person &&) noexcept;
    ~Person();

    [[nodiscard]] static Person withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> storeIdentifier() const;
    void setStoreIdentifier(const std::optional<QString> &storeIdentifier);
    [[nodiscard]] std::optional<QString> parentIdentifier() const;
    void setParentIdentifier(const std::optional<QString> &parentIdentifier);
    [[nodiscard]] std::optional<QString> sectionIdentifier() const;
    void setSectionIdentifier(const std::optional<QString> &sectionIdentifier);
    [[nodiscard]] std::optional<QString> contactIdentifier() const;
    void setContactIdentifier(const std::optional<QString> &contactIdentifier);
    [[nodiscard]] QString alias() const;
    void setAlias(const QString &alias);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    /// Whether the parent differs from the note (absent equals only absent).
    [[nodiscard]] bool isInline() const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Person - <identifier>: <alias>)".
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// A whole-person merge; only when both sides changed the person are the
    /// contact, alias and deletion mark merged one by one.
    [[nodiscard]] Person merged(const Person &counterpart, const Person &commonAncestor,
                                orvex::MergeContext *context = nullptr) const;
    void deleteObsoleteValues(const Person &ancestor, orvex::MergeContext &context) const;

    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const Person &a, const Person &b);
    /// Aliases by localised standard comparison, then identifiers.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const Person &a, const Person &b);
    friend bool operator>(const Person &a, const Person &b) { return b < a; }
    friend bool operator<=(const Person &a, const Person &b) { return !(b < a); }
    friend bool operator>=(const Person &a, const Person &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Person &other) const { return d == other.d; }

private:
    QSharedDataPointer<PersonProperties> d;
};

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const Person &person, size_t seed = 0);

} // namespace ondrix
