#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The flags of a note: pinned, completed, footnote. An option set over a
/// signed 64-bit raw value; every raw value is kept as it is, bits beyond
/// the three members included.
class ONDRIX_NOTE_TEXT_EXPORT SectionStatus {
public:
    constexpr SectionStatus() = default;
    constexpr explicit SectionStatus(qint64 rawValue) : m_rawValue(rawValue) {}
    constexpr SectionStatus(std::initializer_list<SectionStatus> members) {
        for (const SectionStatus member : members)
            m_rawValue |= member.m_rawValue;
    }

    static const SectionStatus normal;
    static const SectionStatus pinned;
    static const SectionStatus completed;
    static const SectionStatus footnote;

    [[nodiscard]] constexpr qint64 rawValue() const { return m_rawValue; }
    [[nodiscard]] constexpr bool contains(SectionStatus member) const {
        return (m_rawValue & member.m_rawValue) == member.m_rawValue;
    }
    [[nodiscard]] constexpr bool isEmpty() const { return m_rawValue == 0; }
    constexpr void insert(SectionStatus member) { m_rawValue |= member.m_rawValue; }
    constexpr void remove(SectionStatus member) { m_rawValue &= ~member.m_rawValue; }
    [[nodiscard]] constexpr SectionStatus united(SectionStatus other) const {
        return SectionStatus(m_rawValue | other.m_rawValue);
    }
    [[nodiscard]] constexpr SectionStatus intersection(SectionStatus other) const {
        return SectionStatus(m_rawValue & other.m_rawValue);
    }
    [[nodiscard]] constexpr SectionStatus subtracting(SectionStatus other) const {
        return SectionStatus(m_rawValue & ~other.m_rawValue);
    }

    /// The localised text of the first row that matches: pinned and
    /// completed, footnote and completed, pinned, footnote, completed; empty
    /// for none of them.
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString overviewTitle() const { return description(); }

    friend constexpr bool operator==(SectionStatus, SectionStatus) = default;
    friend constexpr SectionStatus operator|(SectionStatus a, SectionStatus b) { return a.united(b); }

private:
    qint64 m_rawValue = 0;
};

inline constexpr SectionStatus SectionStatus::normal{};
inline constexpr SectionStatus SectionStatus::pinned{qint64(1)};
inline constexpr SectionStatus SectionStatus::completed{qint64(2)};
inline constexpr SectionStatus SectionStatus::footnote{qint64(4)};

[[nodiscard]] inline qint64 rawValue(SectionStatus status) { return status.rawValue(); }
[[nodiscard]] inline std::optional<SectionStatus> fromRawValue(std::type_identity<SectionStatus>, qint64 rawValue) {
    return SectionStatus(rawValue);
}

} // namespace ondrix
