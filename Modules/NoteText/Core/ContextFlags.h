#pragma once
#include "OndrixNoteTextExport.h"
#include <QtGlobal>
#include <initializer_list>

namespace ondrix {

/// How receivers of a save or change signal should treat it. An option set
/// over a signed 64-bit raw value.
class ONDRIX_NOTE_TEXT_EXPORT ContextFlags {
public:
    constexpr ContextFlags() = default;
    constexpr explicit ContextFlags(qint64 rawValue) : m_rawValue(rawValue) {}
    constexpr ContextFlags(std::initializer_list<ContextFlags> members) {
        for (const ContextFlags member : members)
            m_rawValue |= member.m_rawValue;
    }

    /// The save is not written to the stores.
    static const ContextFlags suppressStoreUpdates;
    /// A section controller took part in the save.
    static const ContextFlags sectionControllerInvolved;
    /// The source may ignore the data-source signals the change causes.
    static const ContextFlags sourceCanIgnoreDataSourceSignals;
    static const ContextFlags avoidScrolling;
    static const ContextFlags avoidUpdatingTypingAttributes;

    [[nodiscard]] constexpr qint64 rawValue() const { return m_rawValue; }
    [[nodiscard]] constexpr bool contains(ContextFlags member) const {
        return (m_rawValue & member.m_rawValue) == member.m_rawValue;
    }
    [[nodiscard]] constexpr bool isEmpty() const { return m_rawValue == 0; }
    [[nodiscard]] constexpr ContextFlags united(ContextFlags other) const { return ContextFlags(m_rawValue | other.m_rawValue); }
    [[nodiscard]] constexpr ContextFlags intersection(ContextFlags other) const {
        return ContextFlags(m_rawValue & other.m_rawValue);
    }
    [[nodiscard]] constexpr ContextFlags subtracting(ContextFlags other) const {
        return ContextFlags(m_rawValue & ~other.m_rawValue);
    }
    constexpr void insert(ContextFlags member) { m_rawValue |= member.m_rawValue; }
    constexpr void remove(ContextFlags member) { m_rawValue &= ~member.m_rawValue; }

    friend constexpr bool operator==(ContextFlags, ContextFlags) = default;

private:
    qint64 m_rawValue = 0;
};

inline constexpr ContextFlags ContextFlags::suppressStoreUpdates{1};
inline constexpr ContextFlags ContextFlags::sectionControllerInvolved{2};
inline constexpr ContextFlags ContextFlags::sourceCanIgnoreDataSourceSignals{4};
inline constexpr ContextFlags ContextFlags::avoidScrolling{8};
inline constexpr ContextFlags ContextFlags::avoidUpdatingTypingAttributes{16};

} // namespace ondrix
