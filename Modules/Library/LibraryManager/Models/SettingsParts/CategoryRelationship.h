#pragma once
#include "OndrixLibraryExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>

namespace ondrix {

class Category;
class Document;

/// The keys of a category relationship's property dictionary, in key order.
enum class CategoryRelationshipProperty {
    identifier,
    storeIdentifier,
    categoryIdentifier,
    documentIdentifier,
    priority,
    markedDeleted,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CategoryRelationshipProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CategoryRelationshipProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<CategoryRelationshipProperty>, const QString &rawValue);

class CategoryRelationshipProperties;

/// Places one project in one category, with the project's priority inside
/// that category. The only link between the two: neither record names the
/// other. Both sides are named by identifier and never looked up.
class ONDRIX_LIBRARY_EXPORT CategoryRelationship {
public:
    CategoryRelationship();
    /// Places the project in the category: their identifiers, the priority,
    /// and the category's store identifier; a fresh identifier of its own.
    CategoryRelationship(const Category &category, const Document &document, float priority);
    CategoryRelationship(const CategoryRelationship &);
    CategoryRelationship(CategoryRelationship &&) noexcept;
    CategoryRelationship &operator=(const CategoryRelationship &);
    CategoryRelationship &operator=(CategoryRelationship &&) noexcept;
    ~CategoryRelationship();

    [[nodiscard]] static CategoryRelationship withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    [[nodiscard]] std::optional<QString> categoryIdentifier() const;
    void setCategoryIdentifier(const std::optional<QString> &categoryIdentifier);
    [[nodiscard]] std::optional<QString> documentIdentifier() const;
    void setDocumentIdentifier(const std::optional<QString> &documentIdentifier);
    [[nodiscard]] float priority() const;
    void setPriority(float priority);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "CategoryRelationship - <identifier>: Category Optional("<c>") <->
    /// Document nil - '<priority>'." with the identifiers in their optional
    /// debugging form and the priority as its shortest float text.
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    friend ONDRIX_LIBRARY_EXPORT bool operator==(const CategoryRelationship &a, const CategoryRelationship &b);
    /// Priority, then identifier; the category and project take no part.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const CategoryRelationship &a, const CategoryRelationship &b);
    friend bool operator>(const CategoryRelationship &a, const CategoryRelationship &b) { return b < a; }
    friend bool operator<=(const CategoryRelationship &a, const CategoryRelationship &b) { return !(b < a); }
    friend bool operator>=(const CategoryRelationship &a, const CategoryRelationship &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const CategoryRelationship &other) const { return d == other.d; }

private:
    QSharedDataPointer<CategoryRelationshipProperties> d;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const CategoryRelationship &relationship, size_t seed = 0);

} // namespace ondrix
