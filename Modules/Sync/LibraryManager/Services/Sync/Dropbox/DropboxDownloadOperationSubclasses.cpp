/*
 * Gives the Dropbox downloads of change sets, bundle metadata, bundle payloads and blobs their
 * remote paths and turns each downloaded file into a result. Change sets and metadata are decoded
 * in memory, while bundles and blobs are written to a temporary folder owned by the operation and
 * handed on as file URLs. The base class collects the results and passes them to the download
 * handler. The folder is removed in end(), so a handler must be done with the files when it
 * returns.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxDownloadOperationSubclasses.h"

#include <QDir>
#include <QUuid>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPayloadFile.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/FileSystem/AtomicFileWrite.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

namespace {

// Unzips and parses a payload. A file that cannot be read throws the unreadableFile case with its
// path, which the change-set download picks out to skip that file.
QVariantMap payloadDictionary(const QString &path, const QByteArray &contents) {
    std::optional<QVariantMap> dictionary = dictionaryWithZippedJSONData(contents);
    if (!dictionary)
        throw DropboxServiceOperationError::unreadableFile(path);
    return std::move(*dictionary);
}

// Only makes up a unique path; the folder itself is created later with mkpath(), when it is
// needed.
QUrl freshTemporaryFolder() {
    return QUrl::fromLocalFile(QDir::temp().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

QString freshFileName() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void removeFolder(const QUrl &url) { QDir(url.toLocalFile()).removeRecursively(); }

/// Writes a temporary file; throws the file system's failure as a Dropbox one.
void writeTemporaryFile(const QString &filePath, const QByteArray &contents, const QString &description) {
    QString errorText;
    // The text of the failure is wrapped as the underlying error, and the description tells which
    // download it belonged to.
    if (!platform::writeFileAtomically(filePath, contents, &errorText))
        throw DropboxServiceOperationError::filesystemError(
            std::make_shared<orvex::Error>(QStringLiteral("FileSystem"), 0, errorText), description);
}

} // namespace

// -- Change sets ----------------------------------------------------------------

QString DropboxChangeSetDownloadOperation::dropboxPath(const IdentifierPair &pair) const {
    return changeSetDropboxPath(rootDropboxPath(), pair.first, pair.second);
}

// Decodes one change set and refuses one from a newer model. A payload with no version, or with
// one up to and including the current version, is accepted.
ChangeSetPayload DropboxChangeSetDownloadOperation::processDownload(const QString &path, const QByteArray &contents) {
    ORVEX_LOG_VERBOSE("Processing change set download");
    ChangeSetPayload payload = ChangeSetPayload::withPropertyDictionary(payloadDictionary(path, contents));
    if (const std::optional<qint64> version = payload.modelVersion(); version && *version > Device::currentModelVersion) {
        ORVEX_LOG_ERROR("Unknown model version encountered in downloaded changes. Terminating sync.");
        const DropboxChangeSetDownloadOperation *object = this;
        // Synchronous, so the observers have run before the exception ends the download, and the
        // raw pointer to this operation stays valid while they do.
        orvex::executeSynchronouslyOnMainThread([object] {
            platform::NotificationCenter::defaultCenter().post(CloudService::encounteredUnknownModelVersionNotification,
                                                               object);
        });
        // Not a DropboxServiceOperationError, so processDownloadedFile() does not catch it and the
        // file is not merely skipped.
        throw CloudServiceDownloadError(CloudServiceDownloadError::Case::unknownModelVersion);
    }
    return payload;
}

// Lets one unreadable change set pass without failing the whole download: its path is noted with a
// reason and no result is added for it. Any other failure goes on to the caller.
void DropboxChangeSetDownloadOperation::processDownloadedFile(const QString &path, const QByteArray &contents) {
    try {
        DropboxDownloadOperation::processDownloadedFile(path, contents);
    } catch (const DropboxServiceOperationError &error) {
        if (error.errorCase() != DropboxServiceOperationError::Case::unreadableFile)
            throw;
        // A mutex of its own, since the one guarding the results is private to the base class. The
        // base call has released that one by the time it throws.
        const std::lock_guard lock(m_unreadableMutex);
        m_unreadable.append({path, QStringLiteral("the file holds no change set that can be read")});
    }
}

QList<std::pair<QString, QString>> DropboxChangeSetDownloadOperation::unreadableFiles() const {
    const std::lock_guard lock(m_unreadableMutex);
    return m_unreadable;
}

// -- Bundle metadata ----------------------------------------------------------------

QString DropboxBundleMetadataDownloadOperation::dropboxPath(const IdentifierPair &pair) const {
    // The store is the operation's own; of the pair only the second identifier is used.
    return bundleMetadataDropboxPath(rootDropboxPath(), storeIdentifier(), pair.second);
}

ChangeSetBundleMetadataPayload DropboxBundleMetadataDownloadOperation::processDownload(const QString &path,
                                                                                       const QByteArray &contents) {
    ORVEX_LOG_TRACE("Processing bundle metadata download");
    return ChangeSetBundleMetadataPayload::withPropertyDictionary(payloadDictionary(path, contents));
}

// -- Bundle payloads ----------------------------------------------------------------

DropboxBundlePayloadDownloadOperation::DropboxBundlePayloadDownloadOperation(QString rootDropboxPath,
                                                                             IdentifiersProvider identifiersProvider)
    : DropboxDownloadOperation(std::move(rootDropboxPath), std::move(identifiersProvider)),
      m_bundleDirectoryURL(freshTemporaryFolder()) {}

DropboxBundlePayloadDownloadOperation::~DropboxBundlePayloadDownloadOperation() = default;

QString DropboxBundlePayloadDownloadOperation::dropboxPath(const IdentifierPair &pair) const {
    return bundlePayloadDropboxPath(rootDropboxPath(), pair.first, pair.second);
}

QUrl DropboxBundlePayloadDownloadOperation::processDownload(const QString &path, const QByteArray &contents) {
    const std::optional<QByteArray> json = unzippedPayloadJSON(contents);
    // The parsed dictionary is thrown away. Parsing only proves that the content can be read
    // before it is written to disk, so a damaged file fails here and not later in the handler.
    if (!json || !dictionaryWithPayloadJSON(*json))
        throw DropboxServiceOperationError::unreadableFile(path);
    // Done for each file; mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(m_bundleDirectoryURL.toLocalFile()))
        throw DropboxServiceOperationError::filesystemError(nullptr, QStringLiteral("Cannot create a temporary directory "
                                                                                    "to store the bundles"));
    // The file is named afresh: the identifiers inside the download are not
    // trusted to name a file.
    const QString filePath = QDir(m_bundleDirectoryURL.toLocalFile()).filePath(freshFileName() + QStringLiteral(".json"));
    writeTemporaryFile(filePath, *json, QStringLiteral("error saving to disk bundle from dropbox path '") + path
                                            + QLatin1Char('\''));
    // What is stored is the unzipped JSON, so whoever reads the file must not unzip it again.
    return QUrl::fromLocalFile(filePath);
}

// The handler has read the files by now; they go before the operation
// finishes, so nothing that waits for its end finds them.
void DropboxBundlePayloadDownloadOperation::end(orvex::ErrorPointer error) {
    // Runs on failure too. If no bundle was ever written the folder does not exist, and removing
    // it does nothing.
    removeFolder(m_bundleDirectoryURL);
    DropboxDownloadOperation::end(std::move(error));
}

// -- Blobs ----------------------------------------------------------------------

DropboxBlobDownloadOperation::DropboxBlobDownloadOperation(QString rootDropboxPath, QString storeIdentifier,
                                                           IdentifiersProvider identifiersProvider)
    : DropboxSingleStoreDownloadOperation(std::move(rootDropboxPath), std::move(storeIdentifier),
                                          std::move(identifiersProvider)),
      m_blobDirectoryURL(freshTemporaryFolder()) {}

DropboxBlobDownloadOperation::~DropboxBlobDownloadOperation() = default;

// Creates the folder once before any download starts, so processDownload() can write into it
// without checking. If that fails, the operation ends before anything is requested.
void DropboxBlobDownloadOperation::begin() {
    if (!QDir().mkpath(m_blobDirectoryURL.toLocalFile())) {
        end(std::make_shared<DropboxServiceOperationError>(DropboxServiceOperationError::filesystemError(
            nullptr, QStringLiteral("Cannot create a temporary directory to store the blobs"))));
        return;
    }
    ORVEX_LOG_TRACE("Beginning Dropbox Download Operation");
    downloadItems();
}

QString DropboxBlobDownloadOperation::dropboxPath(const IdentifierPair &pair) const {
    return blobDropboxPath(rootDropboxPath(), pair.first, pair.second);
}

CloudService::DownloadedBlob DropboxBlobDownloadOperation::processDownload(const QString &path,
                                                                           const QByteArray &contents) {
    // The blob's identifier comes from its Dropbox path, as the contents are raw data that is
    // stored unchanged.
    const auto identifiers = blobIdentifiers(path, rootDropboxPath());
    const QString blobIdentifier = identifiers ? identifiers->second : QString();
    // The local name is unrelated to the blob, so the identifier has to travel with the URL in the
    // result.
    const QString filePath = QDir(m_blobDirectoryURL.toLocalFile()).filePath(freshFileName());
    writeTemporaryFile(filePath, contents, QStringLiteral("error saving to disk blob to dropbox path '") + path
                                               + QLatin1Char('\''));
    return {blobIdentifier, QUrl::fromLocalFile(filePath)};
}

// The handler has returned by the time a successful download gets here, so blobs that are to be
// kept must have been copied or moved out by then.
void DropboxBlobDownloadOperation::end(orvex::ErrorPointer error) {
    removeFolder(m_blobDirectoryURL);
    DropboxSingleStoreDownloadOperation::end(std::move(error));
}

} // namespace ondrix
