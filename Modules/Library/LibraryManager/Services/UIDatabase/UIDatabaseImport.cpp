#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>
#include "LibraryManager/Services/UIDatabase/ImportProduct.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/BlobWriteBatch.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ondrix {

namespace {

/// Hands files on to the store's repository and notes whether any was refused.
class UIDatabaseImportBlobTally final : public WritableBlobRepository {
public:
    explicit UIDatabaseImportBlobTally(WritableBlobRepository &target) : m_target(target) {}
    std::optional<QString> addBlob(const QUrl &from) override {
        std::optional<QString> added = m_target.addBlob(from);
        if (!added)
            m_allAdded = false;
        return added;
    }
    [[nodiscard]] bool allAdded() const { return m_allAdded; }

private:
    WritableBlobRepository &m_target;
    bool m_allAdded = true;
};

void importSave(UIDatabase &database) {
    SaveContext context;
    context.setSource(database.weak_from_this());
    database.save(context);
}

/// Moves staged files into stores. Importers hand one staging folder to many
/// products (every note of a file shares the file's attachments), so a
/// folder is emptied once into each store it is meant for and removed after
/// the last product that uses it, and only when every file arrived:
/// otherwise the files not in a store would be lost.
class UIDatabaseImportStaging {
public:
    explicit UIDatabaseImportStaging(const QList<ImportProduct> &products) {
        for (qsizetype index = 0; index < products.size(); ++index) {
            if (const StagingBlobRepository *staging = products.at(index).stagingBlobRepository.get())
                m_lastUse.insert(staging, index);
        }
    }

    void moveFiles(UIDatabase &database, const ImportProduct &product, const QString &storeIdentifier) {
        const std::shared_ptr<StagingBlobRepository> &staging = product.stagingBlobRepository;
        if (!staging)
            return;
        QSet<QString> &stores = m_emptiedInto[staging.get()];
        if (stores.contains(storeIdentifier))
            return;
        stores.insert(storeIdentifier);
        const std::shared_ptr<UIDatabaseBlobRepository> target = database.makeBlobRepository(storeIdentifier);
        UIDatabaseImportBlobTally tally(*target);
        if (!staging->empty(tally) || !tally.allAdded()) {
            m_incomplete.insert(staging.get());
            orvex::Log().error([&] {
                return QStringLiteral("Not every staged attachment reached store ") + storeIdentifier +
                       QStringLiteral("; keeping the staging folder ") + staging->rootDirectoryURL().toLocalFile();
            });
        }
    }

