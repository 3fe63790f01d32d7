/*
 * Represents a set of flags as one 64-bit integer, so that a caller can name several cached values
 * in a single argument, as SectionListItemViewModel::clearCachedValues takes them. The operations
 * are plain bit arithmetic usable in constant expressions; some return a new set, while insert and
 * remove change the set in place.
 */
#pragma once
#include "OndrixListsExport.h"
#include <QtGlobal>
#include <initializer_list>

namespace ondrix {

/// The values a note row's view model keeps until they go stale: the row's
/// measured size and its project's title.
class ONDRIX_LISTS_EXPORT ViewModelCachedProperties {
public:
    constexpr ViewModelCachedProperties() = default;
    // Bits outside the named flags are kept. A raw value of 7 contains all, yet does not equal it.
    constexpr explicit ViewModelCachedProperties(qint64 rawValue) : m_rawValue(rawValue) {}
    // {size, documentTitle} gives 2 | 4 = 6, which equals all; an empty list gives the empty set.
    constexpr ViewModelCachedProperties(std::initializer_list<ViewModelCachedProperties> members) {
        for (const ViewModelCachedProperties member : members)
            m_rawValue |= member.m_rawValue;
    }

    // The class is incomplete inside its own body, so these are only declared here and get their
    // constexpr values after it.
    static const ViewModelCachedProperties size;
    static const ViewModelCachedProperties documentTitle;
    static const ViewModelCachedProperties all;

    [[nodiscard]] constexpr qint64 rawValue() const { return m_rawValue; }
    // Needs every bit of member: size alone does not contain all, since 2 & 6 is 2 and not 6. An
    // empty member is contained in any set.
    [[nodiscard]] constexpr bool contains(ViewModelCachedProperties member) const {
        return (m_rawValue & member.m_rawValue) == member.m_rawValue;
    }
    [[nodiscard]] constexpr bool isEmpty() const { return m_rawValue == 0; }
    [[nodiscard]] constexpr ViewModelCachedProperties united(ViewModelCachedProperties other) const {
        return ViewModelCachedProperties(m_rawValue | other.m_rawValue);
    }
    [[nodiscard]] constexpr ViewModelCachedProperties intersection(ViewModelCachedProperties other) const {
        return ViewModelCachedProperties(m_rawValue & other.m_rawValue);
    }
    [[nodiscard]] constexpr ViewModelCachedProperties symmetricDifference(ViewModelCachedProperties other) const {
        return ViewModelCachedProperties(m_rawValue ^ other.m_rawValue);
    }
    [[nodiscard]] constexpr ViewModelCachedProperties subtracting(ViewModelCachedProperties other) const {
        // all without size is 6 & ~2 = 4, which is documentTitle. Bits that were not set are
        // ignored.
        return ViewModelCachedProperties(m_rawValue & ~other.m_rawValue);
    }
    constexpr void insert(ViewModelCachedProperties member) { m_rawValue |= member.m_rawValue; }
    constexpr void remove(ViewModelCachedProperties member) { m_rawValue &= ~member.m_rawValue; }

    friend constexpr bool operator==(ViewModelCachedProperties, ViewModelCachedProperties) = default;

private:
    qint64 m_rawValue = 0;
};

inline constexpr ViewModelCachedProperties ViewModelCachedProperties::size{2};
inline constexpr ViewModelCachedProperties ViewModelCachedProperties::documentTitle{4};
// Has to stay the union of the flags above, 2 | 4. A new flag needs an unused bit and must be
// added here.
inline constexpr ViewModelCachedProperties ViewModelCachedProperties::all{6};

} // namespace ondrix
