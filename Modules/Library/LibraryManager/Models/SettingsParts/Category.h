#pragma once
#include "OndrixLibraryExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

/// The keys of a category's property dictionary, in key order.
enum class CategoryProperty {
    identifier,
    storeIdentifier,
    parentIdentifier,
    name,
    color,
    priority,
    isBuiltIn,
    isHidden,
    markedDeleted,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CategoryProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CategoryProperty> fromRawValue(std::type_identity<CategoryProperty>, const QString &rawValue);

class CategoryProperties;

/// A named, coloured group of projects. Categories nest through
/// `parentIdentifier`; projects are placed in them by category
/// relationships. Nothing ties the fields together: any colour text and any
/// parent identifier are kept as given.
class ONDRIX_LIBRARY_EXPORT Category {
public:
    /// A fresh identifier and the localised default name.
    Category();
    /// `init(withIdentifier:name:)`: the given identifier when there is one.
    Category(const std::optional<QString> &identifier, const QString &name);
    Category(const Category &);
    Category(Category &&) noexcept;
    Category &operator=(const Category &);
    Category &operator=(Category &&) noexcept;
    ~Category();

    [[nodiscard]] static Category withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    /// None for a top-level category.
    [[nodiscard]] std::optional<QString> parentIdentifier() const;
    void setParentIdentifier(const std::optional<QString> &parentIdentifier);
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    /// "#rrggbb" as the palette spells it, or any other text a caller stored.
    [[nodiscard]] std::optional<QString> color() const;
    void setColor(const std::optional<QString> &color);
    [[nodiscard]] float priority() const;
    void setPriority(float priority);
    [[nodiscard]] bool isBuiltIn() const;
    void setIsBuiltIn(bool isBuiltIn);
    [[nodiscard]] bool isHidden() const;
    void setIsHidden(bool isHidden);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    /// The colour `color` spells; none without a colour or for a text that is
    /// not "#" and six hexadecimal digits.
    [[nodiscard]] std::optional<orvex::Color> colorValue() const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Category - <identifier>: '<name>'. Parent: <parent or ->".
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Same storage; else identifiers, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const Category &a, const Category &b);
    /// Top-level categories first; siblings by priority, name (numbers by
    /// value) and identifier; children grouped by their parent's identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const Category &a, const Category &b);
    friend bool operator>(const Category &a, const Category &b) { return b < a; }
    friend bool operator<=(const Category &a, const Category &b) { return !(b < a); }
    friend bool operator>=(const Category &a, const Category &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Category &other) const { return d == other.d; }

private:
    QSharedDataPointer<CategoryProperties> d;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const Category &category, size_t seed = 0);

} // namespace ondrix