    /// Removes the product's folder when no later product uses it and its
    /// files reached every store they were meant for.
    void finish(const ImportProduct &product, qsizetype index) {
        const StagingBlobRepository *staging = product.stagingBlobRepository.get();
        if (!staging || m_lastUse.value(staging, -1) != index || !m_emptiedInto.contains(staging) ||
            m_incomplete.contains(staging))
            return;
        staging->remove();
    }

private:
    QHash<const StagingBlobRepository *, qsizetype> m_lastUse;
    QHash<const StagingBlobRepository *, QSet<QString>> m_emptiedInto;
    QSet<const StagingBlobRepository *> m_incomplete;
};

/// Moves the staged files of a batch of notes into their project's store on
/// a thread of its own while the calling thread builds the batch's objects:
/// each file is flushed to the disk as it arrives, so the moves are mostly
/// waiting, and they used to come before the building rather than beside it.
/// The batch is saved only after `wait`, so no saved note refers to a file
/// that has not reached its store.
class UIDatabaseImportFileMoves {
public:
    UIDatabaseImportFileMoves(UIDatabase &database, const QList<ImportProduct> &products, qsizetype first, qsizetype end,
                              UIDatabaseImportStaging &staging, const QString &storeIdentifier) {
        const auto move = [&database, &products, first, end, &staging, storeIdentifier] {
            // The names of the files are flushed together as the batch ends.
            const orvex::BlobWriteBatch arrivingFiles;
            for (qsizetype index = first; index < end; ++index)
                staging.moveFiles(database, products.at(index), storeIdentifier);
        };
        const bool anyStaged = std::any_of(products.cbegin() + first, products.cbegin() + end,
                                           [](const ImportProduct &product) { return bool(product.stagingBlobRepository); });
        if (!anyStaged)
            return;
        try {
            m_thread = std::thread([this, move] {
                try {
                    move();
                } catch (...) {
                    m_error = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
            move();   // no thread to be had: moved here and now, before the building
        }
    }

    /// Waits for the moves; rethrows what stopped them.
    void wait() {
        if (m_thread.joinable())
            m_thread.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

    /// When building the batch failed, the moves still end before the
    /// products and the staging they use go away.
    ~UIDatabaseImportFileMoves() {
        if (m_thread.joinable())
            m_thread.join();
    }

    UIDatabaseImportFileMoves(const UIDatabaseImportFileMoves &) = delete;
    UIDatabaseImportFileMoves &operator=(const UIDatabaseImportFileMoves &) = delete;

private:
    std::thread m_thread;
    std::exception_ptr m_error;
};

/// Notes added to one project in a row are written in batches of this many:
/// each batch in one write and one save, so an import costs what its notes
/// cost rather than the whole project per note, and a crash leaves whole
/// batches saved, each after its attachment files reached the store.
constexpr qsizetype importNoteBatchSize = 500;

using ImportProgress = std::function<void(qsizetype)>;

/// The products from `first` on that add notes to the same project as the
/// first of them.
qsizetype sectionRunEnd(const QList<ImportProduct> &products, qsizetype first) {
    const QString project = std::get<ImportProduct::SectionContent>(products.at(first).content).documentIdentifier;
    qsizetype end = first + 1;
    while (end < products.size()) {
        const auto *section = std::get_if<ImportProduct::SectionContent>(&products.at(end).content);
        if (!section || section->documentIdentifier != project)
            break;
        ++end;
    }
    return end;
}

/// While an import adds to the library, the UI database keeps more of its
/// file in memory. Its indexes are keyed by random identifiers, so each
/// batch's rows land on pages all over them; with SQLite's default cache of
/// 2 MB a library of thousands of notes read most of those pages back from
/// the file and wrote them out again batch after batch, and a batch cost
/// more the more notes came before it. The cache takes what it needs up to
/// `kibibytes`, and goes back to its size from before when the import ends.
/// The cache counts in full in the import's peak memory: 32 MiB imports
/// 5,000 notes as linearly as twice that did, and 10,000 notes as fast.
class UIDatabaseImportPageCache {
public:
    static constexpr int kibibytes = 32 * 1024;

    explicit UIDatabaseImportPageCache(UIDatabase &database) {
        const std::shared_ptr<orvex::ManagedObjectContext> &context = database.managedObjectContext();
        if (!context || !context->persistentStore())
            return;
        m_store = context->persistentStore();
        try {
            m_store->withDatabase([&](orvex::SQLiteDatabase &connection) {
                orvex::SQLiteStatement size = connection.prepare(QStringLiteral("PRAGMA cache_size"));
                if (!size.step())
                    return;
                const qint64 previous = size.integer(0);
                size.reset();
                connection.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kibibytes));
                m_previous = previous;
            });
        } catch (const std::exception &error) {
            orvex::Log().verbose([&] {
                return QStringLiteral("Importing with the UI database's usual cache: ") + QString::fromUtf8(error.what());
            });
        }
    }

    ~UIDatabaseImportPageCache() {
        if (!m_previous)
            return;
        try {
            m_store->withDatabase([&](orvex::SQLiteDatabase &connection) {
                connection.execute(QStringLiteral("PRAGMA cache_size = %1").arg(*m_previous));
            });
        } catch (const std::exception &error) {
            orvex::Log().error([&] {
                return QStringLiteral("The UI database's cache keeps its size for imports: ") + QString::fromUtf8(error.what());
            });
        }
    }

    UIDatabaseImportPageCache(const UIDatabaseImportPageCache &) = delete;
    UIDatabaseImportPageCache &operator=(const UIDatabaseImportPageCache &) = delete;

private:
    std::shared_ptr<orvex::PersistentStore> m_store;
    std::optional<qint64> m_previous;
};

} // namespace

/// What the import knows of each project it adds notes to. Once it has
/// written, the project's notes stand in list order numbered 0, 1, 2, …, so
/// undated notes (every note of most imports) go to the end and take the
/// next numbers without touching the others: the project itself and the
/// count of its notes are all that is kept. A dated note may belong between
/// others; for it the notes are read again (without paragraphs) and placed.
class UIDatabaseImportBatches::Projects {
public:
    explicit Projects(UIDatabase &database) : m_pageCache(database) {}

    struct Project {
        Document document;   // without its notes
        qsizetype noteCount = 0;
        bool numbered = false;
        /// The project's store folds its index of latest changes once, when
        /// the import ends, rather than again and again as its notes arrive.
        std::shared_ptr<orvex::ChangeLogStore::FoldDeferral> foldDeferral;
    };

