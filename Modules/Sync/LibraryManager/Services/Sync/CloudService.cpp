/*
 * Runs the sync engine shared by the cloud back ends, which supply the download, upload and
 * deletion operations. Two serial queues carry the work: an operation on the primary queue stands
 * for a whole remote update and stays open until the operations it put on the cloud queue have
 * finished. Store updates are gathered into a group that waits for one such download before its
 * uploads are prepared. setup(), awake() and start() have to run in that order, since the manifest
 * is created in the first and used by the others. Polling, enabling and unsuspending all lead to
 * enqueueRemoteUpdate().
 */
#include "LibraryManager/Services/Sync/CloudService.h"

#include <QDir>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/Manifest/DerivedManifestFile.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "LibraryManager/Services/SyncInterfaces/SyncNotificationNames.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

using S = LibraryComponentState;

const QString CloudService::didBeginDownloadNotification = QStringLiteral("cloudServiceDidBeginDownload");
const QString CloudService::didFinishDownloadNotification = QStringLiteral("cloudServiceDidFinishDownload");
const QString CloudService::didBeginUploadNotification = QStringLiteral("cloudServiceDidBeginUpload");
const QString CloudService::didFinishUploadNotification = QStringLiteral("cloudServiceDidFinishUpload");
const QString CloudService::didDownloadBlobsNotification = cloudServiceDidDownloadBlobsNotificationName();
const QString CloudService::encounteredUnknownModelVersionNotification =
    QStringLiteral("cloudServiceEncounteredUnknownModelVersion");

namespace {

// One operation at a time is what keeps remote updates from overlapping; the rest of the service
// relies on it instead of locking around downloads.
std::shared_ptr<platform::OperationQueue> makeSerialQueue() {
    auto queue = platform::OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    queue->setQualityOfService(platform::QualityOfService::userInitiated);
    return queue;
}

// The demangled name is allocated with malloc, hence std::free, which also accepts the null left
// by a failure. If demangling fails, the raw type name is used.
QString qualifiedTypeName(const std::type_info &type) {
    int status = 0;
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString result = status == 0 && name ? QString::fromUtf8(name) : QString::fromUtf8(type.name());
    std::free(name);
    return result;
}

QString describe(const platform::ErrorPointer &error) {
    return error ? error->description() : QStringLiteral("nil");
}

} // namespace

