#pragma once
#include "OndrixLibraryExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>

namespace ondrix {

class CompoundFilter;

/// The keys of a smart overview's property dictionary, in key order.
enum class SmartOverviewProperty {
    identifier,
    storeIdentifier,
    name,
    filter,
    priority,
    isBuiltIn,
    isHidden,
    markedDeleted,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(SmartOverviewProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<SmartOverviewProperty> fromRawValue(std::type_identity<SmartOverviewProperty>,
                                                                const QString &rawValue);

class SmartOverviewProperties;

/// A saved overview: a named selection of notes defined by a compound
/// filter. The overview keeps the filter as its nested dictionary and never
/// looks inside it.
class ONDRIX_LIBRARY_EXPORT SmartOverview {
public:
    /// A fresh identifier, `defaultTitle()` as name, no filter.
    SmartOverview();
    /// `init(withIdentifier:name:)`: the given identifier when there is one.
    SmartOverview(const std::optional<QString> &identifier, const QString &name);
    SmartOverview(const SmartOverview &);
    SmartOverview(SmartOverview &&) noexcept;
    SmartOverview &operator=(const SmartOverview &);
    SmartOverview &operator=(SmartOverview &&) noexcept;
    ~SmartOverview();

    [[nodiscard]] static SmartOverview withPropertyDictionary(const QVariantMap &dictionary);

    /// The localised default name, looked up once per process.
    [[nodiscard]] static QString defaultTitle();

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    [[nodiscard]] std::optional<CompoundFilter> filter() const;
    void setFilter(const std::optional<CompoundFilter> &filter);
    [[nodiscard]] float priority() const;
    void setPriority(float priority);
    [[nodiscard]] bool isBuiltIn() const;
    void setIsBuiltIn(bool isBuiltIn);
    [[nodiscard]] bool isHidden() const;
    void setIsHidden(bool isHidden);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    /// The filter is written as its own dictionary under "filter".
    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "SmartOverview - <identifier>: '<name>' - filter: '<Optional(…) or nil>'."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    friend ONDRIX_LIBRARY_EXPORT bool operator==(const SmartOverview &a, const SmartOverview &b);
    /// Priority, then name (numbers by value), then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const SmartOverview &a, const SmartOverview &b);
    friend bool operator>(const SmartOverview &a, const SmartOverview &b) { return b < a; }
    friend bool operator<=(const SmartOverview &a, const SmartOverview &b) { return !(b < a); }
    friend bool operator>=(const SmartOverview &a, const SmartOverview &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const SmartOverview &other) const { return d == other.d; }

private:
    QSharedDataPointer<SmartOverviewProperties> d;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const SmartOverview &overview, size_t seed = 0);

} // namespace ondrix
