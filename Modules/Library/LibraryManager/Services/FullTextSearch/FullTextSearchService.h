#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include "Filter/SearchService.h"
#include "LibraryManager/UIService.h"

namespace orvex {
class SQLiteError;
}

namespace ondrix {

class Document;
class FullTextSearchIndex;
class SearchIndex;
class Section;

/// Keeps the library's full-text index in step with the notes of every
/// project and answers full-text queries (kind `fullTextSearchService`).
/// The revision manager hands it each change of a project store after the UI
/// database took it; the service works out which notes' searchable text may
/// have changed, reads them from the UI database and rewrites their rows.
/// The index lives in "SearchIndex.fts" in the library folder "Full Text
/// Search".
///
/// Updates and deletions arrive on the revision manager's queue; their
/// database reads run there, the index writes on the index's own queue, and
/// the handlers of completed writes on the main queue. Queries may come from
/// any thread but the index's queue.
class ONDRIX_LIBRARY_EXPORT FullTextSearchService : public UIService,
                              public SearchService,
                              public std::enable_shared_from_this<FullTextSearchService> {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::fullTextSearchService;

    explicit FullTextSearchService(LibraryManager &libraryManager);
    ~FullTextSearchService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    [[nodiscard]] QSet<StoreType> storeTypesToProcess() const override { return {StoreType::document}; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }
    /// A switch kept for the service's clients; the service never reads it.
    [[nodiscard]] bool isEnabled() const override { return m_isEnabled.load(); }
    void setIsEnabled(bool isEnabled) { m_isEnabled.store(isEnabled); }

    /// Opens the index; its error is thrown and the state stays `settingUp`.
    /// The index is derived from the notes, so a file that SQLite finds
    /// damaged ("not a database", "malformed") is removed and made again,
    /// here, at unsuspension, and when a query or write meets the damage.
    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    /// Refuses updates from now on; the index stays open for queries.
    void suspend() override;
    /// Opens a new index first when `waitUntilFinished()` closed it.
    void unsuspend() override;
    /// Runs every queued index operation, then closes and drops the index.
    void waitUntilFinished() override;
    void tearDown() override;

    /// Rewrites the rows of the notes whose text the change may alter; notes
    /// marked deleted, and notes asked for that the UI database no longer
    /// holds, lose their rows. The handler gets the first error of the
    /// rewrite or the removal.
    void processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                       CompletionHandler completionHandler) override;
    /// Removes every row of the project.
    void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) override;

    /// None (with a line in the preferences log and an error logged) while
    /// the service holds no index; a suspended service that still holds its
    /// index answers. A query that finds the file damaged has the index made
    /// again and finds nothing until the notes are handed over anew.
    [[nodiscard]] std::optional<SearchQueryResult> search(const QString &query) override;
    /// The words the index would store for the text.
    [[nodiscard]] static QString normalizeQuery(const QString &query);
    /// The note's title, its project's title, its tags' names, its people's
    /// aliases and its paragraphs' text, joined by blanks; not normalised.
    [[nodiscard]] static QString searchableContent(const Section &section, const Document &in);

    /// The open index, or none while the service holds no index (before
    /// set-up, between `waitUntilFinished()` and `unsuspend()`, after
    /// tear-down).
    [[nodiscard]] virtual std::shared_ptr<SearchIndex> searchIndex() const;
    /// "SearchIndex.fts" in the library's "Full Text Search" folder.
    [[nodiscard]] QUrl databaseURL() const;

    /// The notes whose indexed text the changes may alter, by kind of record;
    /// exposed so that the choice can be checked on its own.
    struct ChangedIdentifiers {
        QSet<QString> paragraphs;
        QSet<QString> sections;
        QSet<QString> tags;
        QSet<QString> people;
        bool documentTitle = false;
    };
    [[nodiscard]] static ChangedIdentifiers changedIdentifiers(const StoreUpdateInfo &info);

private:
    /// Whether the index must be filled again (see `forgetProcessedChanges`):
    /// it is new, empty, was left open, or was damaged and made again.
    bool openIndex();
    /// Removes a damaged index file with its log and says so, once.
    static void removeDamagedIndexFile(const QString &path, const orvex::SQLiteError &error);
    /// When the error says the file is damaged, makes the index again (as
    /// `rebuildDamagedIndex`) and answers true.
    bool rebuildIfDamaged(const std::shared_ptr<FullTextSearchIndex> &index, const platform::ErrorPointer &error);
    /// Closes the damaged index, removes its file, opens a new one and has
    /// every store handed over again; nothing when the index was replaced
    /// or closed meanwhile. Never on the index's own queue.
    bool rebuildDamagedIndex(const std::shared_ptr<FullTextSearchIndex> &damaged, const orvex::SQLiteError &error);
    void closeIndex();
    void forgetProcessedChanges();
    /// Forgets and has the store manager hand every store over again, for an
    /// index made anew while the library runs.
    void handEveryStoreOverAgain();
    [[nodiscard]] std::shared_ptr<FullTextSearchIndex> index() const;

    LibraryManager &m_libraryManager;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::atomic<bool> m_isEnabled{true};
    mutable std::mutex m_mutex;   // guards the index pointer; queries come from any thread
    std::shared_ptr<FullTextSearchIndex> m_searchIndex;
    std::mutex m_rebuildMutex;   // one rebuild at a time
};

} // namespace ondrix
