#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include "NSItemProvider/DecodedItem.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

class DecodedItemTextServices;
class SharedBlobJournal;
class Store;

/// One Insert of shared items that bring files or pictures into a store:
/// the items composed into note text on any thread, each file copied into
/// the store a piece at a time, each written down in the session's journal
/// before it goes in. It tells how far it is, so a window can show it, and
/// stops at the next piece of a copy when asked; what a stopped insertion
/// stored is left for the journal's discard.
class ONDRIX_SHARE_KIT_EXPORT SharedItemsInsertion {
public:
    enum class Outcome { composed, cancelled };

    /// The journal (none: nothing is written down) must outlive the run.
    SharedItemsInsertion(std::shared_ptr<Store> store, QList<DecodedItem> items,
                         std::shared_ptr<const DecodedItemTextServices> services, SharedBlobJournal *journal);
    SharedItemsInsertion(const SharedItemsInsertion &) = delete;
    SharedItemsInsertion &operator=(const SharedItemsInsertion &) = delete;
    ~SharedItemsInsertion();

    /// Whether inserting these items copies files or pictures into a store.
    [[nodiscard]] static bool bringsFilesIn(const QList<DecodedItem> &items);

    /// Composes the items, once. `progressed` runs on the composing thread
    /// after each piece copied.
    Outcome run(const std::function<void()> &progressed = {});
    /// Asks a running insertion to stop at its next piece; from any thread.
    void requestCancel() { m_cancelRequested.store(true); }
    /// Blocks until `run` has returned (at once when it has).
    void waitUntilFinished();
    [[nodiscard]] bool isFinished() const { return m_finished.load(); }
    /// What `run` gave; meaningful once finished.
    [[nodiscard]] Outcome outcome() const { return m_outcome.load(); }
    /// How far the copies are, from 0 to 1.
    [[nodiscard]] double fractionDone() const;
    /// The composed text; meaningful once finished with `composed`.
    [[nodiscard]] const platform::AttributedString &content() const { return m_content; }
    [[nodiscard]] const std::shared_ptr<Store> &store() const { return m_store; }

private:
    std::shared_ptr<Store> m_store;
    QList<DecodedItem> m_items;
    std::shared_ptr<const DecodedItemTextServices> m_services;
    SharedBlobJournal *m_journal = nullptr;
    qsizetype m_fileCount = 0;
    std::atomic<qsizetype> m_filesDone{0};
    std::atomic<double> m_currentFile{0};
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<Outcome> m_outcome{Outcome::cancelled};
    std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
    platform::AttributedString m_content;
};

} // namespace ondrix
