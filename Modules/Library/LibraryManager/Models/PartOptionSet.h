#pragma once
#include "OndrixLibraryExport.h"
#include <QHashFunctions>
#include <QtGlobal>
#include <initializer_list>
#include <optional>

namespace ondrix {

/// The set algebra shared by the option sets that name kinds of records
/// (`SettingsParts`, `SystemParts`): a signed 64-bit raw value with one bit
/// per option. Every raw value is accepted, bits that belong to no option
/// included, and such bits take part in every operation like any other.
///
/// A concrete set derives from it with its own type, inherits the raw-value
/// constructor and declares its options as static constants.
template <typename Derived>
class ONDRIX_LIBRARY_EXPORT PartOptionSet {
public:
    constexpr PartOptionSet() = default;
    constexpr explicit PartOptionSet(qint64 rawValue) : m_rawValue(rawValue) {}
    constexpr PartOptionSet(std::initializer_list<Derived> members) {
        for (const Derived &member : members)
            m_rawValue |= member.rawValue();
    }

    [[nodiscard]] constexpr qint64 rawValue() const { return m_rawValue; }

    [[nodiscard]] constexpr Derived united(Derived other) const { return Derived(m_rawValue | other.rawValue()); }
    [[nodiscard]] constexpr Derived intersection(Derived other) const { return Derived(m_rawValue & other.rawValue()); }
    [[nodiscard]] constexpr Derived symmetricDifference(Derived other) const {
        return Derived(m_rawValue ^ other.rawValue());
    }
    [[nodiscard]] constexpr Derived subtracting(Derived other) const { return Derived(m_rawValue & ~other.rawValue()); }

    /// Whether every bit of `member` is set.
    [[nodiscard]] constexpr bool contains(Derived member) const {
        return (m_rawValue & member.rawValue()) == member.rawValue();
    }
    [[nodiscard]] constexpr bool isSubset(Derived of) const { return of.contains(self()); }
    [[nodiscard]] constexpr bool isSuperset(Derived of) const { return contains(of); }
    [[nodiscard]] constexpr bool isDisjoint(Derived with) const { return (m_rawValue & with.rawValue()) == 0; }
    [[nodiscard]] constexpr bool isEmpty() const { return m_rawValue == 0; }

    /// Adds `member`; answers whether it was not contained before.
    constexpr bool insert(Derived member) {
        const bool inserted = !contains(member);
        m_rawValue |= member.rawValue();
        return inserted;
    }
    /// Removes `member`; answers the bits of it that were contained, or none.
    constexpr std::optional<Derived> remove(Derived member) {
        const Derived removed = intersection(member);
        m_rawValue &= ~member.rawValue();
        return removed.isEmpty() ? std::nullopt : std::optional<Derived>(removed);
    }
    /// Adds `member`; answers the bits of it that were already contained, or none.
    constexpr std::optional<Derived> update(Derived member) {
        const Derived present = intersection(member);
        m_rawValue |= member.rawValue();
        return present.isEmpty() ? std::nullopt : std::optional<Derived>(present);
    }
    constexpr void formUnion(Derived other) { m_rawValue |= other.rawValue(); }
    constexpr void formIntersection(Derived other) { m_rawValue &= other.rawValue(); }
    constexpr void formSymmetricDifference(Derived other) { m_rawValue ^= other.rawValue(); }
    constexpr void subtract(Derived other) { m_rawValue &= ~other.rawValue(); }

    friend constexpr bool operator==(Derived a, Derived b) { return a.rawValue() == b.rawValue(); }
    friend constexpr Derived operator|(Derived a, Derived b) { return a.united(b); }
    friend constexpr Derived operator&(Derived a, Derived b) { return a.intersection(b); }

    friend size_t qHash(Derived parts, size_t seed = 0) { return ::qHash(parts.rawValue(), seed); }

private:
    [[nodiscard]] constexpr Derived self() const { return Derived(m_rawValue); }

    qint64 m_rawValue = 0;
};

} // namespace ondrix
