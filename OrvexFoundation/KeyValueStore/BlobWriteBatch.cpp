/*
 * Links each thread's live batches into a stack through thread-local `currentBatch`; folders
 * deferred to the top one are flushed by `finish`.
 */
#include "OrvexFoundation/KeyValueStore/BlobWriteBatch.h"
#include "OrvexFoundation/KeyValueStore/BlobFolder.h"
#include <utility>

namespace orvex {

namespace {

thread_local BlobWriteBatch *currentBatch = nullptr;

} // namespace

BlobWriteBatch::BlobWriteBatch() : m_outer(currentBatch) { currentBatch = this; }

// Batches must end in reverse order on their own thread, or `currentBatch` dangles.
BlobWriteBatch::~BlobWriteBatch() {
    currentBatch = m_outer;
    finish();
}

void BlobWriteBatch::finish() {
    // Emptied first, so the destructor after an explicit `finish` repeats no flush.
    const QSet<QString> folders = std::exchange(m_folders, {});
    for (const QString &folder : folders)
        detail::BlobFolder::flushFolder(folder);
}

bool BlobWriteBatch::deferFolderFlush(const QString &folderPath) {
    BlobWriteBatch *batch = currentBatch;
    if (!batch)
        return false;
    batch->m_folders.insert(folderPath);
    return true;
}

} // namespace orvex
