/*
 * Keeps the full-text index in step with the stores and answers queries from it. A store update is
 * reduced to the notes whose text it touches; these are read from the UI database, flattened to
 * one string each and written to the index, and vanished or deleted notes are removed afterwards.
 * The index pointer is shared between threads under a mutex and is null before setup, after
 * closing and during a rebuild, so each user takes its own copy and checks it. Since the notes
 * hold all the content, a new, damaged or uncleanly closed index is refilled by having the stores
 * processed again.
 */
#include "LibraryManager/Services/FullTextSearch/FullTextSearchService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "Filter/SearchIndexNormalization.h"
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentError.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/PreferencesLog.h"
#include "LibraryManager/Services/FullTextSearch/FullTextSearchIndex.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Database/DamagedDatabaseFile.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

namespace {

using S = LibraryComponentState;

// The constant exists for its initialiser, which registers the factory during static
// initialisation, so no other code has to call a registration function.
const bool fullTextSearchServiceRegisteredAsStandard = [] {
    LibraryComponentRegistry::registerStandardService(LibraryServiceType::fullTextSearchService,
                                                      [](LibraryManager &manager) {
                                                          return std::make_shared<FullTextSearchService>(manager);
                                                      });
    return true;
}();

const QString searchIndexDatabaseName = QStringLiteral("SearchIndex.fts");
/// Lies beside the index while it is open. Found at setup, it means the last
/// run ended without closing the index, so its newest rewrites may be gone.
const QString openMarkerSuffix = QStringLiteral(".open");

/// The paragraph and note fields that end up in a note's indexed text; a
/// change of any other field (style, priority, status, dates, collapsing)
/// leaves the index alone.
const QSet<QString> &indexedParagraphKeys() {
    // Tags and people count because their names are part of the text, and the deletion mark
    // because it decides whether the text counts at all. The set is built once, on the first call.
    static const QSet<QString> keys{rawValue(ParagraphProperty::content), rawValue(ParagraphProperty::markedDeleted),
                                    rawValue(ParagraphProperty::tags), rawValue(ParagraphProperty::people)};
    return keys;
}

const QSet<QString> &indexedSectionKeys() {
    // The edited date is not part of the indexed text, yet a change of it has the note rewritten.
    // The paragraph list covers paragraphs that were added to the note or taken from it.
    static const QSet<QString> keys{rawValue(SectionProperty::title), rawValue(SectionProperty::editedDate),
                                    rawValue(SectionProperty::markedDeleted), rawValue(SectionProperty::paragraphs)};
    return keys;
}

/// The note the store's record of the paragraph names, if any.
std::optional<QString> sectionIdentifierInStore(Store &store, const QString &paragraphIdentifier) {
    // A paragraph that cannot be read is logged and treated like one without a note, so that it
    // does not stop the update of the other notes.
    try {
        if (const std::optional<Paragraph> paragraph = store.fetchObject<Paragraph>(paragraphIdentifier))
            return paragraph->sectionIdentifier();
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Cannot read the paragraph ") + paragraphIdentifier
                        + QStringLiteral(" from its store: ") + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

} // namespace

// Opens nothing: there is no index until setup() has run, and search() and the update methods
// answer accordingly before that.
FullTextSearchService::FullTextSearchService(LibraryManager &libraryManager) : m_libraryManager(libraryManager) {
    (void)fullTextSearchServiceRegisteredAsStandard;
}

FullTextSearchService::~FullTextSearchService() = default;

QUrl FullTextSearchService::databaseURL() const {
    const QUrl folder = m_libraryManager.directoryURL(LibraryDirectory::fullTextSearchService);
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(searchIndexDatabaseName));
}

// Hands out a shared reference, so an index that another thread closes or replaces stays a valid
// object for whoever is still using it; its operations then fail with an error instead of touching
// freed memory.
std::shared_ptr<FullTextSearchIndex> FullTextSearchService::index() const {
    const std::lock_guard lock(m_mutex);
    return m_searchIndex;
}

std::shared_ptr<SearchIndex> FullTextSearchService::searchIndex() const { return index(); }

// Opens the index file and publishes it in `m_searchIndex`. Returns true when the caller must have
// the index filled again: the file was new, was left open by the last run, or was damaged and has
// been replaced. Errors other than damage are thrown, with no index published and no marker
// written.
bool FullTextSearchService::openIndex() {
    const QString path = databaseURL().toLocalFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    orvex::removeOrphanedDatabaseLog(path);
    QFile marker(path + openMarkerSuffix);
    // Has to be read before the marker is written below, or every start would look like one after
    // an unclean end.
    const bool wasLeftOpen = marker.exists();
    std::shared_ptr<FullTextSearchIndex> opened;
    try {
        opened = FullTextSearchIndex::withDatabasePath(path);
    } catch (const orvex::SQLiteError &error) {
        // Everything in the file comes from the notes: a damaged one is
        // never a reason to stop the library.
        if (!orvex::isDamagedDatabaseError(error))
            throw;
        // The second attempt is not guarded: if the file cannot be made anew either, the error
        // goes to the caller. The marker is written here too, since this path returns before the
        // normal one.
        removeDamagedIndexFile(path, error);
        opened = FullTextSearchIndex::withDatabasePath(path);
        if (!wasLeftOpen && !marker.open(QIODevice::WriteOnly))
            ORVEX_LOG_ERROR(QStringLiteral("Cannot mark the search index as open: ") + marker.errorString());
        const std::lock_guard lock(m_mutex);
        m_searchIndex = std::move(opened);
        return true;
    }
    // Opening for writing creates the file, and it stays on disk after the QFile is gone; its
    // presence is the whole message. A marker that is already there is kept, and a failure to
    // write one does not keep the index from being used.
    if (!wasLeftOpen && !marker.open(QIODevice::WriteOnly))
        ORVEX_LOG_ERROR(QStringLiteral("Cannot mark the search index as open: ") + marker.errorString());
    // An index that was closed properly and already had its table gives false, and the stores need
    // not be handed over again.
    const bool refill = opened->isNew() || wasLeftOpen;
    if (refill)
        ORVEX_LOG_INFO(QStringLiteral("The search index is new or was left open: it is built again from the stores."));
    const std::lock_guard lock(m_mutex);
    m_searchIndex = std::move(opened);
    return refill;
}

// Removes the database together with SQLite's write-ahead log and shared-memory file, which belong
// to the old content and must not lie beside a new database. The file must be closed by then.
void FullTextSearchService::removeDamagedIndexFile(const QString &path, const orvex::SQLiteError &error) {
    bool removed = true;
    // The removal stands before `&& removed` so that it is tried for each file even after an
    // earlier one failed. If the database itself cannot be removed, the "-wal" and "-shm" files
    // still are, and the result is false. A file that does not exist counts as removed.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        removed = (!QFileInfo::exists(path + suffix) || QFile::remove(path + suffix)) && removed;
    // Told once, as a warning: nothing is lost, the notes hold every word.
    ORVEX_LOG_WARNING(QStringLiteral("The search index ") + path + QStringLiteral(" is damaged (") + error.description()
                      + (removed ? QStringLiteral("); it is built again from the notes.")
                                 : QStringLiteral("); it could not be removed.")));
}

// Returns whether the error was damage, not whether the rebuild worked: it is also true when
// another thread had already replaced the index or the new file could not be opened. A caller that
// gets true should stop working with `index`. A null error gives false.
bool FullTextSearchService::rebuildIfDamaged(const std::shared_ptr<FullTextSearchIndex> &index,
                                             const platform::ErrorPointer &error) {
    const auto *sqliteError = dynamic_cast<const orvex::SQLiteError *>(error.get());
    if (!sqliteError || !orvex::isDamagedDatabaseError(*sqliteError))
        return false;
    return rebuildDamagedIndex(index, *sqliteError);
}

bool FullTextSearchService::rebuildDamagedIndex(const std::shared_ptr<FullTextSearchIndex> &damaged,
                                                const orvex::SQLiteError &error) {
    // One rebuild for one damaged file however many queries and writes met
    // the damage; none once the index was closed or replaced meanwhile.
    const std::lock_guard rebuilding(m_rebuildMutex);
    {
        // The rebuild mutex is held throughout, `m_mutex` just for the pointer, so index() does
        // not block during a rebuild but returns null. If two queries fail on index A, the first
        // replaces it with B; the second then finds B instead of A and leaves it alone.
        const std::lock_guard lock(m_mutex);
        if (!damaged || m_searchIndex != damaged)
            return true;
        m_searchIndex.reset();
    }
    // Runs whatever is still queued and closes the connection, which must happen before the files
    // are removed. It waits for the index's own queue, so this method must not be called on that
    // queue; completion handlers are fine, as they run on the main queue.
    damaged->close();
    const QString path = databaseURL().toLocalFile();
    removeDamagedIndexFile(path, error);
    std::shared_ptr<FullTextSearchIndex> opened;
    try {
        opened = FullTextSearchIndex::withDatabasePath(path);
    } catch (const orvex::Error &reopenError) {
        // The service then goes on without an index: search() returns no result and updates are
        // refused until unsuspend() or setup() opens one.
        ORVEX_LOG_ERROR(QStringLiteral("The search index could not be made again: ") + reopenError.description());
        return true;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_searchIndex = std::move(opened);
    }
    // Comes after the new index is published, because the updates this sets off look it up through
    // index() and would be refused without it.
    handEveryStoreOverAgain();
    return true;
}

// Takes the pointer away first, so that no new work reaches the index, and closes it outside the
// lock, because close() waits for all queued operations. A second call finds nothing and does
// nothing, so tearDown() may follow waitUntilFinished().
void FullTextSearchService::closeIndex() {
    std::shared_ptr<FullTextSearchIndex> closing;
    {
        const std::lock_guard lock(m_mutex);
        closing = std::move(m_searchIndex);
        m_searchIndex.reset();
    }
    if (closing) {
        closing->close();
        // Goes last: if the program ends before the index is closed, the marker is still there and
        // the next setup fills the index again.
        QFile::remove(databaseURL().toLocalFile() + openMarkerSuffix);
    }
}

// Everything in the index comes from the notes: an index that is new, or that
// a run left open (its newest rewrites may not have reached the disk), is
// filled again by having the revision manager hand every store over once more.
void FullTextSearchService::forgetProcessedChanges() {
    // Without a revision manager there are no timestamps to reset, and the index is filled by
    // later updates alone.
    const std::shared_ptr<RevisionManager> revisions = m_libraryManager.component<RevisionManager>();
    if (!revisions)
        return;
    revisions->resetProcessedTimestamps(*this);
}

// While the library runs, forgetting is not enough: the stores were handed
// over at the start, so they are handed over once more.
void FullTextSearchService::handEveryStoreOverAgain() {
    // Forgetting comes first, so that the stores count as unprocessed when they are handed over.
    // Failures are logged and not passed on, since this also runs inside search() and completion
    // handlers.
    try {
        forgetProcessedChanges();
        if (const std::shared_ptr<StoreManager> stores = m_libraryManager.component<StoreManager>())
            stores->processAllStores();
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("The stores could not be handed over to the new search index: ")
                        + QString::fromUtf8(error.what()));
    }
}