// The unique part of the timer name keeps two services apart on the main queue, where timers are
// scheduled and cancelled by name.
CloudService::CloudService(LibraryManager &libraryManager)
    : m_libraryManager(libraryManager),
      m_primaryQueue(makeSerialQueue()),
      m_cloudQueue(makeSerialQueue()),
      m_cloudPollingTimerName(QStringLiteral("cloudService_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

CloudService::~CloudService() = default;

// Call this from inside a catch block only: a bare `throw;` with no active exception terminates
// the program. The specific types come before platform::Error because the first matching clause
// wins, and they are copied as themselves so that callers can still tell them apart. Any other
// platform::Error is rebuilt from its domain, code, description and underlying error.
platform::ErrorPointer CloudService::errorFromCurrentException() {
    try {
        throw;
    } catch (const CloudServiceDownloadError &error) {
        return std::make_shared<CloudServiceDownloadError>(error);
    } catch (const orvex::AsynchronousOperationError &error) {
        return std::make_shared<orvex::AsynchronousOperationError>(error);
    } catch (const platform::Error &error) {
        auto copy = std::make_shared<platform::Error>(error.domain(), error.code(), error.description());
        copy->setUnderlyingError(error.underlyingError());
        return copy;
    } catch (const std::exception &error) {
        return std::make_shared<platform::Error>(QStringLiteral("CloudService"), 0, QString::fromUtf8(error.what()));
    }
}

// -- Back-end members --------------------------------------------------------------

QString CloudService::cloudServiceName() const { orvex::fatalError(QStringLiteral("Must override cloudServiceName")); }
QString CloudService::cloudServiceHumanReadableName() const {
    orvex::fatalError(QStringLiteral("Must override cloudServiceHumanReadableName"));
}
QString CloudService::changeSetBundleManifestFileName() const {
    orvex::fatalError(QStringLiteral("Must override changeSetBundleManifestFileName"));
}
// Like its neighbours, this stops the program unless a back end overrides it.
CloudService::Operations CloudService::prepareForUploadOperations(Store &) {
    orvex::fatalError(QStringLiteral("Must override prepareForUploadOperations"));
}
CloudService::Operations CloudService::uploadOperations(const QList<ChangeSetPayload> &, Store &, const QString &,
                                                        const MissingChangeSetFilter &) {
    orvex::fatalError(QStringLiteral("Must override uploadOperations for change sets"));
}
// Unlike the other upload members, this one may be left alone by a back end without change-set
// bundles: it then gives no operations. With a bundle manifest present, an override is required.
CloudService::Operations
CloudService::uploadOperations(const std::pair<ChangeSetBundleMetadataPayload, ChangeSetBundlePayload> &, Store &) {
    if (m_manifest && m_manifest->changeSetBundleManifest())
        orvex::fatalError(QStringLiteral("Need to override uploadOperations(forChangeSetBundlePayloadPairs"));
    return {};
}
CloudService::Operations CloudService::uploadOperations(const QStringList &, Store &) {
    orvex::fatalError(QStringLiteral("Must override uploadOperations for blobs"));
}
CloudService::Operations CloudService::downloadOperations() {
    orvex::fatalError(QStringLiteral("Must override downloadOperations"));
}
CloudService::Operations CloudService::deletionOperations(const QString &) {
    orvex::fatalError(QStringLiteral("Must override deletionOperations"));
}
CloudService::Operations CloudService::removeAllStoresFromCloudOperations() {
    orvex::fatalError(QStringLiteral("Must override removeAllStoresFromCloudOperations"));
}

// -- Parts of the library ----------------------------------------------------------

ChangeSetManager &CloudService::changeSetManager() const {
    // Looked up on use rather than at creation, so a library that never
    // syncs may be assembled without one; using the engine without it is
    // still a programming error.
    const auto manager = m_libraryManager.component<ChangeSetManager>();
    if (!manager)
        orvex::fatalError(QStringLiteral("A cloud service needs the library's change-set manager"));
    return *manager;
}

StoreManager &CloudService::storeManager() const {
    const auto manager = m_libraryManager.component<StoreManager>();
    if (!manager)
        orvex::fatalError(QStringLiteral("A cloud service needs the library's store manager"));
    return *manager;
}

// The manifest exists from the end of setup() on, so a call before that is a programming error and
// stops the program.
CloudServiceManifest &CloudService::requireManifest() const {
    if (!m_manifest)
        orvex::fatalError(QStringLiteral("The cloud service's sync manifest is used before set-up"));
    return *m_manifest;
}

// The main queue's clock, so times read here agree with the queue that runs the delayed first look
// and the polling timer.
std::shared_ptr<platform::Clock> CloudService::clock() const { return platform::DispatchQueue::main()->clock(); }

// The caller blocks until the post has run on the main thread, which is why the lambda may capture
// its arguments by reference. A thread calling this needs the main thread to be free to run it;
// see waitUntilFinished().
void CloudService::postNotification(const QString &name, const QVariantMap &userInfo) {
    orvex::executeSynchronouslyOnMainThread(
        [this, &name, &userInfo] { platform::NotificationCenter::defaultCenter().post(name, this, userInfo); });
}

QUrl CloudService::manifestDirectoryURL() const {
    const std::lock_guard lock(m_mutex);
    // Worked out on first use instead of in the constructor, where a back end's cloudServiceName()
    // could not be reached yet. The lock covers the first calculation by several threads.
    if (!m_manifestDirectoryURL) {
        const QString folder = m_libraryManager.directoryURL(LibraryDirectory::derivedInfo).toLocalFile();
        m_manifestDirectoryURL = QUrl::fromLocalFile(folder + QLatin1Char('/') + cloudServiceName());
    }
    return *m_manifestDirectoryURL;
}

// -- Flags ----------------------------------------------------------------------

void CloudService::setIsEnabled(bool isEnabled) {
    // The exchange yields the old value, so processing is interrupted just on a change from on to
    // off. Switching on while running asks for an update even if the service was on already.
    const bool old = m_isEnabled.exchange(isEnabled);
    if (isRunning() && isEnabled) {
        enqueueRemoteUpdate([weak = weak_from_this()](platform::ErrorPointer error) {
            if (error)
                ORVEX_LOG_ERROR(QStringLiteral("Processing remote updates failed ") + error->description());
            // Uploads are requested even when the download failed. The weak pointer lets the
            // queued request outlive the service without keeping it alive.
            if (const auto self = weak.lock())
                self->uploadAllStores();
        });
    } else if (!isEnabled && old) {
        interruptProcessing();
    }
}

// A suspended service still counts as running: suspend() stops the polling, not the work.
bool CloudService::isRunning() const {
    const S current = state();
    return current == S::started || current == S::suspended;
}

QSet<QString> CloudService::identifiersOfStoresUploadingForOnlyTheLocalDevice() const {
    const std::lock_guard lock(m_mutex);
    return m_localOnlyStores;
}

void CloudService::setIdentifiersOfStoresUploadingForOnlyTheLocalDevice(const QSet<QString> &identifiers) {
    const std::lock_guard lock(m_mutex);
    m_localOnlyStores = identifiers;
}

// -- Lifecycle ------------------------------------------------------------------

void CloudService::setup() {
    m_state.store(transition(state(), S::settingUp));
    const QString folder = manifestDirectoryURL().toLocalFile();
    // The folder has to exist before the manifests below are set up in it.
    QDir().mkpath(folder);
    // What the manifests record is in the cloud: a damaged file is set aside
    // and learnt again from the cloud, as after the cloud's contents changed
    // behind the service's back.
    const QString relearning = QStringLiteral("what is in the cloud is learnt again from it");
    // The damage check must come before the Manifest is created on the same file, so that the
    // manifest starts without the damaged contents.
    const QUrl syncURL = QUrl::fromLocalFile(folder + QLatin1Char('/') + cloudServiceHumanReadableName());
    (void)setDamagedManifestFileAside(syncURL, relearning);
    auto sync = std::make_shared<Manifest<CloudServiceManifestEntry>>(syncURL, m_libraryManager);
    sync->setup();
    std::shared_ptr<Manifest<ChangeSetBundleManifestEntry>> bundles;
    if (usesChangeSetBundles()) {
        const QUrl bundlesURL = QUrl::fromLocalFile(folder + QLatin1Char('/') + changeSetBundleManifestFileName());
        (void)setDamagedManifestFileAside(bundlesURL, relearning);
        bundles = std::make_shared<Manifest<ChangeSetBundleManifestEntry>>(bundlesURL, m_libraryManager);
        bundles->setup();
    }
    CloudServiceManifest::RecordedChangeSets recorded;
    // Both lambdas look the change-set manager up when they are called, so setup() itself does not
    // need that component. They may hold a plain `this` because the manifest receiving them is
    // owned by this service.
    recorded.ofStore = [this](const QString &store) { return changeSetManager().changeSetIdentifiers(store); };
    recorded.among = [this](const QSet<QString> &identifiers) { return changeSetManager().entries(identifiers); };
    // Assigned after both manifests are set up: if either throws, m_manifest is not replaced and
    // the state does not reach setUp.
    m_manifest = std::make_unique<CloudServiceManifest>(std::move(sync), std::move(bundles), std::move(recorded));
    m_state.store(S::setUp);
}

void CloudService::awake() {
    CloudServiceManifest &manifest = requireManifest();
    // Every state is checked before any moves, so a refused step changes nothing.
    const S syncNext = transition(manifest.manifest()->state(), S::awake);
    if (manifest.changeSetBundleManifest())
        (void)transition(manifest.changeSetBundleManifest()->state(), S::awake);
    const S next = transition(state(), S::awake);
    (void)syncNext;
    manifest.manifest()->awake();
    if (manifest.changeSetBundleManifest())
        manifest.changeSetBundleManifest()->awake();
    m_state.store(next);
}

void CloudService::start(bool) {
    m_state.store(transition(state(), S::starting));
    CloudServiceManifest &manifest = requireManifest();
    manifest.manifest()->start(false);
    if (manifest.changeSetBundleManifest())
        manifest.changeSetBundleManifest()->start(false);

    // The delayed first look keeps the service alive until it runs.
    const std::shared_ptr<CloudService> self = shared_from_this();
    // The first look is put off by startDelay, given in seconds and converted to the clock's own
    // unit. It tests isRunning() when it fires, so the move to `started` below has to be made by
    // then.
    platform::DispatchQueue::main()->asyncAfter(
        std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(startDelay)), [self] {
            // A service torn down before its first look (the program quit
            // at once) no longer has a library to sync.
            if (!self->isEnabled() || !self->isRunning())
                return;
            const CloudService &service = *self;
            ORVEX_LOG_INFO(qualifiedTypeName(typeid(service)) + QStringLiteral(" starts processing remote updates"));
            // Here too the uploads follow whether or not the download succeeded; a failure is just
            // logged.
            self->enqueueRemoteUpdate([self](platform::ErrorPointer error) {
                if (error)
                    ORVEX_LOG_ERROR(QStringLiteral("Processing remote updates failed ") + error->description());
                self->uploadAllStores();
            });
        });

    m_state.store(transition(S::starting, S::started));
    startCloudPolling();
}

// Operations that are queued already carry on; what stops is the timer that would ask for more.
void CloudService::suspend() { cancelCloudPolling(); }

// Looks at the cloud at once instead of waiting a full polling interval, then starts the timer
// again.
void CloudService::unsuspend() {
    enqueueRemoteUpdateIfNeeded();
    startCloudPolling();
}

// Has to be called before tearDown(): once the state has left started or suspended, it returns
// without waiting.
void CloudService::waitUntilFinished() {
    const S current = state();
    if (current != S::started && current != S::suspended)
        return;
    // Sync work posts its notifications synchronously on the main thread, so
    // a main thread that waits here keeps the main queue running meanwhile.
    for (const auto &queue : {m_primaryQueue, m_cloudQueue}) {
        // When draining answers false, this thread blocks until the queue is empty instead. The
        // primary queue comes first because its operations are what put downloads on the cloud
        // queue.
        if (!platform::DispatchQueue::drainMainQueueUntil([&queue] { return queue->operationCount() == 0; }))
            queue->waitUntilAllOperationsAreFinished();
    }
    // The manifests are waited for after the queues, so that changes queued operations make to
    // them are covered as well.
    if (m_manifest) {
        m_manifest->manifest()->waitUntilFinished();
        if (m_manifest->changeSetBundleManifest())
            m_manifest->changeSetBundleManifest()->waitUntilFinished();
    }
}

// The state moves first, so that requests arriving during the rest of the tear-down are refused by
// enqueueRemoteUpdate() and enqueueRemoteUpdateThenUploads().
void CloudService::tearDown() {
    m_state.store(transition(state(), S::tearingDown));
    cancelCloudPolling();
    if (m_manifest) {
        m_manifest->manifest()->tearDown();
        if (m_manifest->changeSetBundleManifest())
            m_manifest->changeSetBundleManifest()->tearDown();
    }
    m_state.store(S::tornDown);
}

// -- Remote updates ---------------------------------------------------------------

void CloudService::interruptProcessing() {
    // Interrupts the asynchronous operations on the cloud queue; plain blocks there are left to
    // run. The primary queue is not touched, since its open operation ends once the cloud
    // operations it waits for do.
    for (const platform::OperationPtr &operation : m_cloudQueue->operations())
        if (const auto asynchronous = std::dynamic_pointer_cast<orvex::AsynchronousOperation>(operation))
            asynchronous->interrupt();
    if (const auto revisions = m_libraryManager.component<RevisionManager>())
        revisions->interruptProcessing(libraryServiceType());
}

void CloudService::enqueueRemoteUpdate(ErrorCompletion completionHandler) {
    // A monitor's late request after tear-down must not queue work that
    // would outlive the service.
    const S current = state();
    // The refusal is delivered right here on the caller's thread, before this method returns, so a
    // handler must not rely on being called later.
    if (!isEnabled() || current == S::tearingDown || current == S::tornDown) {
        completionHandler(orvex::AsynchronousOperationError::interrupted());
        return;
    }
    // The queued update may start after the service is gone (its owner tore
    // it down and let go meanwhile): it then ends as interrupted. Once
    // started, the update keeps the service alive until it ends.
    const std::weak_ptr<CloudService> weak = weak_from_this();
    orvex::addAsynchronousOperation(m_primaryQueue, [weak, completionHandler](const orvex::AsynchronousOperation::EndCallback &end) {
        const std::shared_ptr<CloudService> self = weak.lock();
        if (!self) {
            const platform::ErrorPointer interrupted = orvex::AsynchronousOperationError::interrupted();
            completionHandler(interrupted);
            end(interrupted);
            return;
        }
        // The matching finish notification is posted by processRemoteUpdatesOnPrimaryQueue() on
        // every way out.
        self->postNotification(didBeginDownloadNotification);
        // `end` is called when the downloads are done, not when this block returns. That keeps the
        // serial primary queue closed to the next update meanwhile. The captured `self` is what
        // keeps the service alive until then.
        self->processRemoteUpdatesOnPrimaryQueue([self, completionHandler, end](platform::ErrorPointer error) {
            completionHandler(error);
            end(error);
        });
    });
}

// Must be called from an operation on the primary queue, with a handler that holds a shared
// pointer to the service: the lambdas below capture a plain `this`. It returns once the downloads
// are queued, and the handler gets the outcome later.
void CloudService::processRemoteUpdatesOnPrimaryQueue(ErrorCompletion completionHandler) {
    ORVEX_LOG_TRACE("CloudService - processRemoteUpdate");
    const auto endUpdate = [this, completionHandler](platform::ErrorPointer error) {
        completionHandler(error);
        postNotification(didFinishDownloadNotification);
    };
    // Asked again because the service may have been switched off while the update waited in the
    // queue.
    if (!isEnabled()) {
        endUpdate(orvex::AsynchronousOperationError::interrupted());
        return;
    }
    Operations operations;
    try {
        operations = downloadOperations();
    } catch (...) {
        endUpdate(errorFromCurrentException());
        return;
    }
    // With nothing to download, the update still ends through the cloud queue, and so after the
    // work already waiting there.
    if (operations.empty()) {
        m_cloudQueue->addOperation([this, endUpdate] {
            endUpdate(nullptr);
            uploadAllStoresIfNecessary();
        });
        return;
    }
    orvex::chain(operations);
    // The block is stored in the operation itself, so a shared pointer here would form a cycle and
    // neither would be freed.
    const std::weak_ptr<orvex::AsynchronousOperation> last = operations.back();
    // The last operation's error is taken as the outcome of the whole chain. Uploads are
    // considered after the handler has been told, so they do not hold up the end of the update.
    operations.back()->setWillCompleteBlock([this, last, endUpdate] {
        const auto operation = last.lock();
        endUpdate(operation ? operation->error() : nullptr);
        uploadAllStoresIfNecessary();
    });
    m_cloudQueue->addOperations(std::vector<platform::OperationPtr>(operations.begin(), operations.end()), false);
}

// A poll that fires while an update is queued or running is dropped, so slow downloads do not pile
// up requests. With one operation on the primary queue, for example, the handler gets false and no
// error.
void CloudService::enqueueRemoteUpdateIfNeeded(std::function<void(bool, platform::ErrorPointer)> completionHandler) {
    ORVEX_LOG_TRACE("Deciding whether to enqueue remote update");
    if (isEnabled() && m_primaryQueue->operationCount() == 0) {
        // The plain `this` is not used if the service has gone by then, because the handler then
        // gets an interrupted error and leaves takeUnreadableRecordsError() uncalled.
        enqueueRemoteUpdate([this, completionHandler](platform::ErrorPointer error) {
            if (error)
                ORVEX_LOG_ERROR(QStringLiteral("Processing remote updates failed ") + error->description());
            else
                ORVEX_LOG_TRACE("Successfully complete remote update");
            // The passed-over records are collected when there is a handler to tell and no other
            // error; otherwise they stay for the next caller that asks.
            if (completionHandler)
                completionHandler(true, error ? error : takeUnreadableRecordsError());
        });
        return;
    }
    ORVEX_LOG_TRACE("No remote update enqueued");
    if (completionHandler)
        completionHandler(false, nullptr);
}

void CloudService::startCloudPolling() {
    // The repeating timer holds the service weakly, since a shared pointer in it would keep the
    // service alive for as long as the timer runs.
    const std::weak_ptr<CloudService> weak = weak_from_this();
    orvex::scheduleRepeatingTimer(platform::DispatchQueue::main(), m_cloudPollingTimerName,
                                  std::chrono::duration_cast<platform::Clock::Duration>(
                                      std::chrono::duration<double>(pollingInterval)),
                                  std::nullopt, true, [weak] {
                                      if (const auto service = weak.lock())
                                          service->enqueueRemoteUpdateIfNeeded();
                                  });
}

void CloudService::cancelCloudPolling() {
    orvex::cancelTimer(platform::DispatchQueue::main(), m_cloudPollingTimerName, false);
}

// -- Store updates ----------------------------------------------------------------

/// Stores whose uploads wait for one remote update that has not begun: a
/// store handed over meanwhile joins, one handed over later waits for the
/// next, and so does a store the group holds already (its two uploads are
/// never prepared side by side). Closed when the update begins.
struct CloudService::UploadGroup {
    struct Member {
        std::shared_ptr<Store> store;
        CompletionHandler completion;
    };
    // Taken while the service's own mutex is held when processUpdate() joins a store, so code
    // holding this one must not go on to lock the service's.
    std::mutex mutex;
    bool closed = false;
    QList<Member> members;

    /// False when the group's remote update has begun already, or the
    /// store is in the group.
    bool join(Member member) {
        const std::lock_guard lock(mutex);
        // Stores are compared by identifier, not by pointer, so two Store objects for the same
        // store count as one.
        if (closed || std::any_of(members.cbegin(), members.cend(),
                                  [&member](const Member &in) { return in.store->identifier() == member.store->identifier(); }))
            return false;
        members.append(std::move(member));
        return true;
    }
    /// The members, which no store joins any more.
    QList<Member> close() {
        // Closing and emptying happen under one lock, so a store either makes it into the returned
        // list or is refused. A second close() returns nothing, which keeps completions from being
        // called twice.
        const std::lock_guard lock(mutex);
        closed = true;
        return std::exchange(members, {});
    }
};

// Suppose stores A and B arrive, then A again, before any update begins. A opens the first group
// and B joins it, while the second A is refused and opens another group with its own remote
// update. From then on new stores are offered to that newer group; the first is still held by its
// queued operation.
void CloudService::processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &,
                                 CompletionHandler completionHandler) {
    ORVEX_LOG_TRACE(QStringLiteral("CloudService - processUpdate for store: ") + of->identifier());
    std::shared_ptr<UploadGroup> group;
    {
        const std::lock_guard lock(m_mutex);
        // The handler is copied here because a refused join must leave it intact for the new group
        // below. A store that joins needs nothing more, as whoever opened the group has its update
        // queued.
        if (m_waitingUploads && m_waitingUploads->join({of, completionHandler}))
            return;
        // The new group is filled before the lock is released, so another thread cannot find it
        // without its first member. Joining cannot fail, since the group is open and empty.
        group = m_waitingUploads = std::make_shared<UploadGroup>();
        (void)group->join({of, std::move(completionHandler)});
    }
    // Called outside the lock. A failed deletion is logged and does not hold back the upload.
    performPendingStoreDeletionsInCloud([](platform::ErrorPointer error) {
        if (error)
            ORVEX_LOG_ERROR(QStringLiteral("Error processing pending deletions: ") + error->description());
    });
    enqueueRemoteUpdateThenUploads(group);
}

