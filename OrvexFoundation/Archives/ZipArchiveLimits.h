#pragma once
#include "OrvexFoundationExport.h"
#include <cstdint>

namespace orvex {

/// Bounds on what reading an archive may inflate to. Sizes are counted while
/// inflating; the sizes an archive's headers state are never trusted, since
/// they are whatever the archive's maker wrote.
struct ORVEX_FOUNDATION_EXPORT ZipArchiveLimits {
    /// The most one entry may inflate to (entries are read into memory).
    static constexpr std::uint64_t defaultMaximumEntrySize = std::uint64_t(1) << 30;        // 1 GiB
    /// The most all entries read through one archive may inflate to together.
    static constexpr std::uint64_t defaultMaximumTotalSize = std::uint64_t(16) << 30;       // 16 GiB
    /// The highest ratio of inflated to stored bytes, checked once an entry is
    /// past `ratioCheckThreshold`: deflate itself stops near 1030 to 1, so
    /// only a layered or forged entry goes beyond.
    static constexpr std::uint64_t defaultMaximumCompressionRatio = 1100;
    static constexpr std::uint64_t ratioCheckThreshold = std::uint64_t(1) << 20;           // 1 MiB
    /// The highest ratio of all bytes inflated through one archive to the
    /// archive file's size, checked once that total is past
    /// `archiveExpansionCheckThreshold`: many entries, each within the ratio
    /// and the sizes above, can still turn a few megabytes into gigabytes,
    /// while real archives (notes and pictures) expand a few times at most.
    static constexpr std::uint64_t defaultMaximumArchiveExpansionRatio = 200;
    static constexpr std::uint64_t defaultArchiveExpansionCheckThreshold = std::uint64_t(100) << 20;  // 100 MiB

    std::uint64_t maximumEntrySize = defaultMaximumEntrySize;
    std::uint64_t maximumTotalSize = defaultMaximumTotalSize;
    std::uint64_t maximumCompressionRatio = defaultMaximumCompressionRatio;
    std::uint64_t maximumArchiveExpansionRatio = defaultMaximumArchiveExpansionRatio;
    std::uint64_t archiveExpansionCheckThreshold = defaultArchiveExpansionCheckThreshold;
};

} // namespace orvex
