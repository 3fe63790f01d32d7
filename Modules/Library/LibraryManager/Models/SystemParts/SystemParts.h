#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include <type_traits>
#include "LibraryManager/Models/PartOptionSet.h"

namespace ondrix {

/// Names kinds of system parts: contacts, system calendars, calendar events,
/// reminders and system relationships.
class ONDRIX_LIBRARY_EXPORT SystemParts : public PartOptionSet<SystemParts> {
public:
    using PartOptionSet::PartOptionSet;

    static const SystemParts contact;
    static const SystemParts calendar;
    static const SystemParts calendarEvent;
    static const SystemParts reminder;
    static const SystemParts relationship;
    static const SystemParts all;
    static const SystemParts none;

    /// The single kind a word names once lower-cased: "contact",
    /// "calendarevent" or "reminder"; none for any other text. No word names
    /// the calendar or relationship kinds. Nothing is trimmed.
    [[nodiscard]] static std::optional<SystemParts> fromStringValue(const QString &stringValue);
};

inline constexpr SystemParts SystemParts::contact = SystemParts(qint64(1));
inline constexpr SystemParts SystemParts::calendar = SystemParts(qint64(2));
inline constexpr SystemParts SystemParts::calendarEvent = SystemParts(qint64(4));
inline constexpr SystemParts SystemParts::reminder = SystemParts(qint64(8));
inline constexpr SystemParts SystemParts::relationship = SystemParts(qint64(16));
inline constexpr SystemParts SystemParts::all = SystemParts(qint64(31));
inline constexpr SystemParts SystemParts::none = SystemParts(qint64(0));

[[nodiscard]] inline qint64 rawValue(SystemParts parts) {
    return parts.rawValue();
}

[[nodiscard]] inline std::optional<SystemParts> fromRawValue(std::type_identity<SystemParts>, qint64 rawValue) {
    return SystemParts(rawValue);
}

} // namespace ondrix
