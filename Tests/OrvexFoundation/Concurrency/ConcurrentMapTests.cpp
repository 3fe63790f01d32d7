#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <QList>
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"

namespace {

TEST(ConcurrentMapTests, EveryIndexIsComputedOnceAndTheResultsKeepIndexOrder) {
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(5000)}) {
        const auto calls = std::make_unique<std::atomic<int>[]>(count + 1);
        auto results = orvex::concurrentMap<std::string>(count, [&](std::size_t index) {
            ++calls[index];
            return std::to_string(index * index);
        });
        ASSERT_EQ(results.size(), count);
        for (std::size_t index = 0; index < count; ++index) {
            EXPECT_EQ(calls[index].load(), 1) << index;
            EXPECT_FALSE(results[index].error) << index;
            EXPECT_EQ(results[index].get(), std::to_string(index * index)) << index;
        }
    }
}

TEST(ConcurrentMapTests, AnExceptionStaysWithItsIndexAndTheOthersAreStillComputed) {
    auto results = orvex::concurrentMap<int>(64, [](std::size_t index) {
        if (index % 10 == 3)
            throw std::runtime_error("index " + std::to_string(index));
        return int(index);
    });
    for (std::size_t index = 0; index < results.size(); ++index) {
        if (index % 10 == 3) {
            try {
                (void)results[index].get();
                ADD_FAILURE() << "no exception at " << index;
            } catch (const std::runtime_error &error) {
                EXPECT_EQ(std::string(error.what()), "index " + std::to_string(index));
            }
        } else {
            EXPECT_EQ(results[index].get(), int(index));
        }
    }
}

TEST(ConcurrentMapTests, SlicesGiveEveryValueOnceInIndexOrderAndTheFirstFailureInIndexOrder) {
    const struct {
        std::size_t count;
        std::size_t slice;
    } cases[] = {{0, 4}, {1, 4}, {7, 1}, {1000, 7}, {1000, 1000}, {1000, 5000}, {3, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " in slices of " + std::to_string(c.slice));
        const auto calls = std::make_unique<std::atomic<int>[]>(c.count + 1);
        const auto values = orvex::concurrentMapInSlices<std::vector<std::size_t>>(c.count, c.slice, [&](std::size_t index) {
            ++calls[index];
            return index * 3;
        });
        ASSERT_EQ(values.size(), c.count);
        for (std::size_t index = 0; index < c.count; ++index) {
            EXPECT_EQ(values[index], index * 3) << index;
            EXPECT_EQ(calls[index].load(), 1) << index;
        }
    }
    // Indexes 250 and 610 fail, in slices that may end in either order.
    try {
        (void)orvex::concurrentMapInSlices<QList<int>>(1000, 16, [](std::size_t index) {
            if (index == 610 || index == 250)
                throw std::runtime_error("index " + std::to_string(index));
            return int(index);
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()), "index 250");
    }
}

} // namespace
