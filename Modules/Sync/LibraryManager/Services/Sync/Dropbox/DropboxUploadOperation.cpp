/*
 * Turns change sets, blobs or bundles into files in memory and sends them to Dropbox in small
 * batches. begin() has the subclass's generateDropboxFiles() make the whole list, which is then
 * cut up; runNextBatch() sends one batch through upload() and is called again from its completion
 * until nothing is left, an error arrives or the operation is interrupted. Within a batch the
 * uploads share one error slot, and a dispatch group waits for all of them. The subclasses differ
 * in what they generate and in whether an unreadable item fails the operation or is skipped.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxUploadOperation.h"

#include <mutex>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Services/Sync/Dropbox/AuthorizedDropboxClient.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPayloadFile.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dropbox/DropboxUserClient.h"

namespace ondrix {

// The batches still to send. The completion callbacks pass one shared instance along, so it lives
// as long as the chain does.
struct DropboxUploadOperation::Batches {
    QList<QList<DropboxFile>> remaining;
};

namespace {

// The first error of one batch. The mutex lets upload callbacks write it from different threads,
// and shared ownership keeps it alive until the group's notification has read it.
struct UploadErrorSlot {
    std::mutex mutex;
    orvex::ErrorPointer error;
};

QString describe(const QList<DropboxFile> &files) {
    QStringList paths;
    for (const DropboxFile &file : files)
        paths.append(file.path);
    return paths.join(QStringLiteral(", "));
}

} // namespace

DropboxUploadOperation::DropboxUploadOperation() = default;
DropboxUploadOperation::~DropboxUploadOperation() = default;

void DropboxUploadOperation::begin() {
    try {
        m_files = generateDropboxFiles();
    } catch (...) {
        // Must run inside the handler, because fromCurrentException() rethrows the exception in
        // flight. The return keeps uploadDropboxFiles() from ending the operation a second time.
        end(DropboxServiceOperationError::fromCurrentException());
        return;
    }
    uploadDropboxFiles();
}

void DropboxUploadOperation::uploadDropboxFiles() {
    // Having nothing to send ends the operation without an error, for instance when the filter
    // leaves no change set over.
    if (!m_files || m_files->isEmpty()) {
        end();
        return;
    }
    ORVEX_LOG_TRACE(QStringLiteral("Beginning upload of dropbox files: ") + describe(*m_files));
    auto batches = std::make_shared<Batches>();
    // mid() stops at the end of the list, so five files give batches of 2, 2 and 1.
    for (qsizetype start = 0; start < m_files->size(); start += batchSize)
        batches->remaining.append(m_files->mid(start, batchSize));
    runNextBatch(batches);
}

void DropboxUploadOperation::runNextBatch(const std::shared_ptr<Batches> &batches) {
    // Interruption is noticed here, between batches; uploads already started are not cancelled. As
    // this test precedes the one for an empty queue, an interruption during the last batch still
    // ends the operation as interrupted.
    if (isInterrupted()) {
        end(orvex::AsynchronousOperationError::interrupted());
        return;
    }
    if (batches->remaining.isEmpty()) {
        end();
        return;
    }
    const QList<DropboxFile> batch = batches->remaining.takeFirst();
    // The callback holds the operation weakly, so a pending upload does not keep it alive; if it
    // is gone by then, the chain simply stops.
    const std::weak_ptr<DropboxUploadOperation> weakSelf =
        std::static_pointer_cast<DropboxUploadOperation>(shared_from_this());
    upload(batch, [weakSelf, batches](orvex::ErrorPointer error) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        if (error)
            self->end(std::move(error));
        else
            self->runNextBatch(batches);
    });
}

// Starts every file of the batch without waiting in between and calls completionHandler once,
// after the last answer, with the recorded error or null. Without a client it ends the operation
// itself and drops the handler, so runNextBatch() is not called again.
void DropboxUploadOperation::upload(const QList<DropboxFile> &files,
                                    std::function<void(orvex::ErrorPointer)> completionHandler) {
    // Fetched anew for each batch, so a client that is no longer available by the second batch
    // ends the operation with missingAuthentication.
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(std::make_shared<DropboxServiceOperationError>(DropboxServiceOperationError::Case::missingAuthentication));
        return;
    }
    ORVEX_LOG_TRACE("Uploading batch of dropbox files");
    const auto slot = std::make_shared<UploadErrorSlot>();
    const platform::DispatchGroup group;
    // All entries are made before notify() and before the first upload. With an empty group the
    // notification would fire at once, and entering one by one in the upload loop could let a
    // quick first answer empty the group too early.
    for (qsizetype index = 0; index < files.size(); ++index)
        group.enter();
    group.notify(platform::DispatchQueue::global(platform::QualityOfService::userInitiated),
                 [slot, completionHandler = std::move(completionHandler)] {
                     // The error is copied out under the lock and the handler runs after its
                     // release, since the handler may go on to start the whole next batch.
                     orvex::ErrorPointer error;
                     {
                         const std::lock_guard lock(slot->mutex);
                         error = slot->error;
                     }
                     completionHandler(error);
                 });
    for (const DropboxFile &file : files) {
        ORVEX_LOG_VERBOSE(QStringLiteral("Uploading dropbox file ") + file.path);
        platform::DropboxUploadArg arg;
        arg.path = file.path;
        arg.mode = platform::DropboxUploadArg::WriteMode::overwrite;
        arg.autorename = false;
        arg.mute = true;
        arg.strictConflict = false;
        const QString path = file.path;
        // The callback owns copies of the slot, the group and the path, because upload() returns
        // to its caller before the answers need to have come in.
        client->upload(arg, file.contents, [slot, group, path](std::optional<platform::DropboxMetadata> metadata,
                                                               platform::DropboxCallErrorPointer error) {
            ORVEX_LOG_VERBOSE(QStringLiteral("Uploaded dropbox file ") + path);
            {
                const std::lock_guard lock(slot->mutex);
                // The first failure to arrive wins; a second one in the same batch is dropped. An
                // answer with neither metadata nor error counts as a failure too, reported as
                // batchUploadError.
                if (!slot->error) {
                    if (error)
                        slot->error = std::make_shared<DropboxServiceOperationError>(
                            DropboxServiceOperationError::callError(DropboxServiceOperationError::Case::uploadError, error));
                    else if (!metadata)
                        slot->error = std::make_shared<DropboxServiceOperationError>(
                            DropboxServiceOperationError::Case::batchUploadError);
                }
            }
            // Left after the result is stored; leaving earlier could let the notification read the
            // slot before this error is in it.
            group.leave();
        });
    }
}

// -- Change sets -----------------------------------------------------------------

DropboxUploadChangesOperation::DropboxUploadChangesOperation(QString rootDropboxPath, QString storeIdentifier,
                                                             QString deviceIdentifier,
                                                             QList<ChangeSetPayload> changeSetPayloads,
                                                             PriorToUploadFilter priorToUploadFilterBlock)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_storeIdentifier(std::move(storeIdentifier)),
      m_deviceIdentifier(std::move(deviceIdentifier)), m_changeSetPayloads(std::move(changeSetPayloads)),
      m_filter(std::move(priorToUploadFilterBlock)) {}

QList<DropboxFile> DropboxUploadChangesOperation::generateDropboxFiles() {
    QSet<QString> identifiers;
    for (const ChangeSetPayload &payload : std::as_const(m_changeSetPayloads))
        identifiers.insert(payload.changeSetIdentifier());
    // Without a filter every change set is uploaded. The filter's answer serves just for lookup,
    // so files keep the payloads' order: for payloads a, b, c and an answer of {c, a}, the files
    // are a, then c.
    const QSet<QString> toUpload = m_filter ? m_filter(m_deviceIdentifier, identifiers) : identifiers;
    QList<DropboxFile> files;
    for (const ChangeSetPayload &payload : std::as_const(m_changeSetPayloads)) {
        if (!toUpload.contains(payload.changeSetIdentifier()))
            continue;
        // One change set that cannot be encoded throws away the whole list, so none of the others
        // is uploaded either.
        const std::optional<QByteArray> contents = zippedJSONData(payload.propertyDictionary());
        if (!contents)
            throw DropboxServiceOperationError::failedJSONGeneration(
                QStringLiteral("Could not generate zipped json data from property list: ") + payload.changeSetIdentifier());
        files.append({changeSetDropboxPath(m_rootDropboxPath, m_storeIdentifier, payload.changeSetIdentifier()), *contents});
    }
    return files;
}

// -- Blobs --------------------------------------------------------------------------

DropboxUploadBlobsOperation::DropboxUploadBlobsOperation(QString rootDropboxPath, std::shared_ptr<Store> store,
                                                         QString storeIdentifier, QStringList blobIdentifiers)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_store(std::move(store)),
      m_storeIdentifier(std::move(storeIdentifier)), m_blobIdentifiers(std::move(blobIdentifiers)) {}

DropboxUploadBlobsOperation::~DropboxUploadBlobsOperation() = default;

QList<DropboxFile> DropboxUploadBlobsOperation::generateDropboxFiles() {
    QList<DropboxFile> files;
    for (const QString &identifier : std::as_const(m_blobIdentifiers)) {
        QByteArray contents;
        // Tells a failed read from a blob that is really empty: empty contents with read set are
        // still uploaded as an empty file.
        bool read = false;
        try {
            // A null store leaves read false, so each blob is logged and skipped and the operation
            // ends with nothing to send.
            if (m_store) {
                contents = m_store->blobDataAtPath(identifier);
                read = true;
            }
        } catch (const std::exception &) {
            read = false;
        }
        if (!read) {
            ORVEX_LOG_ERROR(QStringLiteral("Could not get data from store and blob with identifiers: ") + m_storeIdentifier
                            + QStringLiteral("/blobs/") + identifier);
            continue;
        }
        files.append({blobDropboxPath(m_rootDropboxPath, m_storeIdentifier, identifier), contents});
    }
    return files;
}

// -- Bundles --------------------------------------------------------------------------

DropboxUploadBundlePayloadOperation::DropboxUploadBundlePayloadOperation(QString rootDropboxPath, QString storeIdentifier,
                                                                         ChangeSetBundlePayload bundlePayload)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_storeIdentifier(std::move(storeIdentifier)),
      m_bundlePayload(std::move(bundlePayload)) {}

// Makes a single file, hence a single batch. An encoding failure throws and reaches begin(), which
// ends the operation with that error.
QList<DropboxFile> DropboxUploadBundlePayloadOperation::generateDropboxFiles() {
    const std::optional<QByteArray> contents = zippedJSONData(m_bundlePayload.propertyDictionary());
    if (!contents)
        throw DropboxServiceOperationError::failedJSONGeneration(
            QStringLiteral("Could not generate zipped json data change sets for bundle ") + m_bundlePayload.bundleIdentifier());
    ORVEX_LOG_VERBOSE(QStringLiteral("Creating new Dropbox file with bundle payload: ") + m_bundlePayload.bundleIdentifier());
    // The outer braces build the list, the inner ones its one file from path and contents.
    return {{bundlePayloadDropboxPath(m_rootDropboxPath, m_storeIdentifier, m_bundlePayload.bundleIdentifier()), *contents}};
}

DropboxUploadBundleMetadataOperation::DropboxUploadBundleMetadataOperation(QString rootDropboxPath, QString storeIdentifier,
                                                                           ChangeSetBundleMetadataPayload metadataPayload)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_storeIdentifier(std::move(storeIdentifier)),
      m_metadataPayload(std::move(metadataPayload)) {}

// Works like the payload upload but writes to the metadata path. The two are separate operations,
// and nothing here orders one after the other.
QList<DropboxFile> DropboxUploadBundleMetadataOperation::generateDropboxFiles() {
    const std::optional<QByteArray> contents = zippedJSONData(m_metadataPayload.propertyDictionary());
    if (!contents)
        throw DropboxServiceOperationError::failedJSONGeneration(
            QStringLiteral("Could not generate zipped json data change set ids for bundle ")
            + m_metadataPayload.bundleIdentifier());
    ORVEX_LOG_VERBOSE(QStringLiteral("Creating new Dropbox file with bundle metadata: ")
                      + m_metadataPayload.bundleIdentifier());
    return {{bundleMetadataDropboxPath(m_rootDropboxPath, m_storeIdentifier, m_metadataPayload.bundleIdentifier()),
             *contents}};
}

} // namespace ondrix
