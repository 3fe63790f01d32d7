#pragma once
#include "OndrixShareKitExport.h"
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include "LibraryManager/Components/BucketManager/NoteWriter.h"
#include "Models/Section.h"

namespace ondrix {

class Store;

/// One save of the shown note into its project's store: the records the
/// editors hold, taken on the main thread, written on any thread by the
/// library's note writer.
///
/// The write is one transaction of the store: a failure or a cancel at any
/// record leaves the store holding the whole previous note. The write counts
/// its records as it goes, so a window can show how far it is, and checks
/// between any two of them whether it was asked to stop.
class ONDRIX_SHARE_KIT_EXPORT ShareNoteWrite {
public:
    enum class Outcome { written, cancelled, failed };

    /// The note as the editors hold it, the version they started from and
    /// the paragraphs edited since.
    using Plan = NoteWriter::Change;

    /// `prepare`, when given, finishes the plan on the writing thread before
    /// anything is written: work that grows with the note stays off the
    /// window's thread.
    ShareNoteWrite(std::shared_ptr<Store> store, Plan plan, std::function<void(Plan &)> prepare = {});
    ShareNoteWrite(const ShareNoteWrite &) = delete;
    ShareNoteWrite &operator=(const ShareNoteWrite &) = delete;
    ~ShareNoteWrite();

    /// Writes the plan, once; closes the store afterwards whatever happened.
    /// `progressed` runs on the writing thread after each record.
    Outcome run(const std::function<void()> &progressed = {});

    /// Asks a running write to stop at its next record; from any thread.
    /// A write that has already committed stays written.
    void requestCancel() { m_cancelRequested.store(true); }
    /// Blocks until `run` has returned (at once when it has).
    void waitUntilFinished();
    [[nodiscard]] bool isFinished() const { return m_finished.load(); }
    /// What `run` gave; meaningful once finished.
    [[nodiscard]] Outcome outcome() const { return m_outcome.load(); }

    /// Records written so far, of about `recordCount()`; both only grow.
    [[nodiscard]] qsizetype recordsWritten() const { return m_written.load(); }
    [[nodiscard]] qsizetype recordCount() const { return m_recordCount.load(); }
    /// Why the write failed, for the log.
    [[nodiscard]] QString failure() const;
    /// The note as written (with its new edited date).
    [[nodiscard]] const Section &note() const { return m_plan.note; }
    [[nodiscard]] const std::shared_ptr<Store> &store() const { return m_store; }

private:
    void stepDone(const std::function<void()> &progressed);

    std::shared_ptr<Store> m_store;
    Plan m_plan;
    std::function<void(Plan &)> m_prepare;
    std::atomic<qsizetype> m_recordCount{0};
    std::atomic<qsizetype> m_written{0};
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<Outcome> m_outcome{Outcome::failed};
    mutable std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
    QString m_failure;
};

} // namespace ondrix
