#pragma once
#include <QFlags>
#include <QtGlobal>
#include <concepts>
#include <initializer_list>
#include <limits>
#include <optional>
#include <type_traits>

namespace orvex {

// Raw values of enumerations and option sets.
//
// Every type with a raw value follows one pattern: two free functions in the
// type's own namespace (or hidden friends of the class that nests it), which
// the framework finds by argument-dependent lookup:
//
//     namespace ondrix {
//     enum class SectionType : qint16 { onTheOndrix = 0, regular = 50 };
//     [[nodiscard]] qint16 rawValue(SectionType type);
//     [[nodiscard]] std::optional<SectionType> fromRawValue(std::type_identity<SectionType>, qint16 rawValue);
//     }
//
// The `std::type_identity` tag names the type to make, so the reverse
// function is found by lookup although its argument is a plain number or
// text. Callers write `orvex::fromRawValue<SectionType>(50)`.
// `caseWithRawValue` implements the reverse function from the list of cases.
//
// Qt option sets (`QFlags<E>`) are raw-representable as a whole: their raw
// value is the integer of all bits.

template <typename E>
[[nodiscard]] qint64 rawValue(QFlags<E> flags) {
    return qint64(flags.toInt());
}

template <typename E>
[[nodiscard]] std::optional<QFlags<E>> fromRawValue(std::type_identity<QFlags<E>>, qint64 rawValue) {
    using Int = typename QFlags<E>::Int;
    if (rawValue < qint64(std::numeric_limits<Int>::min()) || rawValue > qint64(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return QFlags<E>::fromInt(Int(rawValue));
}

/// A type with a raw value: `rawValue(value)` and
/// `fromRawValue(std::type_identity<T>{}, raw)` found by lookup.
template <typename T>
concept RawRepresentable = requires(const T &value) {
    rawValue(value);
    { fromRawValue(std::type_identity<T>{}, rawValue(value)) } -> std::same_as<std::optional<T>>;
};

/// The type of a raw-representable type's raw values.
template <RawRepresentable T>
using RawValueType = std::remove_cvref_t<decltype(rawValue(std::declval<const T &>()))>;

/// The case with the given raw value, or none when no case has it.
template <RawRepresentable T>
[[nodiscard]] std::optional<T> fromRawValue(const RawValueType<T> &raw) {
    return fromRawValue(std::type_identity<T>{}, raw);
}

/// The first of `cases` whose raw value equals `raw` (exactly: texts are
/// compared case-sensitively), or none.
template <typename T, typename Raw>
[[nodiscard]] std::optional<T> caseWithRawValue(const Raw &raw, std::initializer_list<T> cases) {
    for (const T &candidate : cases) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

} // namespace orvex