// MARK: Lifecycle

void FullTextSearchService::setup() {
    m_state.store(transition(state(), S::settingUp));
    // Forgetting the timestamps is enough here, because the stores are still to be handed over
    // when the library starts.
    if (openIndex())
        forgetProcessedChanges();
    m_state.store(S::setUp);
}

void FullTextSearchService::awake() { m_state.store(transition(state(), S::awake)); }

// The index is already open from setup(). Starting suspended does not close it: search() still
// answers, while processUpdate() and processDeletion() refuse.
void FullTextSearchService::start(bool inSuspendedState) {
    m_state.store(transition(state(), inSuspendedState ? S::suspended : S::started));
}

void FullTextSearchService::suspend() { m_state.store(transition(state(), S::suspended)); }

// suspend() changes just the state, so the index is usually still open. It is opened again when it
// is gone, for instance because waitUntilFinished() closed it.
void FullTextSearchService::unsuspend() {
    const S next = transition(state(), S::started);
    if (!index() && openIndex())
        handEveryStoreOverAgain();
    m_state.store(next);
}

// Closing the index is the wait: it runs all queued writes first. Afterwards there is no index
// until unsuspend() or setup() opens one.
void FullTextSearchService::waitUntilFinished() { closeIndex(); }

void FullTextSearchService::tearDown() {
    m_state.store(transition(state(), S::tearingDown));
    closeIndex();
    m_state.store(S::tornDown);
}

