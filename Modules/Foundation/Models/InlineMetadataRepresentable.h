#pragma once
#include <concepts>
#include "Models/InlineMetadata.h"

namespace ondrix {

/// A record that note text shows as inline metadata: `inlineMetadata()`
/// (tags, people and attachments).
template <typename T>
concept InlineMetadataRepresentable = requires(const T &value) {
    { value.inlineMetadata() } -> std::convertible_to<InlineMetadata>;
};

} // namespace ondrix
