#pragma once
#include "OrvexFoundationExport.h"
#include <optional>
#include <utility>

namespace orvex {

/// A change to an optional value that can also mean "no change": leave the
/// value as it is, clear it, or set it to the carried value.
template <typename T>
class ORVEX_FOUNDATION_EXPORT Update {
public:
    enum class Kind { unchanged, clear, set };

    /// Leaves the value unchanged.
    Update() = default;
    static Update unchanged() { return Update(); }
    static Update clear() { return Update(Kind::clear, std::nullopt); }
    static Update set(T value) { return Update(Kind::set, std::move(value)); }
    /// Makes the target equal `value`: set when present, cleared when absent.
    static Update forUpdateToOptional(std::optional<T> value) {
        return value ? set(std::move(*value)) : clear();
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isUnchanged() const { return m_kind == Kind::unchanged; }
    /// The value of a `set` update; none for the other two.
    [[nodiscard]] const std::optional<T> &value() const { return m_value; }

    /// Applies the update to `target`.
    void apply(std::optional<T> &target) const {
        if (m_kind != Kind::unchanged)
            target = m_value;
    }

    friend bool operator==(const Update &, const Update &) = default;

private:
    Update(Kind kind, std::optional<T> value) : m_kind(kind), m_value(std::move(value)) {}

    Kind m_kind = Kind::unchanged;
    std::optional<T> m_value;
};

} // namespace orvex
