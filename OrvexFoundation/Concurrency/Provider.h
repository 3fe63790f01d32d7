#pragma once
#include "OrvexFoundationExport.h"
#include <memory>
#include <mutex>
#include <optional>

namespace orvex {

/// A shared cell holding an optional value, handed between operations that
/// run one after the other on different queues: an earlier one fills it, a
/// later one reads it. Copies share the cell. Reads and writes are locked, so
/// a reader on another thread sees either the old or the new value whole.
template <typename T>
class ORVEX_FOUNDATION_EXPORT Provider {
public:
    /// An empty cell.
    Provider() : d(std::make_shared<Cell>()) {}
    explicit Provider(std::optional<T> value) : Provider() { d->value = std::move(value); }

    [[nodiscard]] std::optional<T> value() const {
        const std::lock_guard lock(d->mutex);
        return d->value;
    }
    void setValue(std::optional<T> value) {
        const std::lock_guard lock(d->mutex);
        d->value = std::move(value);
    }

    /// Whether two providers share one cell.
    friend bool operator==(const Provider &a, const Provider &b) { return a.d == b.d; }

private:
    struct Cell {
        mutable std::mutex mutex;
        std::optional<T> value;
    };
    std::shared_ptr<Cell> d;
};

} // namespace orvex
