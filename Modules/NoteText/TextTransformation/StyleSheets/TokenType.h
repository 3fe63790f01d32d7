#pragma once

namespace ondrix {

/// The kinds of inline token: runs of note text drawn as labels.
enum class TokenType { tag, person, attachment };

} // namespace ondrix
