/*
 * Performs one note write on whichever thread calls run. The plan is completed and counted, then
 * handed to NoteWriter, whose step callback leads to stepDone; an exception thrown there carries a
 * cancel out of the writer. Every way out becomes an outcome, published for waiting threads once
 * the store is closed.
 */
#include "Sources/Controller/ShareNoteWrite.h"

#include "LibraryManager/Components/BucketManager/Store.h"

namespace ondrix {

namespace {

/// Thrown between two records to roll the write back when a cancel was asked for.
struct ShareNoteWriteCancelled {};

} // namespace

ShareNoteWrite::ShareNoteWrite(std::shared_ptr<Store> store, Plan plan, std::function<void(Plan &)> prepare)
    : m_store(std::move(store)), m_plan(std::move(plan)), m_prepare(std::move(prepare)) {
    // With a prepare step the count stays 0 until run has finished the plan.
    if (!m_prepare)
        m_recordCount.store(NoteWriter::recordCount(m_plan));
}

ShareNoteWrite::~ShareNoteWrite() = default;

void ShareNoteWrite::stepDone(const std::function<void()> &progressed) {
    m_written.fetch_add(1);
    if (progressed)
        progressed();
    // A cancel seen after the third record leaves m_written at 3.
    if (m_cancelRequested.load())
        throw ShareNoteWriteCancelled();
}

ShareNoteWrite::Outcome ShareNoteWrite::run(const std::function<void()> &progressed) {
    Outcome outcome = Outcome::failed;
    QString failure;
    try {
        if (m_cancelRequested.load())
            throw ShareNoteWriteCancelled();
        if (m_prepare) {
            m_prepare(m_plan);
            m_recordCount.store(NoteWriter::recordCount(m_plan));
        }
        NoteWriter::writeNote(*m_store, m_plan, [&] { stepDone(progressed); });
        outcome = Outcome::written;
    } catch (const ShareNoteWriteCancelled &) {
        outcome = Outcome::cancelled;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The store is closed on every way out, also when a write failed.
    try {
        // A throw here must not skip the publishing below, or waiters would block forever.
        m_store->tearDownNow();
    } catch (...) {
    }
    {
        const std::lock_guard lock(m_mutex);
        m_failure = failure;
        m_outcome.store(outcome);
        // Set under the mutex, so a waiter cannot miss the wake-up between its check and its
        // sleep; set last, so isFinished implies a valid outcome.
        m_finished.store(true);
    }
    m_finishedCondition.notify_all();
    return outcome;
}

void ShareNoteWrite::waitUntilFinished() {
    std::unique_lock lock(m_mutex);
    m_finishedCondition.wait(lock, [&] { return m_finished.load(); });
}

QString ShareNoteWrite::failure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

} // namespace ondrix
