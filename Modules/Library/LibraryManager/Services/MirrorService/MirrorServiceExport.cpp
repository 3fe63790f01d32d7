// The export side of the mirror service: projects written into the mirror
// folders, written again when their stores change, and the records of
// deleted projects.

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <functional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorFiles.h"
#include "LibraryManager/Services/MirrorService/MirrorFormat.h"
#include "LibraryManager/Services/MirrorService/MirrorService.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

// Number 1 adds no suffix: base "Plan" with extension "txt" gives "Plan.txt" for 1 and "Plan
// 2.txt" for 2. An empty extension leaves out the dot too.
QString mirrorExportFileName(const QString &base, const QString &extension, int number) {
    const QString stem = number <= 1 ? base : base + QLatin1Char(' ') + QString::number(number);
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

/// The name of a project's file in the mirror folder: its title as one safe
/// component with the format's extension, numbered when another project or a
/// foreign file has that name. A project keeps the name it has as long as it
/// is one its title would give, so a re-export lands in the same file.
QString mirrorExportFileName(const Document &document, const QString &folder, const QString &extension,
                             const std::optional<MirrorCachedItem> &previous,
                             const std::function<bool(const QUrl &)> &ownedByAnotherProject) {
    const QString base = mirrorFileNameComponent(document.title());
    std::optional<QString> previousName;
    if (previous) {
        // The old name counts only when the old file lies directly in the present folder. After
        // the mirror has moved to another folder, the name search starts without it.
        const QFileInfo file(previous->url.toLocalFile());
        if (QDir::cleanPath(file.path()) == folder)
            previousName = file.fileName();
    }
    constexpr int maximumNumber = 10000;
    // With "Plan.txt" taken and "Plan 2.txt" as the previous name, number 1 is passed over and
    // number 2 returns the name the project already has. The previous name is compared before the
    // tests for taken names, because the project's own file exists on disk and would otherwise
    // count as a clash.
    for (int number = 1; number <= maximumNumber; ++number) {
        const QString name = mirrorExportFileName(base, extension, number);
        const QString path = folder + QLatin1Char('/') + name;
        // A folder made at the project's name since is another program's:
        // the project moves to the next free name, as for a clashing title.
        if (previousName == name && !mirrorFolderExists(path))
            return name;
        // Both tests are needed: the first finds a name recorded for another project even when its
        // file is gone from the disk, the second finds a file that no record mentions.
        if (ownedByAnotherProject(mirrorFileURL(path)) || mirrorItemExists(path))
            continue;
        return name;
    }
    // Reached when all 10000 names are taken. The random UUID makes a clash so unlikely that this
    // name is not tested, and number 1 keeps a further suffix off it.
    return mirrorExportFileName(base + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces), extension, 1);
}

// Used for log messages; an empty list gives "[]".
QString mirrorDocumentsDescription(const QList<Document> &documents) {
    QStringList described;
    for (const Document &document : documents)
        described.append(mirrorDocumentSummary(document));
    return QLatin1Char('[') + described.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// The project is read here, before the work is queued, so the queued job exports the state at the
// time of this call. The update info is ignored: the whole project is exported whatever part of it
// changed.
void MirrorService::processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &, CompletionHandler completionHandler) {
    const QString identifier = of->identifier();
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database)
        orvex::fatalError(QStringLiteral("The mirror service needs the library's UI database"));
    const std::optional<Document> project = documentReadInSlices(*database, identifier);
    if (!project) {
        ORVEX_LOG_WARNING(QStringLiteral("MirrorService failed to retrieve document with identifier ") + identifier +
                          QStringLiteral(", skipping..."));
        completionHandler(nullptr);
        return;
    }
    ORVEX_LOG_VERBOSE(QStringLiteral("MirrorService - processUpdate for document: ") + mirrorDocumentSummary(*project));
    const MirrorList copy = mirrors();
    // A weak pointer keeps a waiting job from prolonging the life of the service. When the service
    // is gone by the time the job runs, the handler is still called, so the caller is not left
    // waiting.
    const std::weak_ptr<MirrorService> weakSelf = weak_from_this();
    m_updateQueue->async([weakSelf, document = *project, copy, completionHandler = std::move(completionHandler)] {
        const auto self = weakSelf.lock();
        if (!self) {
            completionHandler(nullptr);
            return;
        }
        self->update(document, copy, completionHandler);
    });
}

