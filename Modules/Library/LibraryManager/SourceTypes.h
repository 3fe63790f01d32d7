#pragma once
#include "OndrixLibraryExport.h"
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace ondrix {

/// Where a store change came from, and which origins a service wants to
/// hear about. An option set over a signed raw value; the set operations are
/// the bitwise ones on it.
class ONDRIX_LIBRARY_EXPORT SourceTypes {
public:
    constexpr SourceTypes() = default;
    constexpr explicit SourceTypes(qint64 rawValue) : m_rawValue(rawValue) {}
    constexpr SourceTypes(std::initializer_list<SourceTypes> members) {
        for (const SourceTypes member : members)
            m_rawValue |= member.m_rawValue;
    }

    static const SourceTypes none;
    /// Made by this installation's own device.
    static const SourceTypes application;
    /// Made by any other device.
    static const SourceTypes remote;
    /// Made by one of the library's registered app extensions.
    static const SourceTypes extension;
    /// `application` and `extension`.
    static const SourceTypes local;
    static const SourceTypes all;

    [[nodiscard]] constexpr qint64 rawValue() const { return m_rawValue; }
    [[nodiscard]] constexpr bool isEmpty() const { return m_rawValue == 0; }
    [[nodiscard]] constexpr bool contains(SourceTypes member) const {
        return (m_rawValue & member.m_rawValue) == member.m_rawValue;
    }
    [[nodiscard]] constexpr SourceTypes united(SourceTypes other) const { return SourceTypes(m_rawValue | other.m_rawValue); }
    [[nodiscard]] constexpr SourceTypes intersection(SourceTypes other) const {
        return SourceTypes(m_rawValue & other.m_rawValue);
    }
    [[nodiscard]] constexpr SourceTypes symmetricDifference(SourceTypes other) const {
        return SourceTypes(m_rawValue ^ other.m_rawValue);
    }
    [[nodiscard]] constexpr SourceTypes subtracting(SourceTypes other) const {
        return SourceTypes(m_rawValue & ~other.m_rawValue);
    }
    constexpr void insert(SourceTypes member) { m_rawValue |= member.m_rawValue; }
    constexpr void remove(SourceTypes member) { m_rawValue &= ~member.m_rawValue; }

    friend constexpr bool operator==(SourceTypes, SourceTypes) = default;
    friend constexpr SourceTypes operator|(SourceTypes a, SourceTypes b) { return a.united(b); }
    friend constexpr SourceTypes operator&(SourceTypes a, SourceTypes b) { return a.intersection(b); }

private:
    qint64 m_rawValue = 0;
};

inline constexpr SourceTypes SourceTypes::none{};
inline constexpr SourceTypes SourceTypes::application{qint64(1)};
inline constexpr SourceTypes SourceTypes::remote{qint64(2)};
inline constexpr SourceTypes SourceTypes::extension{qint64(4)};
inline constexpr SourceTypes SourceTypes::local{qint64(5)};
inline constexpr SourceTypes SourceTypes::all{qint64(7)};

[[nodiscard]] inline qint64 rawValue(SourceTypes types) { return types.rawValue(); }
[[nodiscard]] inline std::optional<SourceTypes> fromRawValue(std::type_identity<SourceTypes>, qint64 rawValue) {
    return SourceTypes(rawValue);
}

} // namespace ondrix
