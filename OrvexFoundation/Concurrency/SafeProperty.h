#pragma once
#include "OrvexFoundationExport.h"
#include <functional>
#include <mutex>
#include <utility>

namespace orvex {

/// A lock-guarded box for state touched from several threads. Each read and
/// each write is atomic; a read followed by a write is not, which is what
/// `modify` is for.
template <typename T>
class ORVEX_FOUNDATION_EXPORT SafeProperty {
public:
    SafeProperty() = default;
    explicit SafeProperty(T value) : m_value(std::move(value)) {}
    SafeProperty(const SafeProperty &) = delete;
    SafeProperty &operator=(const SafeProperty &) = delete;

    /// A copy of the value.
    [[nodiscard]] T value() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void setValue(T value) {
        T previous = std::move(value);   // the old value is destroyed outside the lock
        {
            std::lock_guard lock(m_mutex);
            std::swap(m_value, previous);
        }
    }

    /// Runs `change` on the value under the lock and returns what it returns.
    /// `change` must not touch this property again.
    template <typename Function>
    auto modify(Function &&change) -> decltype(change(std::declval<T &>())) {
        std::lock_guard lock(m_mutex);
        return change(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace orvex
