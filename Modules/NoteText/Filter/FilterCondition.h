#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace orvex {
class DayRange;
class Predicate;
}

namespace ondrix {

class Section;

/// How a single filter compares a field of the notes with its query. The raw
/// value of each case is its name; filter dictionaries store it.
enum class FilterCondition {
    contains,
    doesNotContain,
    equalTo,
    notEqualTo,
    startsWith,
    endsWith,
    greaterThan,
    lessThan,
    greaterThanOrEqualTo,
    lessThanOrEqualTo,
};

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(FilterCondition condition);
/// The exact case name only (case-sensitive).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<FilterCondition> fromRawValue(std::type_identity<FilterCondition>, const QString &rawValue);

/// The condition's words as descriptions put them before a query ("contains").
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString localizedDescription(FilterCondition condition);

/// The text test: false for every condition when either side is absent.
/// Case is ignored the way the current locale reads it.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool evaluate(FilterCondition condition, const std::optional<QString> &value,
                            const std::optional<QString> &against);

/// The day test of a note's days against a range, in the current time zone;
/// a note without a start date fails every condition.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool evaluate(FilterCondition condition, const Section &section, const orvex::DayRange &in);

/// The object-store predicate that compares the text attribute `key` with
/// `query`, ignoring case and diacritics. The query is a value of the
/// predicate, never part of a format or of SQL; only `equalTo` and
/// `notEqualTo` read "*" and "?" in it as wildcards. The ordering conditions
/// match nothing.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT orvex::Predicate predicate(FilterCondition condition, const QString &forKey, const QString &query);

} // namespace ondrix
