#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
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

} // namespace