// MARK: Queries

std::optional<SearchQueryResult> FullTextSearchService::search(const QString &query) {
    // No value means that no index is open; a result without owners means that no note was found.
    // Callers should keep the two apart.
    const std::shared_ptr<FullTextSearchIndex> searchIndex = index();
    if (!searchIndex) {
        PreferencesLog::append(QStringLiteral("Accessed search index while in suspended state"));
        ORVEX_LOG_ERROR(QStringLiteral("If the search index is nil we're in a suspended state and shouldn't be asked for "
                                       "a query, please verify this condition."));
        return std::nullopt;
    }
    try {
        return searchIndex->search(query);
    } catch (const orvex::SQLiteError &error) {
        if (!orvex::isDamagedDatabaseError(error))
            throw;
        // The new index is empty until the notes are handed over again: no
        // note is found meanwhile, which is what an index being built says.
        rebuildDamagedIndex(searchIndex, error);
        SearchQueryResult result;
        // Builds the search terms the way FullTextSearchIndex::search() does, so the caller gets
        // the same terms as from a working index, just without notes.
        const QString normalizedQuery = normalizedSearchQuery(query);
        for (const QString &word : normalizedQuery.split(QLatin1Char(' ')))
            result.searchTerms.append(SearchTerm::text(word));
        return result;
    }
}

