#pragma once
#include "OrvexFoundationExport.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace orvex {

namespace detail {

/// The processors this process may use, counted once.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::size_t concurrentMapProcessorCount();

/// Runs `work` on the calling thread and on up to `helpers` threads of the
/// process's worker pool, and returns once every run of it has ended.
/// Helpers that are not free by the time the calling thread is done are not
/// waited for: each run of `work` takes whatever is left to do.
ORVEX_FOUNDATION_EXPORT void runWithHelpers(std::size_t helpers, const std::function<void()> &work);

} // namespace detail

/// What `concurrentMap` gives for one index: the value, or the exception
/// computing it threw (rethrown by `get`).
template <typename T>
struct ORVEX_FOUNDATION_EXPORT ConcurrentResult {
    std::optional<T> value;
    std::exception_ptr error;

    /// The value; throws what computing it threw.
    T &get() {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

/// `transform(i)` for every index below `count`, each on whichever of a few
/// threads is free (the calling one and pooled helpers: a first upload or
/// download calls this once per batch, and making threads each time cost
/// more than small batches' work), the results in index order. For work that
/// needs no shared state (decoding, compressing): the calling thread waits
/// until every index is done, and an exception of one index is kept for
/// that index only. One index or one processor: everything runs on the
/// calling thread.
template <typename T, typename Transform>
[[nodiscard]] std::vector<ConcurrentResult<T>> concurrentMap(std::size_t count, const Transform &transform) {
    std::vector<ConcurrentResult<T>> results(count);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t index = next++; index < count; index = next++) {
            try {
                results[index].value.emplace(transform(index));
            } catch (...) {
                results[index].error = std::current_exception();
            }
        }
    };
    constexpr std::size_t maximumThreads = 8;
    const std::size_t threads = std::min({count, detail::concurrentMapProcessorCount(), maximumThreads});
    if (threads <= 1)
        work();
    else
        detail::runWithHelpers(threads - 1, work);
    return results;
}

/// `transform(i)` for every index below `count`, in slices of `sliceSize`
/// indexes that run as `concurrentMap` runs its indexes (one slice runs on
/// the calling thread): for many small pieces of work, where one index each
/// would cost more in handing out than in the work. The values come in index
/// order in a `Container` (a QList or a std::vector); when transforms threw,
/// the exception of the first such index is rethrown.
template <typename Container, typename Transform>
[[nodiscard]] Container concurrentMapInSlices(std::size_t count, std::size_t sliceSize, const Transform &transform) {
    sliceSize = std::max<std::size_t>(sliceSize, 1);
    auto slices = concurrentMap<Container>((count + sliceSize - 1) / sliceSize, [&](std::size_t slice) {
        Container part;
        const std::size_t end = std::min(count, (slice + 1) * sliceSize);
        part.reserve(decltype(part.size())(end - slice * sliceSize));
        for (std::size_t index = slice * sliceSize; index < end; ++index)
            part.push_back(transform(index));
        return part;
    });
    Container values;
    values.reserve(decltype(values.size())(count));
    for (ConcurrentResult<Container> &slice : slices)
        for (auto &value : slice.get())
            values.push_back(std::move(value));
    return values;
}

} // namespace orvex
