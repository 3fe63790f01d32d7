#pragma once
#include <QHashFunctions>

namespace ondrix {

/// Where a store keeps its content: in memory only, or in its files.
enum class StorageType { inMemory, onDisk };

[[nodiscard]] inline size_t qHash(StorageType type, size_t seed = 0) {
    return ::qHash(static_cast<int>(type), seed);
}

} // namespace ondrix