    /// The project, read on first use; none when it does not exist.
    Project *project(UIDatabase &database, const QString &identifier) {
        if (const auto found = m_projects.find(identifier); found != m_projects.end())
            return &*found;
        std::optional<Document> read = document(database, identifier, DocumentParts::document);
        if (!read)
            return nullptr;
        return &*m_projects.insert(identifier, Project{std::move(*read), 0, false, foldDeferral(database, identifier)});
    }

private:
    /// None when the store cannot be had now: the import's first save then
    /// reports why, and the store folds as every write does.
    static std::shared_ptr<orvex::ChangeLogStore::FoldDeferral> foldDeferral(UIDatabase &database, const QString &identifier) {
        try {
            if (!database.storeManager()->storeExists(identifier))
                return nullptr;
            if (const std::shared_ptr<Store> store = database.store(identifier, false))
                return std::make_shared<orvex::ChangeLogStore::FoldDeferral>(*store);
        } catch (const std::exception &error) {
            orvex::Log().verbose([&] {
                return QStringLiteral("Importing into store ") + identifier + QStringLiteral(" without deferring its index: ") +
                       QString::fromUtf8(error.what());
            });
        }
        return nullptr;
    }

    // First, so it goes last: after the projects' stores have folded.
    UIDatabaseImportPageCache m_pageCache;
    QHash<QString, Project> m_projects;
};

namespace {

/// Hands the memory a batch freed back to the system before the next batch.
/// A batch is read, built, encoded, written and freed on several threads
/// (the reader, the worker pool's slices, the store writer, the release of
/// the saved objects), and glibc serves each thread from an arena of its
/// own that keeps what was freed in it. Every arena stayed at its own
/// highest, so the import's resident memory grew to the sum of those
/// highs, far above what any one batch holds.
void importReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

/// The notes to write for a batch, placed as `Document::add` places them:
/// the new ones and those whose place changed.
QList<Section> importPlacedNotes(UIDatabase &database, UIDatabaseImportBatches::Projects::Project &project,
                                 const QList<Section> &added) {
    const QString identifier = project.document.identifier();
    const bool undated = std::none_of(added.cbegin(), added.cend(), [](const Section &note) { return note.startDate().has_value(); });
    QList<Section> changed;
    if (project.numbered && undated) {
        changed.reserve(added.size());
        for (Section note : added) {
            if (note.storeIdentifier() != identifier)
                note.setStoreIdentifier(identifier);
            note.setPriority(float(project.noteCount++));
            changed.append(std::move(note));
        }
        return changed;
    }
    // The priorities as stored: a note placed between others by its date
    // renumbers those after it, and only they need writing again.
    Document placed = document(database, identifier, {DocumentParts::document, DocumentParts::sections}).value_or(project.document);
    QHash<QString, float> storedPriorities;
    for (const Section &note : placed.sections())
        storedPriorities.insert(note.identifier(), note.priority());
    placed.add(added);
    for (const Section &note : placed.sections()) {
        const auto stored = storedPriorities.constFind(note.identifier());
        if (stored == storedPriorities.constEnd() || !(*stored == note.priority()))
            changed.append(note);
    }
    project.noteCount = placed.sections().size();
    return changed;
}

/// Adds the notes of products [first, end), all for one project.
void importSections(UIDatabase &database, const QList<ImportProduct> &products, qsizetype first, qsizetype end,
                    UIDatabaseImportStaging &staging, UIDatabaseImportBatches::Projects &projects,
                    bool isOnlyProduct, const ImportProgress &done) {
    const QString identifier = std::get<ImportProduct::SectionContent>(products.at(first).content).documentIdentifier;
    UIDatabaseImportBatches::Projects::Project *found = projects.project(database, identifier);
    if (!found) {
        for (qsizetype index = first; index < end; ++index) {
            orvex::Log().error([] {
                return QStringLiteral("Did not find a document for imported section to insert into. Discarding imported section.");
            });
            staging.finish(products.at(index), index);
            done(index);
        }
        return;
    }
    Document &project = found->document;
    for (qsizetype batchStart = first; batchStart < end; batchStart += importNoteBatchSize) {
        const qsizetype batchEnd = std::min(end, batchStart + importNoteBatchSize);
        UIDatabaseImportFileMoves moves(database, products, batchStart, batchEnd, staging, identifier);
        QList<Section> added;
        added.reserve(batchEnd - batchStart);
        for (qsizetype index = batchStart; index < batchEnd; ++index)
            added.append(std::get<ImportProduct::SectionContent>(products.at(index).content).section);
        const QList<Section> changed = importPlacedNotes(database, *found, added);
        if (isOnlyProduct && project.title() == Document::defaultTitle())
            project.setTitle(added.constFirst().title());
        insertSections(database, project, project.propertyDictionaryExcludingChildren(), changed);
        moves.wait();
        importSave(database);
        importReturnFreedMemory();
        found->numbered = true;
        for (qsizetype index = batchStart; index < batchEnd; ++index) {
            staging.finish(products.at(index), index);
            done(index);
        }
    }
}

void importDocument(UIDatabase &database, const ImportProduct &product, const ImportProduct::DocumentContent &content,
                    const std::optional<Category> &fallbackCategory, UIDatabaseImportStaging &staging) {
    const Document &project = content.document;
    // The first save makes the project's store, so its files have a place to go.
    insertDocument(database, project, project.propertyDictionaryExcludingChildren(), project.sections());
    importSave(database);
    {
        const orvex::BlobWriteBatch arrivingFiles;
        staging.moveFiles(database, product, project.identifier());
    }

    std::optional<Category> category;
    if (content.categoryIdentifier)
        category = object<Category>(database, *content.categoryIdentifier);
    if (!category)
        category = fallbackCategory;
    if (!category)
        return;
    removeCategory(database, project);
    database.performAndWaitThrowingError(
        [&] { upsertOrDelete(database, CategoryRelationship(*category, project, 0)); });
    importSave(database);
}

template <typename T>
bool deleteOrphanOfType(UIDatabase &database, const std::any &orphan) {
    const T *value = std::any_cast<T>(&orphan);
    if (!value)
        return false;
    try {
        database.performAndWaitThrowingError([&] { deleteValue(database, *value); });
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Error deleting orphan: ") + platform::valueDescription(value->propertyDictionary()) +
                   u' ' + QString::fromUtf8(error.what());
        });
    }
    return true;
}

} // namespace