// Applies the normalisation that stored text gets. search() normalises its query itself, so it
// needs no call to this first.
QString FullTextSearchService::normalizeQuery(const QString &query) { return normalizedForSearchIndex(query); }

// Joins the texts with blanks and leaves normalising to the index. A note "Budget" in the document
// "Work" with the tag "q3", the alias "anna" and the paragraphs "Rent" and "Food" gives "Budget
// Work q3 anna Rent Food". Empty parts leave extra blanks.
QString FullTextSearchService::searchableContent(const Section &section, const Document &in) {
    QStringList tagNames;
    for (const Tag &tag : section.tags())
        tagNames.append(tag.name());
    QStringList aliases;
    for (const Person &person : section.people())
        aliases.append(person.alias());
    QStringList paragraphTexts;
    for (const Paragraph &paragraph : section.paragraphs())
        paragraphTexts.append(paragraph.contentText().string());
    return QStringList{section.title(), in.title(), tagNames.join(QLatin1Char(' ')), aliases.join(QLatin1Char(' ')),
                       paragraphTexts.join(QLatin1Char(' '))}
        .join(QLatin1Char(' '));
}

// MARK: Updates

FullTextSearchService::ChangedIdentifiers FullTextSearchService::changedIdentifiers(const StoreUpdateInfo &info) {
    ChangedIdentifiers changed;
    const QString documentTitle = rawValue(DocumentProperty::title);
    for (auto it = info.propertyChanges().keyBegin(); it != info.propertyChanges().keyEnd(); ++it) {
        const PropertyChangeIdentifier &key = *it;
        const QString &modelType = key.modelType();
        if (modelType == QLatin1String("Paragraph")) {
            if (indexedParagraphKeys().contains(key.property()))
                changed.paragraphs.insert(key.identifier());
        } else if (modelType == QLatin1String("Section")) {
            if (indexedSectionKeys().contains(key.property()))
                changed.sections.insert(key.identifier());
        } else if (modelType == QLatin1String("Tag")) {
            // Tags and people, in contrast to paragraphs and notes, are taken whichever of their
            // properties changed.
            changed.tags.insert(key.identifier());
        } else if (modelType == QLatin1String("Person")) {
            changed.people.insert(key.identifier());
        } else if (modelType == QLatin1String("Document") && key.property() == documentTitle) {
            changed.documentTitle = true;
        }
    }
    return changed;
}

