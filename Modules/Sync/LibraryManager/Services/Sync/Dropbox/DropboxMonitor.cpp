/*
 * Watches a Dropbox folder and records in a manifest which content was seen there and which of it
 * is still to be downloaded. The watch is a loop of operations on one serial queue: a listing, a
 * long-poll from the known cursor, a listing again, with a wait for the network after failures.
 * The end handler of each operation queues the next one, or drops out when the monitor is not
 * running. New entries trigger a remote update, and the mark methods later record what has been
 * dealt with. m_mutex guards the cursor, the queue and the replaceable collaborators.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitor.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxListOperation.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxLongpollOperation.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "LibraryManager/Services/Sync/Dropbox/ReachabilityOperation.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dropbox/DropboxCallError.h"
#include "Platform/FileSystem/AtomicFileWrite.h"
#include "Platform/Network/NetworkReachabilityMonitor.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

using Key = DropboxMonitorEntryProperty;
using Type = DropboxMonitorEntryContentType;

namespace {

/// Identifiers per "one of" query: well below SQLite's limit of bound
/// variables, so a listing of any size is looked up in several queries.
constexpr qsizetype queryChunkSize = 400;

// A folder directly below the root whose name ends like this marks the store named by the rest as
// deleted.
const QString deletedMarkerSuffix = QStringLiteral("-deleted");

/// A piece of content regardless of its store and download state.
struct ContentUniqueIdentifier {
    // The store is left out of the comparison on purpose: the same identifier and type seen under
    // two stores count as one piece of content.
    QString contentIdentifier;
    Type contentType;
    friend bool operator==(const ContentUniqueIdentifier &, const ContentUniqueIdentifier &) = default;
};

// Has to cover the same fields as operator==, so that equal values land in the same bucket of the
// set.
size_t qHash(const ContentUniqueIdentifier &identifier, size_t seed = 0) {
    return qHashMulti(seed, identifier.contentIdentifier, int(identifier.contentType));
}

template <typename Function>
void forEachChunk(const QStringList &identifiers, Function function) {
    // mid() stops at the end of the list, so the last chunk may be shorter: 900 identifiers give
    // 400, 400 and 100. An empty list gives no call at all.
    for (qsizetype start = 0; start < identifiers.size(); start += queryChunkSize)
        function(identifiers.mid(start, queryChunkSize));
}

/// Whether an operation ended because the server no longer honours its cursor.
bool isCursorReset(const orvex::ErrorPointer &error) {
    // A null error is fine here: dynamic_cast of a null pointer yields null, and the answer is
    // false.
    const auto *operationError = dynamic_cast<const DropboxServiceOperationError *>(error.get());
    return operationError && operationError->callError() && operationError->callError()->isReset();
}

} // namespace

// manifestURL() already reads m_localDirectoryURL while m_manifest is being initialised. Members
// are initialised in the order of their declaration, not of this list, so the URL has to be
// declared before the manifest.
DropboxMonitor::DropboxMonitor(QString rootDropboxPath, const QUrl &localDirectoryURL, LibraryManager &libraryManager)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_localDirectoryURL(localDirectoryURL),
      m_libraryManager(libraryManager),
      m_manifest(std::make_unique<Manifest<Entry>>(manifestURL(), libraryManager)),
      m_reachabilityMonitorFactory(&platform::NetworkReachabilityMonitor::makeForGeneralConnection) {}

DropboxMonitor::~DropboxMonitor() = default;

QUrl DropboxMonitor::cursorURL() const {
    return QUrl::fromLocalFile(QDir(m_localDirectoryURL.toLocalFile()).filePath(QStringLiteral("DropboxCursor.txt")));
}

QUrl DropboxMonitor::manifestURL() const {
    return QUrl::fromLocalFile(QDir(m_localDirectoryURL.toLocalFile()).filePath(QStringLiteral("DropboxChanges")));
}

// Made on first use, under the lock so that two callers cannot each make one. The limit of one
// lets a listing, a long-poll and a network wait follow each other but not overlap.
std::shared_ptr<platform::OperationQueue> DropboxMonitor::operationQueue() {
    const std::lock_guard lock(m_mutex);
    if (!m_operationQueue) {
        m_operationQueue = platform::OperationQueue::create();
        m_operationQueue->setMaxConcurrentOperationCount(1);
    }
    return m_operationQueue;
}

std::optional<QString> DropboxMonitor::cursor() const {
    const std::lock_guard lock(m_mutex);
    return m_cursor;
}

// Changes only the value in memory; process() writes the file.
void DropboxMonitor::setCursor(const std::optional<QString> &cursor) {
    const std::lock_guard lock(m_mutex);
    m_cursor = cursor;
}

// Memory and file go together, since a cursor left in either place could be taken up again. A file
// that does not exist is no problem, as the result of remove() is not looked at.
void DropboxMonitor::forgetCursor() {
    setCursor(std::nullopt);
    QFile::remove(cursorURL().toLocalFile());
}

// A request set here takes the place of the call to the Dropbox service in requestRemoteUpdate().
void DropboxMonitor::setRemoteUpdateRequest(RemoteUpdateRequest request) {
    const std::lock_guard lock(m_mutex);
    m_remoteUpdateRequest = std::move(request);
}

void DropboxMonitor::setReachabilityMonitorFactory(
    std::function<std::shared_ptr<platform::NetworkReachabilityMonitor>()> factory) {
    const std::lock_guard lock(m_mutex);
    m_reachabilityMonitorFactory = std::move(factory);
}

void DropboxMonitor::setClock(std::shared_ptr<platform::Clock> clock) {
    const std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

// Starts no operation itself. The flag has to be set before the first operation ends, because the
// end handlers stop the loop while it is false.
void DropboxMonitor::markRunning() { m_isRunning.store(true); }

// The flag falls first, so that an operation ending during the clean-up queues no successor.
// Operations already queued are not cancelled here; their end handlers just return. An error while
// emptying the manifest is logged and does not keep the cursor from being forgotten.
void DropboxMonitor::reset() {
    m_isRunning.store(false);
    try {
        m_manifest->deleteEntries(ManifestQuery());
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("DropboxMonitor - could not empty its manifest: ") + QString::fromUtf8(error.what()));
    }
    // The entries listed from the old cursor are gone, so the next start
    // must list everything again rather than continue past them.
    forgetCursor();
}

// -- The watch loop -------------------------------------------------------------

void DropboxMonitor::startListing() {
    // The cursor is read when the operation is made; without one the whole tree is listed.
    auto operation = std::make_shared<DropboxListOperation>(m_rootDropboxPath, true, cursor());
    const std::weak_ptr<DropboxMonitor> weakSelf = weak_from_this();
    // The operation holds its end block, so a strong pointer to itself in there would form a
    // cycle.
    const std::weak_ptr<DropboxListOperation> weakOperation = operation;
    operation->setEndBlock([weakSelf, weakOperation](orvex::ErrorPointer error) {
        const auto self = weakSelf.lock();
        const auto ended = weakOperation.lock();
        if (self && ended)
            self->listingDidEnd(error, *ended);
    });
    operationQueue()->addOperation(operation);
}

void DropboxMonitor::listingDidEnd(const orvex::ErrorPointer &error, const DropboxListOperation &operation) {
    if (!isRunning())
        return;
    // Read before process() below can store a newer cursor.
    const std::optional<QString> knownCursor = cursor();
    // A cursor the server has dropped would fail each time it is used, so it is forgotten and not
    // retried.
    if (isCursorReset(error)) {
        ORVEX_LOG_INFO("DropboxMonitor - the listing cursor was reset; listing from scratch");
        forgetCursor();
        startListing();
        return;
    }
    // The next step is queued before the listing is recorded, so an exception while recording
    // cannot break the loop. A failed listing that has a cursor goes on to the long-poll, where a
    // lasting failure leads to the network wait.
    if (error && !knownCursor)
        waitForReachability();   // a failing first listing waits instead of spinning
    else
        scheduleNextPoll(knownCursor);
    if (error || !operation.subPaths() || !operation.finalCursor())
        return;
    try {
        process(*operation.subPaths(), *operation.finalCursor());
    } catch (const std::exception &processError) {
        ORVEX_LOG_ERROR(QStringLiteral("DropboxMonitor - could not record a listing: ")
                        + QString::fromUtf8(processError.what()));
    }
}

void DropboxMonitor::scheduleNextPoll(const std::optional<QString> &knownCursor) {
    // A long-poll needs a cursor to wait from; without one only a listing can supply it.
    if (!knownCursor) {
        startListing();
        return;
    }
    auto operation = std::make_shared<DropboxLongpollOperation>(m_rootDropboxPath, *knownCursor);
    const std::weak_ptr<DropboxMonitor> weakSelf = weak_from_this();
    operation->setEndBlock([weakSelf](orvex::ErrorPointer error) {
        if (const auto self = weakSelf.lock())
            self->longpollDidEnd(error);
    });
    operationQueue()->addOperation(operation);
}

void DropboxMonitor::longpollDidEnd(const orvex::ErrorPointer &error) {
    if (!isRunning())
        return;
    // The long-poll does not tell whether something changed or the time ran out, so both lead to a
    // listing, which may turn out empty.
    if (!error) {
        startListing();
    } else if (isCursorReset(error)) {
        ORVEX_LOG_INFO("DropboxMonitor - the long-poll cursor was reset; listing from scratch");
        forgetCursor();
        startListing();
    } else {
        waitForReachability();
    }
}

void DropboxMonitor::waitForReachability() {
    // Copied under the lock and used after it is released, so the factory does not run while
    // m_mutex is held.
    std::function<std::shared_ptr<platform::NetworkReachabilityMonitor>()> factory;
    std::shared_ptr<platform::Clock> clock;
    {
        const std::lock_guard lock(m_mutex);
        factory = m_reachabilityMonitorFactory;
        clock = m_clock;
    }
    auto operation = std::make_shared<ReachabilityOperation>(factory ? factory() : nullptr, ReachabilityOperation::defaultDelay,
                                                             ReachabilityOperation::defaultTimeout, clock);
    const std::weak_ptr<DropboxMonitor> weakSelf = weak_from_this();
    // The outcome of the wait is ignored: whether the network came back or the time ran out, the
    // loop tries again.
    operation->setEndBlock([weakSelf](orvex::ErrorPointer) {
        if (const auto self = weakSelf.lock())
            self->reachabilityDidEnd();
    });
    operationQueue()->addOperation(operation);
}

void DropboxMonitor::reachabilityDidEnd() {
    if (!isRunning())
        return;
    // The cursor is read afresh, as it may have changed during the wait.
    scheduleNextPoll(cursor());
}

// -- Listings -------------------------------------------------------------------

std::optional<DropboxMonitorEntry> DropboxMonitor::classify(const QString &path, const QString &rootDropboxPath) {
    // The leading slash yields an empty first part, so "/Root/S/x" splits into "", "Root", "S" and
    // "x", four parts. mid(1) drops the slash of the root path, which therefore has to be a single
    // folder name to match.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() < 3 || !parts.at(0).isEmpty() || parts.at(1) != rootDropboxPath.mid(1))
        return std::nullopt;
    std::optional<Entry> entry;
    // Four parts mean an item directly inside a store folder. Reserved folder names are not change
    // sets; they fall through to the branches below.
    if (parts.size() == 4 && !reservedStoreFolderNames().contains(parts.at(3))) {
        entry = Entry(parts.at(2), parts.at(3), Type::changeSet, false);
    } else if (parts.size() == 5 && parts.at(3) == QLatin1String("blobs")) {
        entry = Entry(parts.at(2), parts.at(4), Type::blob, false);
    } else if (parts.size() == 3 && !path.endsWith(deletedMarkerSuffix)) {
        // The content identifier is the lowered folder name while the store identifier keeps its
        // case: "/Root/Abc" gives store "Abc" and content "abc". storeIdentifier() relies on this
        // to find the real spelling.
        entry = Entry(parts.at(2), parts.at(2).toLower(), Type::store, false);
    } else if (parts.size() == 3) {
        // "/Root/Abc-deleted" gives store "Abc" and content "abc", the same identifiers as the
        // store's own folder; only the type differs.
        const QString store = parts.at(2).chopped(deletedMarkerSuffix.size());
        entry = Entry(store, store.toLower(), Type::deletedStore, false);
    } else if (const auto bundle = bundleMetadataIdentifiers(path, rootDropboxPath)) {
        entry = Entry(bundle->first, bundle->second, Type::bundleMetadata, false);
    }
    // Identifiers from the tree name local files later: one that cannot is
    // never recorded.
    if (entry && (!isUsableDropboxIdentifier(entry->storeIdentifier())
                  || !isUsableDropboxIdentifier(entry->contentIdentifier()))) {
        ORVEX_LOG_WARNING(QStringLiteral("DropboxMonitor - skipping a listed path whose identifiers cannot name a file: ")
                          + path.left(200));
        return std::nullopt;
    }
    return entry;
}

void DropboxMonitor::process(const QStringList &subPaths, const QString &listingCursor) {
    QList<Entry> candidates;
    QStringList candidateIdentifiers;
    QSet<QString> seenIdentifiers;
    for (const QString &path : subPaths) {
        if (std::optional<Entry> entry = classify(path, m_rootDropboxPath)) {
            // Identifiers are gathered once each to keep the queries short, while all candidates
            // are kept, since one identifier may occur with several types.
            if (!seenIdentifiers.contains(entry->contentIdentifier())) {
                seenIdentifiers.insert(entry->contentIdentifier());
                candidateIdentifiers.append(entry->contentIdentifier());
            }
            candidates.append(std::move(*entry));
        }
    }

    QList<Entry> fetched;
    forEachChunk(candidateIdentifiers, [this, &fetched](const QStringList &chunk) {
        fetched.append(m_manifest->entries(ManifestQuery().requireOneOfTheseValues(chunk, rawValue(Key::contentIdentifier))));
    });
    // The lookup went by identifier alone, so the type is compared here, through the set.
    QSet<ContentUniqueIdentifier> known;
    bool anyPending = false;
    for (const Entry &entry : std::as_const(fetched)) {
        known.insert({entry.contentIdentifier(), entry.contentType()});
        anyPending = anyPending || !entry.downloaded();
    }
    QList<Entry> newEntries;
    for (const Entry &candidate : std::as_const(candidates)) {
        const ContentUniqueIdentifier identifier{candidate.contentIdentifier(), candidate.contentType()};
        if (known.contains(identifier))
            continue;
        // Added at once, so that content listed twice in the same listing is recorded once.
        known.insert(identifier);
        newEntries.append(candidate);
    }
    // Entries are stored before the cursor moves on. If the insert throws, the old cursor stays
    // and the next listing from it reports the same content again; the other way round that
    // content would be lost.
    if (!newEntries.isEmpty())
        m_manifest->insert(newEntries);

    setCursor(listingCursor);
    QString writeError;
    if (!platform::writeFileAtomically(cursorURL().toLocalFile(), listingCursor.toUtf8(), &writeError))
        throw orvex::Error(QStringLiteral("DropboxMonitor"), 1, QStringLiteral("Could not write the cursor file: ") + writeError);

    // Pending entries count as well: content that is listed again but was never marked as
    // downloaded is asked for once more, even when nothing new was found.
    if (!newEntries.isEmpty() || anyPending)
        requestRemoteUpdate();
}

void DropboxMonitor::requestRemoteUpdate() {
    // Copied under the lock and called without it, so that the request may use the monitor's own
    // locking methods.
    RemoteUpdateRequest request;
    {
        const std::lock_guard lock(m_mutex);
        request = m_remoteUpdateRequest;
    }
    if (request) {
        request();
        return;
    }
    // Without a service nothing is requested; the entries stay pending in the manifest.
    if (const std::shared_ptr<DropboxService> service = m_libraryManager.dropboxService())
        service->enqueueRemoteUpdateIfNeeded();
}

// -- What the service asks ---------------------------------------------------------

void DropboxMonitor::markDownloaded(const QString &storeIdentifier, const QStringList &changeSetIdentifiers,
                                    const QStringList &bundleMetadataIdentifiers, const QStringList &blobIdentifiers) {
    QList<Entry> entries;
    // Runs parallel to `entries`: index i names the same content in both lists, so that equal
    // slices below belong together.
    QStringList all;
    const auto add = [&](const QStringList &identifiers, Type type) {
        for (const QString &identifier : identifiers) {
            entries.append(Entry(storeIdentifier, identifier, type, true));
            all.append(identifier);
        }
    };
    add(changeSetIdentifiers, Type::changeSet);
    add(bundleMetadataIdentifiers, Type::bundleMetadata);
    add(blobIdentifiers, Type::blob);
    // Replaces earlier downloaded entries of the same content, so recording
    // an upload twice keeps one entry.
    for (qsizetype start = 0; start < entries.size(); start += queryChunkSize) {
        // Example: 3 change sets, 2 metadata files and 500 blobs make 505 entries, replaced in
        // slices of 400 and 105.
        const QStringList chunk = all.mid(start, queryChunkSize);
        m_manifest->replace(ManifestQuery()
                                .require(storeIdentifier, rawValue(Key::storeIdentifier))
                                .require(true, rawValue(Key::downloaded))
                                .requireOneOfTheseValues(chunk, rawValue(Key::contentIdentifier)),
                            entries.mid(start, queryChunkSize));
    }
    // Pending entries go last. If a replacement above throws, they are still there, and the
    // content remains known as not yet downloaded.
    forgetPendingEntries(all, storeIdentifier);
}

void DropboxMonitor::forgetPendingEntries(const QStringList &contentIdentifiers, const QString &storeIdentifier) {
    forEachChunk(contentIdentifiers, [this, &storeIdentifier](const QStringList &chunk) {
        // Limited to entries not downloaded, so the ones markDownloaded() has just written
        // survive.
        m_manifest->deleteEntries(ManifestQuery()
                                      .require(storeIdentifier, rawValue(Key::storeIdentifier))
                                      .require(false, rawValue(Key::downloaded))
                                      .requireOneOfTheseValues(chunk, rawValue(Key::contentIdentifier)));
    });
}

void DropboxMonitor::markDeletedStoreHandled(const QString &storeIdentifier) {
    // Markers are recorded under the lowered store identifier; the store's
    // folder may be recorded under the same one, so only the marker's own
    // type is touched.
    const QString identifier = storeIdentifier.toLower();
    // The query does not ask for the download state, so a pending marker and one handled earlier
    // are both replaced by a single handled entry. deletedStoreIdentifiers() then no longer
    // returns the store.
    m_manifest->replace(ManifestQuery()
                            .require(identifier, rawValue(Key::contentIdentifier))
                            .require(rawValue(Type::deletedStore), rawValue(Key::contentType)),
                        {Entry(storeIdentifier, identifier, Type::deletedStore, true)});
}

QStringList DropboxMonitor::deletedStoreIdentifiers() const {
    QStringList identifiers;
    // Only markers not yet handled are selected. An exception of the manifest reaches the caller,
    // unlike in storeIdentifier().
    for (const Entry &entry : m_manifest->entries(ManifestQuery()
                                                      .require(rawValue(Type::deletedStore), rawValue(Key::contentType))
                                                      .require(false, rawValue(Key::downloaded))))
        identifiers.append(entry.storeIdentifier());
    return identifiers;
}

QString DropboxMonitor::storeIdentifier(const QString &forLowercasedIdentifier) const {
    try {
        // Expects a lowered identifier, because classify() records stores and deletion markers
        // under one. A single match is enough, as its store identifier carries the original case.
        const QList<Entry> found = m_manifest->entries(
            ManifestQuery().require(forLowercasedIdentifier, rawValue(Key::contentIdentifier)).limitTo(1));
        if (!found.isEmpty())
            return found.first().storeIdentifier();
    } catch (const std::exception &) {
        // Treated as not found.
    }
    // An empty string stands for both no match and a failed lookup, so callers need a fallback of
    // their own.
    return {};
}

QMap<QString, QStringList> DropboxMonitor::pendingContentIdentifiers(ContentType ofType) const {
    QMap<QString, QStringList> result;
    // Remembers the spelling found for each lowered store, so that the manifest is asked once per
    // store and not once per entry.
    QHash<QString, QString> resolved;
    for (const Entry &entry : m_manifest->entries(
             ManifestQuery().require(rawValue(ofType), rawValue(Key::contentType)).require(false, rawValue(Key::downloaded)))) {
        const QString lowered = entry.storeIdentifier().toLower();
        auto found = resolved.constFind(lowered);
        if (found == resolved.cend()) {
            const QString store = storeIdentifier(lowered);
            // Entries whose stores differ only in case end up under one key: with the folder
            // recorded as "Abc", content listed under "ABC" and "abc" is grouped under "Abc". If
            // no spelling is recorded, that of the first entry met serves for all of them.
            found = resolved.insert(lowered, store.isEmpty() ? entry.storeIdentifier() : store);
        }
        result[*found].append(entry.contentIdentifier());
    }
    return result;
}

} // namespace ondrix
