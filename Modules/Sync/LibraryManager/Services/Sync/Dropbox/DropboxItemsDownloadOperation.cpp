/*
 * Fetches Dropbox files batch after batch and passes each file's bytes to a subclass for
 * conversion. begin() gathers the paths through the provider and dropboxPath() and cuts them into
 * batches; runNextBatch() and downloadBatch() then call each other until no batch is left or an
 * error ends the operation. A dispatch group counts the unfinished files of the running batch, and
 * a shared slot holds its error. Subclasses finish in endDownloads(), and endAfterHandingOver()
 * turns exceptions from that last step into the operation's outcome.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxItemsDownloadOperation.h"

#include <mutex>
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/Dropbox/AuthorizedDropboxClient.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dropbox/DropboxUserClient.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

// The batches not started yet, shared by the callbacks that carry the loop from one batch to the
// next.
struct DropboxItemsDownloadOperation::Batches {
    QList<QStringList> remaining;
};

namespace {

/// The first error of one batch; answers and conversions reach it from
/// different threads.
struct BatchErrorSlot {
    std::mutex mutex;
    orvex::ErrorPointer error;

    [[nodiscard]] bool isSet() {
        const std::lock_guard lock(mutex);
        return error != nullptr;
    }
    // With `replace` the new error wins over a stored one. Conversion failures use it and so
    // displace a call error of the same batch, while call errors only fill an empty slot.
    void store(orvex::ErrorPointer value, bool replace) {
        const std::lock_guard lock(mutex);
        if (replace || !error)
            error = std::move(value);
    }
    [[nodiscard]] orvex::ErrorPointer take() {
        const std::lock_guard lock(mutex);
        return error;
    }
};

} // namespace

DropboxItemsDownloadOperation::DropboxItemsDownloadOperation(QString rootDropboxPath, IdentifiersProvider identifiersProvider)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_identifiersProvider(std::move(identifiersProvider)) {}

DropboxItemsDownloadOperation::~DropboxItemsDownloadOperation() = default;

const std::shared_ptr<platform::OperationQueue> &DropboxItemsDownloadOperation::processingQueue() {
    // A function-local static is initialised once even when several threads get here together, so
    // a second queue cannot appear.
    static const std::shared_ptr<platform::OperationQueue> queue = [] {
        auto made = platform::OperationQueue::create();
        made->setMaxConcurrentOperationCount(1);
        return made;
    }();
    return queue;
}

void DropboxItemsDownloadOperation::begin() {
    ORVEX_LOG_TRACE("Beginning Dropbox Download Operation");
    downloadItems();
}

void DropboxItemsDownloadOperation::downloadItems() {
    QList<IdentifierPair> pairs;
    // An exception of the provider becomes the operation's error here instead of escaping from
    // begin().
    try {
        if (m_identifiersProvider)
            pairs = m_identifiersProvider();
    } catch (...) {
        end(DropboxServiceOperationError::fromCurrentException());
        return;
    }
    QStringList paths;
    paths.reserve(pairs.size());
    for (const IdentifierPair &pair : std::as_const(pairs))
        paths.append(dropboxPath(pair));
    // Nothing to fetch is not an error: the subclass still gets its endDownloads() call.
    if (paths.isEmpty()) {
        endDownloads();
        return;
    }
    ORVEX_LOG_TRACE("Downloading dropbox files");
    auto batches = std::make_shared<Batches>();
    // A size below one would keep `start` from advancing, and the loop would not end. With 65
    // paths and the default size of 30 the batches hold 30, 30 and 5 paths.
    const qsizetype size = std::max<qsizetype>(1, downloadBatchSize());
    for (qsizetype start = 0; start < paths.size(); start += size)
        batches->remaining.append(paths.mid(start, size));
    runNextBatch(batches);
}

void DropboxItemsDownloadOperation::runNextBatch(const std::shared_ptr<Batches> &batches) {
    // Tested before each batch and once more before the results are handed over, so an
    // interruption during the last batch still ends in an error.
    if (isInterrupted()) {
        end(orvex::AsynchronousOperationError::interrupted());
        return;
    }
    if (batches->remaining.isEmpty()) {
        endDownloads();
        return;
    }
    const QStringList batch = batches->remaining.takeFirst();
    const std::weak_ptr<DropboxItemsDownloadOperation> weakSelf =
        std::static_pointer_cast<DropboxItemsDownloadOperation>(shared_from_this());
    downloadBatch(batch, [weakSelf, batches] {
        if (const auto self = weakSelf.lock())
            self->runNextBatch(batches);
    });
}

void DropboxItemsDownloadOperation::downloadBatch(const QStringList &paths, std::function<void()> success) {
    ORVEX_LOG_TRACE("Downloading next batch");
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(std::make_shared<DropboxServiceOperationError>(DropboxServiceOperationError::Case::missingAuthentication));
        return;
    }
    if (paths.isEmpty()) {
        success();
        return;
    }
    const auto slot = std::make_shared<BatchErrorSlot>();
    const platform::DispatchGroup group;
    // All files enter the group before notify() is registered and before a download starts; a
    // group that is empty, if only for a moment, would report the batch as finished too early.
    // From here on each path has to leave the group exactly once.
    for (qsizetype index = 0; index < paths.size(); ++index)
        group.enter();
    const std::weak_ptr<DropboxItemsDownloadOperation> weakSelf =
        std::static_pointer_cast<DropboxItemsDownloadOperation>(shared_from_this());
    group.notify(platform::DispatchQueue::global(platform::QualityOfService::userInitiated),
                 [weakSelf, slot, success = std::move(success)] {
                     const auto self = weakSelf.lock();
                     if (!self)
                         return;
                     // Runs after the last file has left the group, its conversion included, so
                     // the error slot no longer changes.
                     if (orvex::ErrorPointer error = slot->take())
                         self->end(std::move(error));
                     else
                         success();
                 });
    for (const QString &path : paths) {
        ORVEX_LOG_VERBOSE(QStringLiteral("Downloading file: ") + path);
        client->download(path, [weakSelf, slot, group, path](std::optional<platform::DropboxDownloadResult> result,
                                                              platform::DropboxCallErrorPointer error) {
            ORVEX_LOG_VERBOSE(QStringLiteral("Dropbox download of ") + path + QStringLiteral(" finished with error ")
                              + (error ? error->description() : QStringLiteral("nil")));
            const auto self = weakSelf.lock();
            // Once an error is known, later answers are dropped unconverted, but they still have
            // to leave the group or the batch would hang.
            if (!self || slot->isSet()) {
                group.leave();
                return;
            }
            if (!error && result) {
                QByteArray contents = std::move(result->contents);
                // The group is left only when the conversion is over, and the strong `self` keeps
                // the operation alive until then.
                processingQueue()->addOperation([self, slot, group, path, contents] {
                    try {
                        self->processDownloadedFile(path, contents);
                    } catch (...) {
                        slot->store(DropboxServiceOperationError::fromCurrentException(), true);
                    }
                    group.leave();
                });
                return;
            }
            // An answer with neither error nor result counts as an unreadable file. A path that is
            // not found, or is not a file, stores nothing, so its batch can still succeed.
            if (!error) {
                slot->store(std::make_shared<DropboxServiceOperationError>(DropboxServiceOperationError::unreadableFile(path)),
                            false);
            } else if (!error->isLookupNotFoundOrNotFile()) {
                slot->store(std::make_shared<DropboxServiceOperationError>(DropboxServiceOperationError::callError(
                                DropboxServiceOperationError::Case::downloadError, error)),
                            false);
            }
            group.leave();
        });
    }
}

// A missing store needs its own handler, as the catch-all would turn it into a failure. In that
// case control falls through to the plain end() at the bottom, just as when `handOver` returns
// normally.
void DropboxItemsDownloadOperation::endAfterHandingOver(const std::function<void()> &handOver) {
    try {
        handOver();
    } catch (const CloudServiceDownloadError &error) {
        if (error.errorCase() != CloudServiceDownloadError::Case::missingStore) {
            end(std::make_shared<CloudServiceDownloadError>(error));
            return;
        }
        ORVEX_LOG_WARNING("Missing store encountered during dropbox download. Ignoring.");
    } catch (...) {
        end(DropboxServiceOperationError::fromCurrentException());
        return;
    }
    end();
}

} // namespace ondrix