void CloudService::enqueueRemoteUpdateThenUploads(const std::shared_ptr<UploadGroup> &group) {
    const S current = state();
    if (!isEnabled() || current == S::tearingDown || current == S::tornDown) {
        const platform::ErrorPointer interrupted = orvex::AsynchronousOperationError::interrupted();
        ORVEX_LOG_ERROR(QStringLiteral("Processing remote updates failed ") + interrupted->description());
        // Closing the group here means later stores are refused by it, and each store that had
        // joined still gets an answer.
        for (const UploadGroup::Member &member : group->close())
            member.completion(interrupted);
        return;
    }
    // As `enqueueRemoteUpdate`, except that the primary queue is held until
    // every upload of the group is prepared: the next download must not
    // apply changes to a store whose change sets are being cut and read.
    const std::weak_ptr<CloudService> weak = weak_from_this();
    orvex::addAsynchronousOperation(m_primaryQueue, [weak, group](const orvex::AsynchronousOperation::EndCallback &end) {
        // Closed before the download begins, so every member's upload follows a download that
        // started after it was handed over. It also precedes the check for a vanished service,
        // because the members must be told in that case too.
        const QList<UploadGroup::Member> members = group->close();
        const std::shared_ptr<CloudService> self = weak.lock();
        if (!self) {
            const platform::ErrorPointer interrupted = orvex::AsynchronousOperationError::interrupted();
            for (const UploadGroup::Member &member : members)
                member.completion(interrupted);
            end(interrupted);
            return;
        }
        self->postNotification(didBeginDownloadNotification);
        self->processRemoteUpdatesOnPrimaryQueue([self, members, end](platform::ErrorPointer error) {
            // Unlike the upload of all stores after start(), these uploads are given up when the
            // download fails, and each member gets the download's error.
            if (error) {
                ORVEX_LOG_ERROR(QStringLiteral("Processing remote updates failed ") + error->description());
                for (const UploadGroup::Member &member : members)
                    member.completion(error);
                end(error);
                return;
            }
            const auto uploadOne = [self](const UploadGroup::Member &member) {
                // An upload can finish long after the primary queue has moved on, so its handler
                // does not keep the service alive.
                const std::weak_ptr<CloudService> weakService = self;
                self->upload(member.store, [weakService, member](platform::ErrorPointer uploadError) {
                    ORVEX_LOG_TRACE(QStringLiteral("Finished upload for ") + member.store->identifier()
                                    + QStringLiteral(" with error: ") + describe(uploadError));
                    // Records the download passed over are told here, once,
                    // after the upload went on regardless.
                    const auto service = weakService.lock();
                    // An upload's own error comes first and leaves the passed-over records where
                    // they are. If two uploads succeed, the first to finish reports the records
                    // and the second gets no error.
                    member.completion(uploadError ? uploadError : service ? service->takeUnreadableRecordsError() : nullptr);
                });
            };
            // A single store needs no other thread: its upload is prepared here, and the primary
            // queue is released right after.
            if (members.size() == 1) {
                uploadOne(members.first());
                end(nullptr);
                return;
            }
            // Each upload is prepared on a thread of its own; the last one
            // prepared lets the primary queue go on.
            auto remaining = std::make_shared<std::atomic<qsizetype>>(members.size());
            const platform::DispatchQueuePtr workers = platform::DispatchQueue::global(platform::QualityOfService::userInitiated);
            for (const UploadGroup::Member &member : members)
                workers->async([uploadOne, member, remaining, end] {
                    uploadOne(member);
                    if (remaining->fetch_sub(1) == 1)
                        end(nullptr);
                });
        });
    });
}

