#pragma once
#include "OndrixLibraryExport.h"
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The circumstances in which a store change was reported, handed unchanged
/// to the services with the update it caused. An option set over a signed
/// raw value: bits without a name pass through and combine like named ones,
/// and the set operations are the bitwise ones on the raw value. The revision
/// pipeline never tests a bit; only the services read them.
class ONDRIX_LIBRARY_EXPORT RevisionManagerUpdateContext {
public:
    constexpr RevisionManagerUpdateContext() = default;
    constexpr explicit RevisionManagerUpdateContext(qint64 rawValue) : m_rawValue(rawValue) {}
    /// The union of the members: `{RevisionManagerUpdateContext::undo}`.
    constexpr RevisionManagerUpdateContext(std::initializer_list<RevisionManagerUpdateContext> members) {
        for (const RevisionManagerUpdateContext member : members)
            m_rawValue |= member.m_rawValue;
    }

    /// The change was made by undoing or redoing.
    static const RevisionManagerUpdateContext undo;

    [[nodiscard]] constexpr qint64 rawValue() const { return m_rawValue; }
    [[nodiscard]] constexpr bool isEmpty() const { return m_rawValue == 0; }
    /// Whether every bit of `member` is present.
    [[nodiscard]] constexpr bool contains(RevisionManagerUpdateContext member) const {
        return (m_rawValue & member.m_rawValue) == member.m_rawValue;
    }
    [[nodiscard]] constexpr RevisionManagerUpdateContext united(RevisionManagerUpdateContext other) const {
        return RevisionManagerUpdateContext(m_rawValue | other.m_rawValue);
    }
    [[nodiscard]] constexpr RevisionManagerUpdateContext intersection(RevisionManagerUpdateContext other) const {
        return RevisionManagerUpdateContext(m_rawValue & other.m_rawValue);
    }
    [[nodiscard]] constexpr RevisionManagerUpdateContext symmetricDifference(RevisionManagerUpdateContext other) const {
        return RevisionManagerUpdateContext(m_rawValue ^ other.m_rawValue);
    }
    [[nodiscard]] constexpr RevisionManagerUpdateContext subtracting(RevisionManagerUpdateContext other) const {
        return RevisionManagerUpdateContext(m_rawValue & ~other.m_rawValue);
    }
    constexpr void insert(RevisionManagerUpdateContext member) { m_rawValue |= member.m_rawValue; }
    constexpr void remove(RevisionManagerUpdateContext member) { m_rawValue &= ~member.m_rawValue; }

    friend constexpr bool operator==(RevisionManagerUpdateContext, RevisionManagerUpdateContext) = default;
    friend constexpr RevisionManagerUpdateContext operator|(RevisionManagerUpdateContext a, RevisionManagerUpdateContext b) {
        return a.united(b);
    }
    friend constexpr RevisionManagerUpdateContext operator&(RevisionManagerUpdateContext a, RevisionManagerUpdateContext b) {
        return a.intersection(b);
    }
    friend constexpr RevisionManagerUpdateContext operator^(RevisionManagerUpdateContext a, RevisionManagerUpdateContext b) {
        return a.symmetricDifference(b);
    }

private:
    qint64 m_rawValue = 0;
};

inline constexpr RevisionManagerUpdateContext RevisionManagerUpdateContext::undo{qint64(1)};

[[nodiscard]] constexpr qint64 rawValue(RevisionManagerUpdateContext context) { return context.rawValue(); }
[[nodiscard]] constexpr std::optional<RevisionManagerUpdateContext>
fromRawValue(std::type_identity<RevisionManagerUpdateContext>, qint64 rawValue) {
    return RevisionManagerUpdateContext(rawValue);
}

} // namespace ondrix