// Works from the identifier alone, since the store's project need not be readable any more. Each
// mirror that holds an unmarked record of it contributes one change.
void MirrorService::processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) {
    ORVEX_LOG_VERBOSE(QStringLiteral("MirrorService - processDeletion for store identifier: ") + ofStoreWithIdentifier);
    const MirrorList copy = mirrors();
    const std::weak_ptr<MirrorService> weakSelf = weak_from_this();
    m_updateQueue->async([weakSelf, identifier = ofStoreWithIdentifier, copy, completionHandler = std::move(completionHandler)] {
        const auto self = weakSelf.lock();
        if (!self) {
            completionHandler(nullptr);
            return;
        }
        QList<Change> changes;
        for (const std::shared_ptr<LibraryMirror> &mirror : copy) {
            const QString mirrorIdentifier = mirror->identifier();
            // The file stays in the folder. Its record stays too, marked, so
            // that the next scan does not bring the project back from it
            // while it is unchanged.
            const std::optional<CachedItem> tombstone = self->m_cacheQueue->sync([&]() -> std::optional<CachedItem> {
                // Lookup, mark and write-back stay in one block on the cache queue. Split in two,
                // a record changed in between would be overwritten with the older copy.
                std::optional<CachedItem> item = self->m_cache.cachedItem(mirrorIdentifier, identifier);
                // A project never recorded for this mirror, or already marked, gives no change, so
                // deleting the same project twice does not write the manifest twice.
                if (!item || item->isTombstone)
                    return std::nullopt;
                item->isTombstone = true;
                self->m_cache.setCachedItem(mirrorIdentifier, identifier, *item);
                return item;
            });
            if (tombstone)
                changes.append({ChangeType::update, identifier, mirror, *tombstone});
        }
        // The handler goes to exactly one place: it is called here when there is nothing to write,
        // and otherwise handed over with the changes.
        if (changes.isEmpty())
            completionHandler(nullptr);
        else
            self->scheduleManifestUpdate(std::move(changes), completionHandler);
    });
}

// Runs on the update queue, which exportDocuments insists on. Each mirror is handled by itself: a
// failure skips to the next one, and the changes of those that succeeded go to the manifest
// together at the end.
void MirrorService::update(const Document &document, const MirrorList &mirrors, const CompletionHandler &completionHandler) {
    QList<Change> changes;
    const QString identifier = document.identifier();
    for (const std::shared_ptr<LibraryMirror> &mirror : mirrors) {
        const QString mirrorIdentifier = mirror->identifier();
        std::optional<CachedItem> previous =
            m_cacheQueue->sync([&] { return m_cache.cachedItem(mirrorIdentifier, identifier); });
        // In a mirror that takes up files, a project without a record first claims a file already
        // lying at its title's name, so that the file is read back and reused instead of a
        // numbered one being written beside it.
        if (!previous && m_mirrorsTakingUpFiles.contains(mirrorIdentifier))
            previous = fileOfItsName(document, *mirror);
        // What another program wrote into the file goes into the project
        // first; the export then writes the project with it.
        Document exporting = document;
        if (previous) {
            // Exporting now would overwrite the edit, so a failed read-back leaves this mirror
            // without an export and without a manifest change.
            if (!readBackIfEditedOutside(identifier, mirror, *previous)) {
                ORVEX_LOG_WARNING(QStringLiteral("Not writing ") + previous->url.toString() +
                                  QStringLiteral(": it holds an edit that could not be read into the library"));
                continue;
            }
            const std::optional<CachedItem> now =
                m_cacheQueue->sync([&] { return m_cache.cachedItem(mirrorIdentifier, identifier); });
            // A changed checksum shows that the read-back renewed the record, so the document
            // captured when the job was queued is out of date and is read again. Taking over the
            // new record matters for the removal below as well: compared with the old checksum,
            // the file would look edited and be kept.
            if (now && now->checksum != previous->checksum) {
                const std::shared_ptr<UIDatabase> database = uiDatabase();
                if (std::optional<Document> found = database ? documentReadInSlices(*database, identifier) : std::nullopt)
                    exporting = std::move(*found);
                previous = now;
            }
        }
        const QList<ExportedItem> exported = exportDocuments({exporting}, mirror);
        if (exported.isEmpty()) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to export updated document ") + mirrorDocumentSummary(exporting) +
                            QStringLiteral(" for mirror ") + mirror->debugDescription());
            continue;
        }
        // Done only after a successful export, and with the sections of the document that was
        // written, which may be newer than the one passed in.
        rememberMirroredNotes(mirrorIdentifier, identifier, exporting.sections());
        // One document went in and the result is not empty, so this is its only item.
        const ExportedItem &first = exported.constFirst();
        const CachedItem item =
            m_cacheQueue->sync([&] { return m_cache.cacheItem(mirrorIdentifier, first.first, first.second, identifier); });
        changes.append({previous ? ChangeType::update : ChangeType::addition, identifier, mirror, item});
        // The URL differs after a new title or a new folder. The old file goes only once the new
        // one is written and recorded, so a failed export leaves the old copy in place: for "Plan"
        // renamed to "Budget", "Budget.txt" is written before "Plan.txt" is removed.
        if (previous && previous->url != item.url) {
            try {
                if (!removeMirrorFileIfUnchanged(previous->url.toLocalFile(), previous->checksum))
                    ORVEX_LOG_WARNING(QStringLiteral("Keeping the mirrored file at ") + previous->url.toString() +
                                      QStringLiteral(": it was edited since it was written"));
            } catch (const std::exception &error) {
                // A failed removal is only logged. The change for the new file is already in the
                // list and still reaches the manifest.
                ORVEX_LOG_WARNING(QStringLiteral("Failed to remove exported file at url ") + previous->url.toString() +
                                  QStringLiteral(" due to error ") + QString::fromUtf8(error.what()) +
                                  QStringLiteral(", skipping..."));
            }
        }
    }
    if (changes.isEmpty()) {
        if (completionHandler)
            completionHandler(nullptr);
        return;
    }
    scheduleManifestUpdate(std::move(changes), completionHandler);
}

