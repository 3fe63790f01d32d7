#pragma once
#include "OndrixLibraryExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The keys of an alias's property dictionary, in key order.
enum class AliasProperty { identifier, storeIdentifier, originalIdentifier, targetIdentifier };
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(AliasProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<AliasProperty> fromRawValue(std::type_identity<AliasProperty>, const QString &rawValue);

class AliasProperties;

/// Records that one record identifier stands for another. The alias keeps
/// the pair only: it does not know what kind of record either names, and
/// nothing prevents an alias onto itself, chains or cycles. Aliases have no
/// order.
class ONDRIX_LIBRARY_EXPORT Alias {
public:
    /// Three fresh identifiers, different from each other.
    Alias();
    /// `init(from:to:)`: maps `originalIdentifier` to `targetIdentifier`.
    Alias(const QString &originalIdentifier, const QString &targetIdentifier);
    Alias(const Alias &);
    Alias(Alias &&) noexcept;
    Alias &operator=(const Alias &);
    Alias &operator=(Alias &&) noexcept;
    ~Alias();

    [[nodiscard]] static Alias withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    [[nodiscard]] QString originalIdentifier() const;
    void setOriginalIdentifier(const QString &originalIdentifier);
    [[nodiscard]] QString targetIdentifier() const;
    void setTargetIdentifier(const QString &targetIdentifier);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Alias - <identifier>: Original <original> -> Target <target>."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    friend ONDRIX_LIBRARY_EXPORT bool operator==(const Alias &a, const Alias &b);

    [[nodiscard]] bool sharesStorage(const Alias &other) const { return d == other.d; }

private:
    QSharedDataPointer<AliasProperties> d;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const Alias &alias, size_t seed = 0);

} // namespace ondrix
