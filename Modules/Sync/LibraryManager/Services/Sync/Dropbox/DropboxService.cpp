/*
 * Syncs a library through one Dropbox folder: links the account, runs the monitor that lists the
 * folder, and builds the upload, download and delete operations. awake() makes the monitor, and
 * start() or a successful link sets it going. What it holds as pending becomes download
 * operations, whose handlers apply the content and then tell the monitor what arrived, so failed
 * work stays pending. Account work runs on the authentication queue. The mutex guards the monitor
 * pointer and the two activation callbacks, and is released before they are used.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"

#include <QDir>
#include <QHash>
#include "LibraryManager/Components/BucketManager/RevisionManagerUpdateContext.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxDeleteOperations.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxDownloadOperationSubclasses.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitor.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxUploadOperation.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dropbox/DropboxClientsManager.h"
#include "Platform/Operations/OperationQueue.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

namespace {

// The initialiser runs when the module is loaded, which puts the factory in the registry without a
// call from elsewhere; the bool exists only to carry it.
const bool dropboxServiceRegisteredAsStandard = [] {
    LibraryComponentRegistry::registerStandardService(LibraryServiceType::dropboxService, [](LibraryManager &manager) {
        return std::make_shared<DropboxService>(manager);
    });
    return true;
}();

void onMainOperationQueue(std::function<void()> block) { platform::OperationQueue::main()->addOperation(std::move(block)); }

// Keeps the order and any repeats of `from`: {a, b, c} without {b} gives {a, c}.
QStringList subtracting(const QStringList &from, const QStringList &removed) {
    const QSet<QString> gone(removed.cbegin(), removed.cend());
    QStringList result;
    for (const QString &identifier : from)
        if (!gone.contains(identifier))
            result.append(identifier);
    return result;
}

/// Bookkeeping after a transfer may fail without failing the transfer: the
/// next listing or download sets it right.
template <typename Work>
void ignoringErrors(const char *what, Work &&work) {
    // Only standard exceptions are logged and dropped; anything else thrown still reaches the
    // caller.
    try {
        work();
    } catch (const std::exception &error) {
        ORVEX_LOG_WARNING(QStringLiteral("DropboxService - ") + QString::fromLatin1(what) + QStringLiteral(" failed: ")
                          + QString::fromUtf8(error.what()));
    }
}

} // namespace

// The library's accessor lives with the service, which lies above the library.
std::shared_ptr<DropboxService> LibraryManager::dropboxService() const { return service<DropboxService>(); }

DropboxService::ActivationError::ActivationError(Case errorCase) : m_case(errorCase) {}

DropboxService::ActivationError DropboxService::ActivationError::failedAuthentication(QString oAuth2Error,
                                                                                      QString description) {
    ActivationError error(Case::failedAuthentication);
    error.m_oAuth2Error = std::move(oAuth2Error);
    // An empty description is replaced, so an authentication error has some text to show.
    error.m_description = description.isEmpty() ? QStringLiteral("No description") : std::move(description);
    return error;
}

DropboxService::ActivationError::~ActivationError() = default;

QString DropboxService::ActivationError::domain() const { return QStringLiteral("DropboxService.ActivationError"); }

// The code is the enumerator's own number, so renumbering the cases changes the codes callers see.
int DropboxService::ActivationError::code() const { return static_cast<int>(m_case); }

QString DropboxService::ActivationError::description() const {
    switch (m_case) {
    case Case::failedAuthentication: return m_description;
    case Case::busy: return QStringLiteral("busy");
    case Case::canceledByUser: return QStringLiteral("canceledByUser");
    case Case::canceledByOS: return QStringLiteral("canceledByOS");
    }
    return {};
}

const PreferenceKey &DropboxService::appKeyPreferenceKey() {
    static const PreferenceKey key(QStringLiteral("dropboxAppKey"));
    return key;
}

const QString &DropboxService::developmentMarker() {
    static const QString marker = QStringLiteral("development");
    return marker;
}

const QString &DropboxService::missingAppKeyErrorKind() {
    static const QString kind = QStringLiteral("missing_app_key");
    return kind;
}

DropboxService::DropboxService(LibraryManager &libraryManager)
    : CloudService(libraryManager),
      m_authenticationQueue(platform::DispatchQueue::create(QStringLiteral("dropbox-auth"))) {
    const std::optional<QString> bundleIdentifier = platform::Bundle::main().bundleIdentifier();
    // A bundle identifier containing the marker selects "/sync-dev", which keeps a development
    // build's files apart from those in "/sync". Without a bundle identifier the normal folder is
    // used.
    const bool development = bundleIdentifier && bundleIdentifier->contains(developmentMarker());
    // The key is read once, here, and setup(), the URL scheme and activate() use this copy.
    // Trimming makes a key of spaces count as no key.
    m_appKey = Preferences::string(appKeyPreferenceKey()).value_or(QString()).trimmed();
    m_rootDropboxPath = development ? QStringLiteral("/sync-dev") : QStringLiteral("/sync");
}

DropboxService::~DropboxService() = default;

// The scheme of the redirect that ends a link in the browser: the key "abc" gives "db-abc".
QString DropboxService::appUrlScheme() const { return QStringLiteral("db-") + m_appKey; }

// Null until awake() has made the monitor. The returned pointer keeps the monitor alive for its
// caller after the lock is released.
std::shared_ptr<DropboxMonitor> DropboxService::dropboxMonitor() const {
    const std::lock_guard lock(m_dropboxMutex);
    return m_dropboxMonitor;
}

// -- Lifecycle --------------------------------------------------------------------

QString DropboxService::tokenFileFolder() const {
    return QDir(manifestDirectoryURL().toLocalFile()).filePath(QStringLiteral("Account"));
}

void DropboxService::setup() {
    if (const auto manager = platform::DropboxClientsManager::shared()) {
        // Where no keyring answers, the tokens are kept in the library's
        // private root; named before the kept link is looked for.
        manager->setTokenFileFolder(tokenFileFolder());
        // Without a key the clients manager is left unconfigured, and activate() later reports the
        // missing key to its caller.
        if (!m_appKey.isEmpty())
            manager->setupWithAppKey(m_appKey);
    }
    CloudService::setup();
}

void DropboxService::awake() {
    const QUrl folder = QUrl::fromLocalFile(QDir(manifestDirectoryURL().toLocalFile()).filePath(QStringLiteral("Monitor")));
    // Made outside the lock, because the constructor opens a manifest and may throw. If it does,
    // the old pointer stays and the base class is not woken.
    auto monitor = std::make_shared<DropboxMonitor>(m_rootDropboxPath, folder, libraryManager());
    {
        const std::lock_guard lock(m_dropboxMutex);
        m_dropboxMonitor = std::move(monitor);
    }
    CloudService::awake();
}

void DropboxService::start(bool inSuspendedState) {
    CloudService::start(inSuspendedState);
    // A service that is not enabled gets no listing here; processRedirectResult() starts the
    // monitor once a link succeeds.
    if (isEnabled())
        startMonitor();
}

void DropboxService::startMonitor() {
    const std::shared_ptr<DropboxMonitor> monitor = dropboxMonitor();
    if (!monitor)
        return;
    // Queued rather than called at once, so that it runs after a reset() that stopMonitor() may
    // have queued just before. Called directly, the flag would be cleared again by that reset, and
    // the listing queued next would find the loop stopped.
    monitor->operationQueue()->addOperation([monitor] { monitor->markRunning(); });
    monitor->startListing();
}

void DropboxService::stopMonitor() {
    const std::shared_ptr<DropboxMonitor> monitor = dropboxMonitor();
    if (!monitor)
        return;
    // Cancel first, then queue the reset: the other way round the reset would be cancelled too.
    // The queue is serial, so the reset waits for an operation that is still ending, and this
    // method returns before the monitor has forgotten its entries.
    monitor->operationQueue()->cancelAllOperations();
    monitor->operationQueue()->addOperation([monitor] { monitor->reset(); });
}

void DropboxService::clearCachedCloudContents() {
    // Without a manifest there is no cache to clear, so this may be called at any stage.
    if (cloudServiceManifest())
        clearCacheOfCloudContents();
}

// -- Account linking ----------------------------------------------------------------

DropboxService::ActivationHandler DropboxService::activationHandler() const {
    const std::lock_guard lock(m_dropboxMutex);
    return m_activationHandler;
}

void DropboxService::setActivationHandler(ActivationHandler handler) {
    const std::lock_guard lock(m_dropboxMutex);
    m_activationHandler = std::move(handler);
}

// An activation counts as running exactly while its completion is held. One started with an empty
// completion is therefore not seen here.
bool DropboxService::isActivating() const {
    const std::lock_guard lock(m_dropboxMutex);
    return bool(m_activationCompletionHandler);
}

// Starts a link on the authentication queue and returns at once. The outcome comes later through
// completeActivation(), from a missing key, a flow that did not start, or the redirect. The queued
// block holds the service weakly, so a waiting activation does not keep it alive.
void DropboxService::activate(QObject *viewController, ActivationCompletion completion) {
    const std::weak_ptr<DropboxService> weakSelf = std::static_pointer_cast<DropboxService>(shared_from_this());
    m_authenticationQueue->async([weakSelf, viewController, completion = std::move(completion)] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        // An earlier attempt has not ended yet: the monitor is stopped and the cached cloud
        // contents are dropped, so neither is carried over to the account linked next.
        if (self->isActivating()) {
            self->stopMonitor();
            self->clearCachedCloudContents();
        }
        const std::shared_ptr<platform::DropboxClientsManager> manager = platform::DropboxClientsManager::shared();
        // The old link goes before the new one is known to work, so an activation that is then
        // cancelled or fails leaves no linked account.
        if (manager)
            manager->unlinkAndResetClients();
        {
            // Stored before the handler runs, since each way of ending looks for it here; an
            // outcome that came earlier would find nobody to tell.
            const std::lock_guard lock(self->m_dropboxMutex);
            self->m_activationCompletionHandler = completion;
        }
        if (self->m_appKey.isEmpty() || !manager) {
            // Nothing could link an account: say so rather than wait for a
            // redirect that never comes.
            ORVEX_LOG_ERROR("DropboxService - cannot link a Dropbox account: no Dropbox app key is set");
            onMainOperationQueue([self] {
                self->completeActivation(std::make_shared<ActivationError>(ActivationError::failedAuthentication(
                    missingAppKeyErrorKind(), QStringLiteral("No Dropbox app key is set"))));
            });
            return;
        }
        // The authentication queue waits here until the handler has returned. Code on the main
        // thread must therefore not wait for that queue in turn, or the two would block each
        // other.
        orvex::executeSynchronouslyOnMainThread([self, viewController] {
            const ActivationHandler handler = self->activationHandler();
            if (!handler)
                return;
            const std::weak_ptr<DropboxService> weak = self;
            // The handler may keep this callback for long, so it holds the service weakly as well.
            handler(viewController, [weak](bool started) {
                if (const auto service = weak.lock())
                    service->activationHandlerDidFinish(started);
            });
        });
    });
}

// `started` says only whether the link flow could be opened. When it was, the outcome arrives
// later through handleRedirectURL(); when it was not, no redirect will come, so the activation
// ends here as cancelled by the system.
void DropboxService::activationHandlerDidFinish(bool started) {
    if (started)
        return;
    const auto self = std::static_pointer_cast<DropboxService>(shared_from_this());
    onMainOperationQueue([self] { self->completeActivation(std::make_shared<ActivationError>(ActivationError::Case::canceledByOS)); });
}

// Ends the activation with an error, or with null for success. Calling it again is harmless to the
// caller of activate(), as the completion has already been taken.
void DropboxService::completeActivation(std::shared_ptr<const ActivationError> error) {
    ActivationCompletion completion;
    {
        const std::lock_guard lock(m_dropboxMutex);
        // Taking the completion out under the lock means that of two endings arriving together
        // only one gets it. isActivating() is already false when it runs, and with the lock
        // released it may call back into the service, for instance to activate again.
        completion = std::exchange(m_activationCompletionHandler, nullptr);
    }
    if (completion)
        completion(std::move(error));
}

// `handled` tells whether the clients manager took the URL, not whether the link succeeded; that
// result comes through the inner callback. Without a clients manager the answer is false.
void DropboxService::handleRedirectURL(const QUrl &url, std::function<void(bool handled)> completion) {
    const std::shared_ptr<platform::DropboxClientsManager> manager = platform::DropboxClientsManager::shared();
    const std::weak_ptr<DropboxService> weakSelf = std::static_pointer_cast<DropboxService>(shared_from_this());
    const bool handled = manager && manager->handleRedirectURL(url, [weakSelf](const platform::DropboxOAuthResult &result) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        // Moved to the queue that activate() and deactivate() also use, whatever thread the result
        // arrives on.
        self->m_authenticationQueue->async([self, result] { self->processRedirectResult(result); });
    });
    if (completion)
        completion(handled);
}

void DropboxService::processRedirectResult(const platform::DropboxOAuthResult &result) {
    const auto self = std::static_pointer_cast<DropboxService>(shared_from_this());
    switch (result.kind) {
    case platform::DropboxOAuthResult::Kind::success:
        ORVEX_LOG_INFO("Success: user is logged into Dropbox.");
        // Enabled before the completion is queued, so the caller who hears of success already
        // finds the service enabled.
        setIsEnabled(true);
        onMainOperationQueue([self] { self->completeActivation(nullptr); });
        // Does not wait for the completion, which runs on the main queue; either may come first.
        // Before awake() there is no monitor and this does nothing.
        startMonitor();
        return;
    case platform::DropboxOAuthResult::Kind::cancel:
        ORVEX_LOG_INFO("Dropbox activation was manually canceled by user");
        onMainOperationQueue(
            [self] { self->completeActivation(std::make_shared<ActivationError>(ActivationError::Case::canceledByUser)); });
        return;
    case platform::DropboxOAuthResult::Kind::error: {
        const QString description = result.errorDescription.value_or(QStringLiteral("No description"));
        ORVEX_LOG_INFO(QStringLiteral("Dropbox activation failed with error: ") + description);
        // Copied out, because the queued block runs after this call has returned and `result` is
        // only a reference.
        const QString kind = result.errorKind;
        onMainOperationQueue([self, kind, description] {
            self->completeActivation(
                std::make_shared<ActivationError>(ActivationError::failedAuthentication(kind, description)));
        });
        return;
    }
    }
}

// Unlinks the account on the authentication queue. The completion runs on the main queue with a
// null error in each case, even if the service was gone before the block ran.
void DropboxService::deactivate(ErrorCompletion completion) {
    const std::weak_ptr<DropboxService> weakSelf = std::static_pointer_cast<DropboxService>(shared_from_this());
    m_authenticationQueue->async([weakSelf, completion = std::move(completion)] {
        if (const auto self = weakSelf.lock()) {
            const std::shared_ptr<platform::DropboxClientsManager> manager = platform::DropboxClientsManager::shared();
            const bool authorized = manager && manager->authorizedClient();
            ORVEX_LOG_INFO(QStringLiteral("authorized client: ") + (authorized ? QStringLiteral("true") : QStringLiteral("false")));
            self->setIsEnabled(false);
            // Comes before the unlinking, so that listings still waiting in the queue are
            // cancelled rather than run without an account.
            self->stopMonitor();
            if (manager)
                manager->unlinkAndResetClients();
            self->clearCachedCloudContents();
        }
        platform::DispatchQueue::main()->async([completion] {
            if (completion)
                completion(nullptr);
        });
    });
}

// -- Uploads ----------------------------------------------------------------------

CloudService::Operations DropboxService::prepareForUploadOperations(Store &) { return {}; }

CloudService::Operations DropboxService::uploadOperations(const QList<ChangeSetPayload> &forChangeSetPayloads, Store &store,
                                                          const QString &deviceIdentifier,
                                                          const MissingChangeSetFilter &filteringPriorToUploadWith) {
    const QString storeIdentifier = store.identifier();
    auto operation = std::make_shared<DropboxUploadChangesOperation>(m_rootDropboxPath, storeIdentifier, deviceIdentifier,
                                                                     forChangeSetPayloads, filteringPriorToUploadWith);
    // Covers each payload passed in, whatever the filter later does with it.
    QStringList identifiers;
    for (const ChangeSetPayload &payload : forChangeSetPayloads)
        identifiers.append(payload.changeSetIdentifier());
    const std::weak_ptr<DropboxService> weakSelf = std::static_pointer_cast<DropboxService>(shared_from_this());
    // The next listing will show these files like any others. Recording them as already here keeps
    // the monitor from asking for a download of what this installation has just uploaded. After a
    // failed upload nothing is recorded.
    operation->setEndBlock([weakSelf, storeIdentifier, identifiers](orvex::ErrorPointer error) {
        const auto self = weakSelf.lock();
        if (error || !self)
            return;
        if (const auto monitor = self->dropboxMonitor())
            ignoringErrors("recording uploaded change sets",
                           [&] { monitor->markDownloaded(storeIdentifier, identifiers, {}, {}); });
    });
    return {operation};
}

CloudService::Operations
DropboxService::uploadOperations(const std::pair<ChangeSetBundleMetadataPayload, ChangeSetBundlePayload> &pair, Store &store) {
    const QString storeIdentifier = store.identifier();
    const ChangeSetBundleMetadataPayload metadata = pair.first;
    auto payloadOperation = std::make_shared<DropboxUploadBundlePayloadOperation>(m_rootDropboxPath, storeIdentifier, pair.second);
    auto metadataOperation = std::make_shared<DropboxUploadBundleMetadataOperation>(m_rootDropboxPath, storeIdentifier, metadata);
    const std::weak_ptr<DropboxService> weakSelf = std::static_pointer_cast<DropboxService>(shared_from_this());
    // The bookkeeping hangs on the metadata upload alone, the last of the two operations, and is
    // skipped when that one fails.
    metadataOperation->setEndBlock([weakSelf, storeIdentifier, metadata](orvex::ErrorPointer error) {
        const auto self = weakSelf.lock();
        if (error || !self || !self->cloudServiceManifest())
            return;
        // This step and the next are guarded separately, so a failure to update the bundle's entry
        // does not keep its change sets from being recorded with the monitor.
        ignoringErrors("recording an uploaded bundle", [&] {
            self->cloudServiceManifest()->updateBundleManifestEntry(
                metadata.bundleIdentifier(), [](ChangeSetBundleManifestEntry &entry) { entry.setScope(ChangeSetBundleScope::cloudAndLocal); });
        });
        if (const auto monitor = self->dropboxMonitor())
            ignoringErrors("recording a bundle's change sets",
                           [&] { monitor->markDownloaded(storeIdentifier, metadata.changeSetIdentifiers(), {}, {}); });
        self->cloudServiceManifest()->cacheChangeSetIdentifiersFromCloud(metadata.changeSetIdentifiers(), storeIdentifier);
    });
    // The payload is put first because a monitor learns of a bundle from its metadata file; in the
    // other order another installation could look for a payload that is not there yet.
    return {payloadOperation, metadataOperation};
}

CloudService::Operations DropboxService::uploadOperations(const QStringList &forBlobIdentifiers, Store &store) {
    const QString storeIdentifier = store.identifier();
    // The operation runs later; it keeps the store open until then.
    const std::shared_ptr<Store> kept = storeManager().store(storeIdentifier, false);
    auto operation = std::make_shared<DropboxUploadBlobsOperation>(m_rootDropboxPath, kept, storeIdentifier, forBlobIdentifiers);
    // The operation owns the block below, so a strong pointer to it would keep both alive for
    // ever. The service is held strongly on purpose of the block's use of it, and released with
    // the operation.
    const std::weak_ptr<DropboxUploadBlobsOperation> weakOperation = operation;
    const auto self = std::static_pointer_cast<DropboxService>(shared_from_this());
    operation->setWillCompleteBlock([self, weakOperation, storeIdentifier, forBlobIdentifiers] {
        const auto ended = weakOperation.lock();
        // The block takes no error argument, so the operation is asked for it; blobs enter the
        // cache of cloud contents only after an upload without error.
        if (ended && !ended->error() && self->cloudServiceManifest())
            self->cloudServiceManifest()->cacheBlobIdentifiersFromCloud(forBlobIdentifiers, storeIdentifier);
    });
    return {operation};
}

// -- Removal ------------------------------------------------------------------------

CloudService::Operations DropboxService::deletionOperations(const QString &storeIdentifier) {
    return {std::make_shared<DropboxRemoteDeleteOperation>(m_rootDropboxPath, storeIdentifier)};
}

CloudService::Operations DropboxService::removeAllStoresFromCloudOperations() {
    auto operation = std::make_shared<DropboxRemoveAllOperation>(m_rootDropboxPath);
    operation->setIsInterruptable(false);
    return {operation};
}

// -- Downloads ------------------------------------------------------------------------

QList<DropboxService::IdentifierPair> DropboxService::changeSetsToDownload() const {
    const std::shared_ptr<DropboxMonitor> monitor = dropboxMonitor();
    // Throwing lets the caller tell a service without a monitor from one with nothing pending,
    // which gives an empty list.
    if (!monitor)
        throw OperationError(OperationError::Case::missingDropboxMonitor);
    QList<IdentifierPair> pairs;
    const auto pending = monitor->pendingContentIdentifiers(DropboxMonitor::ContentType::changeSet);
    // Flattens the map in key order: {A: [1, 2], B: [3]} gives (A, 1), (A, 2), (B, 3).
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        for (const QString &identifier : it.value())
            pairs.append({it.key(), identifier});
    return pairs;
}

// Builds one round of downloads from what the monitor holds as pending. Metadata, blobs and
// deletions are fixed now, with one operation per store; bundles and change sets are looked up
// through callbacks, because operations earlier in the round can change them.
CloudService::Operations DropboxService::downloadOperations() {
    const std::shared_ptr<DropboxMonitor> monitor = dropboxMonitor();
    if (!monitor)
        throw OperationError(OperationError::Case::missingDropboxMonitor);
    const auto self = std::static_pointer_cast<DropboxService>(shared_from_this());
    const std::weak_ptr<DropboxService> weakSelf = self;
    const auto pairsOf = [](const QString &store, const QStringList &identifiers) {
        QList<IdentifierPair> pairs;
        for (const QString &identifier : identifiers)
            pairs.append({store, identifier});
        return pairs;
    };

    Operations metadataOperations;
    const auto metadata = monitor->pendingContentIdentifiers(DropboxMonitor::ContentType::bundleMetadata);
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        const QString store = it.key();
        const QList<IdentifierPair> pairs = pairsOf(store, it.value());
        // The pairs are copied into the callback, so content listed after this point waits for the
        // next round.
        auto operation = std::make_shared<DropboxBundleMetadataDownloadOperation>(m_rootDropboxPath, store, [pairs] { return pairs; });
        operation->setDownloadHandler([weakSelf, store](const QList<ChangeSetBundleMetadataPayload> &payloads) {
            if (const auto service = weakSelf.lock())
                service->handleDownloadedBundleMetadata(payloads, store);
        });
        metadataOperations.push_back(operation);
    }

    // Looked up only when the operation asks, since the metadata handled before it adds to the
    // bundle manifest that bundlesMissingLocally() reads. A list taken here would miss bundles
    // first heard of in this round.
    auto bundles = std::make_shared<DropboxBundlePayloadDownloadOperation>(m_rootDropboxPath, [self] {
        return self->cloudServiceManifest() ? self->cloudServiceManifest()->bundlesMissingLocally() : QList<IdentifierPair>();
    });
    bundles->setDownloadHandler([weakSelf](const QList<QUrl> &files) {
        if (const auto service = weakSelf.lock())
            service->handleDownloadedBundlePayloads(files);
    });

    // What the change-set download asked for, so its handler forgets only
    // what was asked for and did not come, never what was listed meanwhile.
    const auto requested = std::make_shared<QList<IdentifierPair>>();
    // Also looked up late: change sets that an imported bundle has brought are marked as
    // downloaded by then, and are not fetched one by one again.
    auto changeSets = std::make_shared<DropboxChangeSetDownloadOperation>(m_rootDropboxPath, [self, requested] {
        *requested = self->changeSetsToDownload();
        return *requested;
    });
    // The handler belongs to the operation, so it may only refer back to it weakly.
    const std::weak_ptr<DropboxChangeSetDownloadOperation> weakChangeSets = changeSets;
    changeSets->setDownloadHandler([weakSelf, weakChangeSets, requested, monitor, root = m_rootDropboxPath](
                                       const QList<ChangeSetPayload> &payloads) {
        const auto service = weakSelf.lock();
        if (!service)
            return;
        // Passed over, named: the monitor forgets them with what did not come.
        if (const auto operation = weakChangeSets.lock()) {
            for (const auto &[path, reason] : operation->unreadableFiles()) {
                // An unreadable file is known by its path alone. The store is found by building
                // the path of each requested pair: under "/sync", the pair (A, c1) matches
                // "/sync/A/c1". Without a match the store stays empty.
                QString store;
                for (const IdentifierPair &pair : std::as_const(*requested))
                    if (changeSetDropboxPath(root, pair.first, pair.second) == path)
                        store = pair.first;
                service->notePassedOverRecord({QString(), store, path, reason});
            }
        }
        service->handleDownloadedChangeSets(payloads, *requested, monitor);
    });

    Operations blobOperations;
    const auto blobs = monitor->pendingContentIdentifiers(DropboxMonitor::ContentType::blob);
    for (auto it = blobs.cbegin(); it != blobs.cend(); ++it) {
        const QString store = it.key();
        const QStringList identifiers = it.value();
        const QList<IdentifierPair> pairs = pairsOf(store, identifiers);
        auto operation = std::make_shared<DropboxBlobDownloadOperation>(m_rootDropboxPath, store, [pairs] { return pairs; });
        // The requested identifiers go along with the handler, which needs them to tell which
        // blobs did not arrive.
        operation->setDownloadHandler([weakSelf, store, identifiers](const QList<DownloadedBlob> &results) {
            if (const auto service = weakSelf.lock())
                service->handleDownloadedBlobs(results, store, identifiers);
        });
        blobOperations.push_back(operation);
    }

    Operations deletions;
    for (const QString &store : monitor->deletedStoreIdentifiers()) {
        auto operation = std::make_shared<DropboxLocalDeleteOperation>(m_rootDropboxPath, store);
        operation->setDeletionHandler([weakSelf, monitor](const QString &identifier) {
            const auto service = weakSelf.lock();
            if (!service)
                return;
            // Deletion first, then the mark: if the deletion throws, the marker stays pending and
            // is tried again in a later round.
            service->handleDeletion(identifier);
            // Handled once: the marker stays in Dropbox and is listed again.
            monitor->markDeletedStoreHandled(identifier);
        });
        deletions.push_back(operation);
    }

    // The order carries meaning: metadata names the bundles to fetch, and imported bundles reduce
    // the change sets still to fetch. Blobs and the deletion of local stores follow.
    Operations operations = metadataOperations;
    operations.push_back(bundles);
    operations.push_back(changeSets);
    operations.insert(operations.end(), blobOperations.begin(), blobOperations.end());
    operations.insert(operations.end(), deletions.begin(), deletions.end());
    return operations;
}

void DropboxService::handleDownloadedBundleMetadata(const QList<ChangeSetBundleMetadataPayload> &payloads,
                                                    const QString &storeIdentifier) {
    // Comes before the monitor is told. If the update throws, the metadata entries stay pending
    // and are downloaded again.
    requireManifest().updateBundleManifest(payloads);
    if (const auto monitor = dropboxMonitor()) {
        QStringList identifiers;
        for (const ChangeSetBundleMetadataPayload &payload : payloads)
            identifiers.append(payload.bundleIdentifier());
        ignoringErrors("recording downloaded bundle metadata", [&] { monitor->markDownloaded(storeIdentifier, {}, identifiers, {}); });
    }
}

void DropboxService::handleDownloadedBundlePayloads(const QList<QUrl> &fileURLs) {
    // Maps each store to the change sets its bundles brought in.
    const QHash<QString, QStringList> imported = importBundlePayloads(fileURLs);
    for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
        if (const auto monitor = dropboxMonitor())
            ignoringErrors("recording imported change sets", [&] { monitor->markDownloaded(it.key(), it.value(), {}, {}); });
        // A store whose bundles brought no change sets has nothing to merge, so it is neither
        // opened nor synced.
        if (it.value().isEmpty())
            continue;
        // A store that cannot be had is passed over, and the loop goes on with the others.
        if (const std::shared_ptr<Store> store = storeManager().store(it.key(), true))
            storeManager().sync(store, RevisionManagerUpdateContext());
    }
}

// Applies payloads store by store and settles what was requested. With (A, 1), (A, 2), (B, 3)
// requested and A's 1 and C's 9 delivered, the stores are A, B, C: A applies 1 and forgets 2, B
// only forgets 3, and C applies 9.
void DropboxService::handleDownloadedChangeSets(const QList<ChangeSetPayload> &payloads,
                                                const QList<IdentifierPair> &requested,
                                                const std::shared_ptr<DropboxMonitor> &monitor) {
    // Grouped by store, in the order the stores were asked for and then
    // met among the payloads; payloads keep their order within a store.
    QStringList stores;
    QHash<QString, QStringList> requestedByStore;
    for (const IdentifierPair &pair : requested) {
        if (!requestedByStore.contains(pair.first))
            stores.append(pair.first);
        requestedByStore[pair.first].append(pair.second);
    }
    QHash<QString, QList<ChangeSetPayload>> byStore;
    for (const ChangeSetPayload &payload : payloads) {
        // Both maps are checked before the payload is added, so a store enters the list once,
        // however many payloads it has.
        if (!byStore.contains(payload.storeIdentifier()) && !requestedByStore.contains(payload.storeIdentifier()))
            stores.append(payload.storeIdentifier());
        byStore[payload.storeIdentifier()].append(payload);
    }
    for (const QString &store : std::as_const(stores)) {
        const QList<ChangeSetPayload> delivered = byStore.value(store);
        QStringList deliveredIdentifiers;
        for (const ChangeSetPayload &payload : delivered)
            deliveredIdentifiers.append(payload.changeSetIdentifier());
        // What was asked for and did not come is gone from Dropbox; what the
        // monitor listed after the download began stays pending.
        const QStringList missing = subtracting(requestedByStore.value(store), deliveredIdentifiers);
        // Done before anything is applied, so missing content is forgotten even if applying the
        // rest throws.
        if (monitor && !missing.isEmpty())
            monitor->forgetPendingEntries(missing, store);
        if (delivered.isEmpty())
            continue;
        try {
            // Only the identifiers handleDownload() returns are marked; delivered change sets that
            // it leaves out stay pending.
            const QStringList applied = handleDownload(store, delivered, {}, QVariant(QString()));
            if (monitor)
                ignoringErrors("recording downloaded change sets", [&] { monitor->markDownloaded(store, applied, {}, {}); });
        } catch (const CloudServiceDownloadError &error) {
            // A missing store costs only its own payloads, which stay pending, and the loop goes
            // on. Any other error leaves the method, and the stores after this one are not handled
            // in this round.
            if (error.errorCase() != CloudServiceDownloadError::Case::missingStore)
                throw;
            ORVEX_LOG_WARNING(QStringLiteral("Store was missing while processing downloaded records. Ignoring. Store: ") + store);
        }
    }
}

// Settles one store's blobs: with b1 and b2 requested and b1 delivered, b2 is forgotten and b1 is
// applied and then recorded.
void DropboxService::handleDownloadedBlobs(const QList<DownloadedBlob> &blobs, const QString &storeIdentifier,
                                           const QStringList &requestedBlobIdentifiers) {
    QStringList delivered;
    for (const DownloadedBlob &blob : blobs)
        delivered.append(blob.identifier);
    const std::shared_ptr<DropboxMonitor> monitor = dropboxMonitor();
    const QStringList missing = subtracting(requestedBlobIdentifiers, delivered);
    if (monitor && !missing.isEmpty())
        monitor->forgetPendingEntries(missing, storeIdentifier);
    if (blobs.isEmpty())
        return;
    // Unlike with change sets, an error for a missing store is not caught here. The blobs are
    // recorded only after this call, so a throw leaves them pending.
    handleDownload(storeIdentifier, {}, blobs, QVariant(QString()));
    if (monitor)
        ignoringErrors("recording downloaded blobs", [&] { monitor->markDownloaded(storeIdentifier, {}, {}, delivered); });
}

} // namespace ondrix