void CloudService::processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) {
    ORVEX_LOG_TRACE(QStringLiteral("CloudService - processDeletion for store identifier: ") + ofStoreWithIdentifier);
    // The stage moves to deleting just from exists, so a repeated request does not set back a
    // store that is further along. It is recorded before the call below, which is given no
    // identifier and works from what is pending.
    requireManifest().updateEntry(ofStoreWithIdentifier, [](CloudServiceManifestEntry &entry) {
        if (entry.storeLifeCycleStage() == StoreLifeCycleStage::exists)
            entry.setStoreLifeCycleStage(StoreLifeCycleStage::deleting);
    });
    performPendingStoreDeletionsInCloud(std::move(completionHandler));
}

// A failure to schedule is logged and not passed on, since the callers are completion handlers
// with nobody to hand it to.
void CloudService::uploadAllStores() {
    if (!isEnabled() || !isRunning())
        return;
    ORVEX_LOG_TRACE("Enqueueing uploads for All Stores");
    try {
        storeManager().processAllStores();
    } catch (...) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to schedule upload all stores if necessary due to: ")
                        + describe(errorFromCurrentException()));
    }
}

void CloudService::uploadAllStoresIfNecessary() {
    if (!isEnabled() || !needAllStoreUpload())
        return;
    try {
        // The processed timestamps are reset before the stores are gone through, so that the pass
        // does not rely on progress noted for the cloud's former contents.
        if (const auto revisions = m_libraryManager.component<RevisionManager>())
            revisions->resetProcessedTimestamps(*this);
        storeManager().processAllStores();
    } catch (...) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to upload all stores if necessary due to: ")
                        + describe(errorFromCurrentException()));
    }
    m_needAllStoreUpload.store(false);
}

