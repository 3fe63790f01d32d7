#include "ImportExport/ImportIntoLibrary.h"
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include "ImportExport/Importer.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"

namespace ondrix {

namespace {

/// Thrown into the reading thread's importer when the adding side stopped,
/// so the importer unwinds as after any error of its own.
struct ImportIntoLibraryStopped {};

/// The batches read and not yet added. Reading runs at most `capacity`
/// batches ahead of adding, so an import still holds about two batches at
/// a time.
class ImportIntoLibraryQueue {
public:
    static constexpr size_t capacity = 1;

    /// Waits for room; throws ImportIntoLibraryStopped once adding stopped.
    void push(QList<ImportProduct> &&batch) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_batches.size() < capacity || m_stopped; });
        if (m_stopped)
            throw ImportIntoLibraryStopped{};
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
    }

    /// The next batch; none when reading ended and every batch was taken.
    std::optional<QList<ImportProduct>> pop() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_batches.empty() || m_readingEnded; });
        if (m_batches.empty())
            return std::nullopt;
        QList<ImportProduct> batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return batch;
    }

    void endReading(std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        m_readingEnded = true;
        m_readingError = std::move(error);
        m_changed.notify_all();
    }

    /// Adding stopped: the batches read and not added are dropped (their
    /// staging folders go with them), and reading stops at its next batch.
    void stop() {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_batches.clear();
        m_changed.notify_all();
    }

    [[nodiscard]] std::exception_ptr readingError() {
        std::lock_guard lock(m_mutex);
        return m_readingError;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QList<ImportProduct>> m_batches;
    bool m_readingEnded = false;
    bool m_stopped = false;
    std::exception_ptr m_readingError;
};

} // namespace

// Reading and converting the next batch takes about a tenth of what adding
// one takes; on a thread of its own it happens while the previous batch is
// added instead of before it. The library is written only on the calling
// thread.
void importIntoLibrary(UIDatabase &database, Importer &importer, const ImportSource &source,
                       const ImportDestination &destination, const std::optional<Category> &fallbackCategory,
                       const std::optional<QVariantMap> &options, qsizetype batchSize) {
    UIDatabaseImportBatches batches(database, fallbackCategory);
    ImportIntoLibraryQueue queue;
    std::thread reader([&] {
        std::exception_ptr error;
        try {
            importer.importInBatches(source, destination, options, batchSize,
                                     [&](QList<ImportProduct> &&products) { queue.push(std::move(products)); });
        } catch (const ImportIntoLibraryStopped &) {
        } catch (...) {
            error = std::current_exception();
        }
        queue.endReading(error);
    });
    try {
        while (std::optional<QList<ImportProduct>> batch = queue.pop())
            batches.add(*batch);
    } catch (...) {
        queue.stop();
        reader.join();
        throw;
    }
    reader.join();
    if (const std::exception_ptr error = queue.readingError())
        std::rethrow_exception(error);
}

} // namespace ondrix
