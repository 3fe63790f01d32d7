#pragma once

namespace orvex {

/// How far a committed transaction is on disk when the commit returns.
enum class CommitDurability {
    /// Synced to disk: it survives a power cut. For files that are the truth.
    synced,
    /// Written, and synced only when the log is checkpointed: it survives the
    /// program's crash or kill, while a power cut can take back the latest
    /// commits (write-ahead logging keeps the file whole either way). For
    /// files made again from others, which catch up on what they lost.
    survivesCrash,
};

} // namespace orvex