QStringList CloudService::storeIdentifiersInManifest() const {
    // The manifest logs its own fetch errors and answers an empty list.
    return requireManifest().storeIdentifiersInManifest();
}

// The warning is logged on every encounter, but a record is kept for reporting once. Device, zone
// and file form its key: "d", "z" and "f" give "d/z/f". Taking the error leaves the key in place,
// so the same file is not reported again by a later download.
void CloudService::notePassedOverRecord(const UnreadableRecordsError::Record &record) {
    ORVEX_LOG_WARNING(QStringLiteral("Passing over a record that cannot be read: ") + UnreadableRecordsError::describe(record));
    const std::lock_guard lock(m_mutex);
    const QString key = record.device + QLatin1Char('/') + record.zone + QLatin1Char('/') + record.file;
    if (m_toldPassedOverFiles.contains(key))
        return;
    m_toldPassedOverFiles.insert(key);
    m_passedOverRecords.append(record);
}

// Hands the records over and empties the list under the lock, so when several uploads ask at once,
// one of them gets the records and the others get null.
platform::ErrorPointer CloudService::takeUnreadableRecordsError() {
    const std::lock_guard lock(m_mutex);
    if (m_passedOverRecords.isEmpty())
        return nullptr;
    return std::make_shared<UnreadableRecordsError>(std::exchange(m_passedOverRecords, {}));
}

// The flag is set last, so that uploadAllStoresIfNecessary() cannot act on it before the manifest
// has been cleared. That method runs at the end of a remote update, which is when the full upload
// follows.
void CloudService::clearCacheOfCloudContents() {
    requireManifest().clearCacheOfCloudContents();
    setIdentifiersOfStoresUploadingForOnlyTheLocalDevice({});
    m_needAllStoreUpload.store(true);
}

} // namespace ondrix
