#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "NSItemProvider/Destination.h"

namespace ondrix {

/// One read of the note a window reopens, away from the main thread: the
/// first of the remembered notes that is still there (not deleted, not
/// hidden, in a project that is not hidden), with its paragraphs.
///
/// The read opens each project's store afresh on the reading thread, a
/// connection of its own that it closes again, so nothing of the library
/// the main thread uses is touched from there. Everything the main thread
/// knows (where the stores are, the device) is handed over when it is made.
class ONDRIX_SHARE_KIT_EXPORT ShareNoteRead {
public:
    /// A remembered note and where its project's store lies.
    struct Candidate {
        QUrl storeLocation;
        QString storeIdentifier;
        QString noteIdentifier;
    };

    ShareNoteRead(QList<Candidate> candidates, std::optional<Device> device);
    ShareNoteRead(const ShareNoteRead &) = delete;
    ShareNoteRead &operator=(const ShareNoteRead &) = delete;
    ~ShareNoteRead();

    /// Reads, once, on the calling thread.
    void run();
    /// Asks the read to stop before its next note; from any thread. The
    /// note being read when it is asked is read to its end.
    void requestCancel() { m_cancelRequested.store(true); }
    [[nodiscard]] bool isCancelled() const { return m_cancelRequested.load(); }
    /// Blocks until `run` has returned (at once when it has).
    void waitUntilFinished();
    [[nodiscard]] bool isFinished() const { return m_finished.load(); }
    /// The note found, with its paragraphs and its store's identifier; none
    /// when no remembered note is there any more. Meaningful once finished.
    [[nodiscard]] const std::optional<Destination> &destination() const { return m_destination; }

    /// Run on the reading thread before and after every read (after it
    /// before it counts as finished); none unless set. A caller can hold
    /// reads back there, to act while one is under way, and tell when one
    /// has ended.
    static void setReadHooks(std::function<void()> before, std::function<void()> after);

private:
    [[nodiscard]] std::optional<Destination> read(const Candidate &candidate) const;

    QList<Candidate> m_candidates;
    std::optional<Device> m_device;
    std::optional<Destination> m_destination;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
};

} // namespace ondrix
