#pragma once

namespace orvex {

/// Which way a search through text goes from where it starts.
enum class SearchDirection {
    forward,
    backward,
};

} // namespace orvex