// Tries only the unnumbered name. A mirror without a format or URL, or a path whose checksum
// cannot be taken, means there is nothing to claim.
std::optional<MirrorService::CachedItem> MirrorService::fileOfItsName(const Document &document, const LibraryMirror &mirror) {
    const std::shared_ptr<MirrorFormat> format = exporter(mirror);
    const std::optional<QUrl> url = mirror.url();
    if (!format || !url)
        return std::nullopt;
    const QString folder = mirrorFileURL(*url).toLocalFile();
    const QString path = folder + QLatin1Char('/') +
                         mirrorExportFileName(mirrorFileNameComponent(document.title()), format->pathExtension(), 1);
    QString error;
    // The checksum serves only as proof that a regular file can be read there; it is not put into
    // the record.
    if (!checksumOfRegularFile(path, &error))
        return std::nullopt;
    const QString mirrorIdentifier = mirror.identifier();
    const QUrl fileURL = mirrorFileURL(path);
    return m_cacheQueue->sync([&]() -> std::optional<CachedItem> {
        // A file that already belongs to a project is left to it. Of two projects titled "Plan",
        // the first claims "Plan.txt", and the second gets no record here and is exported under a
        // numbered name.
        if (!m_cache.owners(mirrorIdentifier, fileURL).isEmpty())
            return std::nullopt;
        CachedItem item;
        item.url = fileURL;
        // The record has to be in the cache before the export: exportDocuments looks it up as the
        // previous item and so keeps this name, where the existing file would otherwise push the
        // project on to the next number.
        m_cache.setCachedItem(mirrorIdentifier, document.identifier(), item);
        return item;
    });
}

// Returns one URL and checksum per document, in the order given, or an empty list on failure. An
// exception discards the whole result, although files of earlier documents may already be written.
// The cache is only read here; recording the result is left to the caller.
QList<MirrorService::ExportedItem> MirrorService::exportDocuments(const QList<Document> &documents,
                                                                  const std::shared_ptr<LibraryMirror> &mirror) {
    if (!m_updateQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Mirror exports run on the mirror service's update queue"));
    const std::shared_ptr<MirrorFormat> format = exporter(*mirror);
    if (!format) {
        ORVEX_LOG_ERROR(QStringLiteral("No exporter for mirror ") + mirror->debugDescription() + QStringLiteral(", skipping..."));
        return {};
    }
    const std::optional<QUrl> url = mirror->url();
    if (!url) {
        ORVEX_LOG_ERROR(QStringLiteral("Missing export url for mirror ") + mirror->debugDescription() +
                        QStringLiteral(", skipping..."));
        return {};
    }
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database)
        orvex::fatalError(QStringLiteral("The mirror service needs the library's UI database"));
    const QString folder = mirrorFileURL(*url).toLocalFile();
    const QString extension = format->pathExtension();
    const std::optional<QVariantMap> options = mirror->options();
    const QString mirrorIdentifier = mirror->identifier();
    QList<ExportedItem> exported;
    try {
        for (const Document &document : documents) {
            const QString identifier = document.identifier();
            const std::optional<CachedItem> previous =
                m_cacheQueue->sync([&] { return m_cache.cachedItem(mirrorIdentifier, identifier); });
            const QString name = mirrorExportFileName(document, folder, extension, previous, [&](const QUrl &url) {
                return m_cacheQueue->sync([&] {
                    QSet<QString> owners = m_cache.owners(mirrorIdentifier, url);
                    // The project's own record must not block its name, so only other owners
                    // count. Files written earlier in the same run are not in the cache yet; the
                    // test on disk finds those.
                    owners.remove(identifier);
                    return !owners.isEmpty();
                });
            });
            const std::shared_ptr<BlobRepository> blobs = database->makeBlobRepository(document.identifier());
            // The format must write to the URL it is handed in the callback, not to a path it
            // builds itself. The returned checksum is what later tells an outside edit from the
            // exported content.
            const QString checksum = writeFileIntoFolder(
                folder, name, [&](const QUrl &to) { format->exportDocument(document, blobs, to, options); });
            exported.append({mirrorFileURL(folder + QLatin1Char('/') + name), checksum});
        }
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to export documents for mirror ") + mirror->debugDescription() +
                        QStringLiteral(" due to error ") + QString::fromUtf8(error.what()) +
                        QStringLiteral(".\n\nDocuments: ") + mirrorDocumentsDescription(documents));
        return {};
    }
    return exported;
}

} // namespace ondrix