// Turns changed objects into note identifiers, reads those notes and queues the rewrite, then the
// removal. The handler is called without a check, so it must not be empty: at once on the early
// returns below, on the main queue otherwise.
void FullTextSearchService::processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                                          CompletionHandler completionHandler) {
    const std::shared_ptr<FullTextSearchIndex> searchIndex = index();
    if (state() == S::suspended || !searchIndex) {
        completionHandler(LibraryComponentError::serviceHasBeenSuspended());
        return;
    }
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database) {
        ORVEX_LOG_ERROR(QStringLiteral("The full-text search service runs without a UI database"));
        completionHandler(nullptr);
        return;
    }
    const QString storeIdentifier = of->identifier();
    const QHash<QString, Document> documentsFound = documents(*database, {storeIdentifier}, DocumentParts::document);
    const auto documentFound = documentsFound.constFind(storeIdentifier);
    // A store whose document the UI database does not hold has nothing to index, which is reported
    // as success.
    if (documentFound == documentsFound.constEnd()) {
        completionHandler(nullptr);
        return;
    }
    const Document &document = documentFound.value();

    const ChangedIdentifiers changed = changedIdentifiers(info);
    QSet<QString> sectionIdentifiers = changed.sections;
    // The document's title is part of the text of each of its notes, so a new title means
    // rewriting them all.
    if (changed.documentTitle) {
        const QHash<QString, QStringList> ofDocument = sectionIdentifiersOfDocuments(*database, {storeIdentifier});
        if (!ofDocument.isEmpty())
            for (const QString &identifier : ofDocument.cbegin().value())
                sectionIdentifiers.insert(identifier);
    }
    QSet<QString> paragraphIdentifiers = changed.paragraphs;
    // A tag or person names its note directly and lies in a paragraph.
    const auto collect = [&](const std::optional<QString> &sectionIdentifier,
                             const std::optional<Paragraph> &paragraph) {
        // The note is taken directly if the UI database still holds it. The paragraph is just
        // noted here, so that all paragraphs are resolved with one query below.
        if (sectionIdentifier && section(*database, *sectionIdentifier, DocumentParts::sections))
            sectionIdentifiers.insert(*sectionIdentifier);
        if (paragraph)
            paragraphIdentifiers.insert(paragraph->identifier());
    };
    for (const Tag &tag : tags(*database, QStringList(changed.tags.cbegin(), changed.tags.cend())))
        collect(tag.sectionIdentifier(), paragraphOf(*database, tag, DocumentParts::paragraphs));
    for (const Person &person : people(*database, QStringList(changed.people.cbegin(), changed.people.cend())))
        collect(person.sectionIdentifier(), paragraphOf(*database, person, DocumentParts::paragraphs));
    if (!paragraphIdentifiers.isEmpty()) {
        const QHash<QString, QString> ofParagraphs = sectionIdentifiersOfParagraphs(
            *database, QStringList(paragraphIdentifiers.cbegin(), paragraphIdentifiers.cend()));
        for (const QString &identifier : ofParagraphs)
            sectionIdentifiers.insert(identifier);
        // A paragraph marked deleted is gone from the UI database before the
        // index hears of it; the store's record still names its note.
        for (const QString &identifier : std::as_const(paragraphIdentifiers)) {
            // If p1 and p2 changed and p2 was marked deleted, the query names a note for p1 alone,
            // and p2's note is looked up in the store, so that it is rewritten without p2's text.
            if (ofParagraphs.contains(identifier))
                continue;
            if (const std::optional<QString> note = sectionIdentifierInStore(*of, identifier))
                sectionIdentifiers.insert(*note);
        }
    }

    // Coming from a set, each note appears once. This matters because the index first deletes the
    // rows of all entries and then inserts one row per entry: a note listed twice would end up
    // with two rows.
    const QStringList requested(sectionIdentifiers.cbegin(), sectionIdentifiers.cend());
    const QHash<QString, Section> fetched =
        requested.isEmpty() ? QHash<QString, Section>() : sections(*database, requested, DocumentParts::forSections);
    QList<SearchIndexEntry> entries;
    entries.reserve(fetched.size());
    // Notes marked deleted lose their rows after the rewrite; so do notes
    // asked for that the UI database no longer holds, which would otherwise
    // keep being found.
    QStringList removed;
    // Of the requested notes a, b and c, where b is marked deleted and c is missing, a and b
    // become entries, while b and c are removed.
    for (const QString &identifier : requested) {
        const auto it = fetched.constFind(identifier);
        if (it == fetched.constEnd()) {
            removed.append(identifier);
            continue;
        }
        const Section &note = it.value();
        // The first identifier is the one processDeletion() deletes by; a note that names no store
        // gets that of the updated one.
        entries.append({{note.storeIdentifier().value_or(storeIdentifier), note.identifier()},
                        searchableContent(note, document)});
        if (note.markedDeleted())
            removed.append(identifier);
    }

    const std::weak_ptr<FullTextSearchService> weakSelf = weak_from_this();
    // The service is held weakly, so a waiting write does not keep it alive. The index is held
    // strongly, because the removal needs the same index and rebuildIfDamaged() compares against
    // it. With no entries this still runs, and so reaches the removal.
    searchIndex->update(entries, [weakSelf, searchIndex, removed, completionHandler](orvex::ErrorPointer updateError) {
        const auto self = weakSelf.lock();
        // A damaged file is made again and filled from every store: this
        // update's notes with the rest.
        if (updateError && self && self->rebuildIfDamaged(searchIndex, updateError)) {
            // The handler gets the error even though a rebuild was started. The removal is
            // skipped, as `searchIndex` is no longer the one in use.
            completionHandler(updateError);
            return;
        }
        if (updateError)
            ORVEX_LOG_ERROR(QStringLiteral("Error updating section entries: ") + updateError->description());
        if (removed.isEmpty()) {
            completionHandler(updateError);
            return;
        }
        // The handler hears of the first failure, the rewrite's or the removal's.
        searchIndex->deleteEntries(removed, [weakSelf, searchIndex, updateError, completionHandler](orvex::ErrorPointer removalError) {
            if (const auto self = weakSelf.lock(); self && removalError)
                self->rebuildIfDamaged(searchIndex, removalError);
            completionHandler(updateError ? updateError : removalError);
        });
    });
}

void FullTextSearchService::processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) {
    // Refused under the same conditions as an update, and at once on the caller's thread.
    const std::shared_ptr<FullTextSearchIndex> searchIndex = index();
    if (state() == S::suspended || !searchIndex) {
        completionHandler(LibraryComponentError::serviceHasBeenSuspended());
        return;
    }
    const std::weak_ptr<FullTextSearchService> weakSelf = weak_from_this();
    // Passing a single string picks the overload that deletes all rows of a document; a string
    // list would be taken as note identifiers.
    searchIndex->deleteEntries(ofStoreWithIdentifier, [weakSelf, searchIndex, completionHandler](orvex::ErrorPointer error) {
        if (const auto self = weakSelf.lock(); self && error)
            self->rebuildIfDamaged(searchIndex, error);
        completionHandler(error);
    });
}

} // namespace ondrix
