#pragma once
#include "OrvexFoundationExport.h"
#include <QSet>
#include <QString>

namespace orvex {

/// Gathers the folder flushes of the blob files the calling thread writes
/// into stores for as long as it lives (batches nest: the innermost one
/// gathers). Each blob's content still reaches the disk before the blob
/// takes its name, so a named blob is never cut short; only the flush that
/// makes the new names themselves survive a power loss waits for the end of
/// the batch, once per folder instead of once per blob. Records that refer
/// to these blobs are saved after `finish` (or the batch's end), so a power
/// cut before it loses at most blobs that nothing refers to yet.
class ORVEX_FOUNDATION_EXPORT BlobWriteBatch {
public:
    BlobWriteBatch();
    /// Finishes the batch.
    ~BlobWriteBatch();
    BlobWriteBatch(const BlobWriteBatch &) = delete;
    BlobWriteBatch &operator=(const BlobWriteBatch &) = delete;

    /// Flushes every folder a blob was written to since the batch began (or
    /// since the last `finish`).
    void finish();

    /// Called for a blob just renamed into `folderPath`: true when the
    /// calling thread's batch takes over flushing the folder, false when the
    /// writer must flush it now.
    [[nodiscard]] static bool deferFolderFlush(const QString &folderPath);

private:
    QSet<QString> m_folders;
    BlobWriteBatch *m_outer = nullptr;
};

} // namespace orvex
