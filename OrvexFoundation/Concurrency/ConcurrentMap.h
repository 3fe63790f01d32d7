#pragma once
#include "OrvexFoundationExport.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace orvex {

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
/// threads of its own is free, the results in index order. For work that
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
    const std::size_t threads = std::min({count, std::size_t(std::max(1U, std::thread::hardware_concurrency())), maximumThreads});
    std::vector<std::thread> helpers;
    for (std::size_t helper = 1; helper < threads; ++helper) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break;   // no thread to be had: the others, and this one, do it all
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return results;
}

} // namespace orvex