void add(UIDatabase &database, const QList<ImportProduct> &products, const std::optional<Category> &fallbackCategory,
         const std::function<void(double)> &progress) {
    UIDatabaseImportBatches(database, fallbackCategory).add(products, progress);
}

UIDatabaseImportBatches::UIDatabaseImportBatches(UIDatabase &database, std::optional<Category> fallbackCategory)
    : m_database(database),
      m_fallbackCategory(fallbackCategory ? std::make_unique<Category>(std::move(*fallbackCategory)) : nullptr),
      m_projects(std::make_unique<Projects>(database)) {}

UIDatabaseImportBatches::~UIDatabaseImportBatches() = default;

void UIDatabaseImportBatches::add(const QList<ImportProduct> &products, const std::function<void(double)> &progress) {
    const qsizetype count = products.size();
    UIDatabaseImportStaging staging(products);
    const ImportProgress done = [&](qsizetype index) {
        if (progress)
            progress(double(index + 1) / double(count));
    };
    const std::optional<Category> fallbackCategory =
        m_fallbackCategory ? std::optional<Category>(*m_fallbackCategory) : std::nullopt;
    qsizetype index = 0;
    while (index < count) {
        const ImportProduct &product = products.at(index);
        if (std::holds_alternative<ImportProduct::SectionContent>(product.content)) {
            const qsizetype end = sectionRunEnd(products, index);
            importSections(m_database, products, index, end, staging, *m_projects,
                           m_productsAdded == 0 && count == 1, done);
            index = end;
            continue;
        }
        importDocument(m_database, product, std::get<ImportProduct::DocumentContent>(product.content), fallbackCategory,
                       staging);
        staging.finish(product, index);
        done(index);
        ++index;
    }
    m_productsAdded += count;
}

void UIDatabase::deleteOrphans(const orvex::MergeOrphans &orphans) {
    for (const std::any &orphan : orphans) {
        if (deleteOrphanOfType<Paragraph>(*this, orphan) || deleteOrphanOfType<Person>(*this, orphan) ||
            deleteOrphanOfType<Tag>(*this, orphan) || deleteOrphanOfType<Attachment>(*this, orphan))
            continue;
        orvex::Log().verbose([&] {
            return QStringLiteral("Unknown orphan type found in deletion: ") + QString::fromUtf8(orphan.type().name());
        });
    }
}

} // namespace ondrix
