// The reading side of the mirror service: file events, the scan of a mirror
// folder, and the re-import of files changed or added by other programs.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include "Core/CaughtError.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorFiles.h"
#include "LibraryManager/Services/MirrorService/MirrorFormat.h"
#include "LibraryManager/Services/MirrorService/MirrorNotePairing.h"
#include "LibraryManager/Services/MirrorService/MirrorService.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Reidentifiable.h"
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

/// What a scan learnt that its re-import tasks read: the files recorded for
/// a project whose content changed (URL → project identifier), and the files
/// of deleted projects that were edited since (URL → the deleted project).
struct MirrorService::ReimportState {
    QHash<QUrl, QString> modifiedFiles;
    QHash<QUrl, QString> revivedFiles;
};

namespace {

constexpr auto mirrorScanDelay = std::chrono::seconds(1);
constexpr auto mirrorScanMaximumDelay = std::chrono::seconds(30);

/// The key of a project's remembered note texts in one mirror.
QString mirroredNotesKey(const QString &mirrorIdentifier, const QString &documentIdentifier) {
    return mirrorIdentifier + QLatin1Char('\n') + documentIdentifier;
}

/// The notes in the groups that are saved one after the other: each group
/// holds at most this many paragraphs, so that no save holds more than that
/// many paragraphs' store entries and objects. A larger note goes in slices
/// of its paragraphs, each a copy of the note with some of them: every slice
/// writes the note's own record (its dictionary leaves the paragraphs out, so
/// after the first slice it is unchanged) and its paragraphs, and paragraphs
/// left out of a slice stay as stored. Always at least one group, so that the
/// project itself is written.
QList<QList<Section>> mirrorSaveBatches(const QList<Section> &notes) {
    constexpr qsizetype paragraphsPerSave = 5'000;
    QList<QList<Section>> batches{QList<Section>()};
    qsizetype paragraphs = 0;
    const auto add = [&](const Section &note) {
        const qsizetype count = note.paragraphs().size() + 1;
        if (!batches.constLast().isEmpty() && paragraphs + count > paragraphsPerSave) {
            batches.append(QList<Section>());
            paragraphs = 0;
        }
        batches.last().append(note);
        paragraphs += count;
    };
    for (const Section &note : notes) {
        const QList<Paragraph> &all = note.paragraphs();
        if (all.size() < paragraphsPerSave) {
            add(note);
            continue;
        }
        for (qsizetype from = 0; from < all.size(); from += paragraphsPerSave - 1) {
            Section slice = note;
            slice.setParagraphs(all.mid(from, paragraphsPerSave - 1));
            add(slice);
        }
    }
    return batches;
}

/// The checksums of the texts of the notes not marked deleted.
QSet<QString> mirrorNoteChecksums(const QList<Section> &notes) {
    QSet<QString> checksums;
    checksums.reserve(notes.size());
    for (const Section &note : notes)
        if (!note.markedDeleted())
            checksums.insert(mirrorNoteChecksum(note));
    return checksums;
}

/// The project with its notes but none of their paragraphs: what a save
/// reads of the project written beside the notes it is given (its record,
/// its identifier, the number of its notes in a failure's line), without
/// holding a second copy of every paragraph while the notes are saved.
Document mirrorProjectWithoutParagraphs(const Document &project) {
    Document bare = project;
    QList<Section> notes = project.sections();
    for (Section &note : notes)
        note.setParagraphs({});
    bare.setSections(notes);
    return bare;
}

/// A project the library holds already.
bool mirrorLibraryHasDocument(UIDatabase &database, const QString &identifier) {
    return !documents(database, {identifier}, DocumentParts::document).isEmpty();
}

} // namespace

void MirrorService::mirrorDidChange(const FDFileSystemEvent &event) {
    if (state() != LibraryComponentState::started)
        return;
    const QUrl url = mirrorFileURL(event.path());
    const QString path = url.toLocalFile();
    std::shared_ptr<LibraryMirror> matching;
    const MirrorList listed = mirrors();
    for (const std::shared_ptr<LibraryMirror> &mirror : listed) {
        const std::optional<QUrl> folder = mirror->url();
        if (!folder || !folder->isLocalFile())
            continue;
        const QString folderPath = mirrorFileURL(*folder).toLocalFile();
        if (folderPath == path) {
            matching = mirror;
            break;
        }
        // Hidden folders inside a mirror (the service's own private folders
        // of each write, a version-control folder) are never read: their
        // events are expected and not worth a line.
        if (path.startsWith(folderPath + QLatin1Char('/'))) {
            const QStringList below = path.mid(folderPath.size() + 1).split(QLatin1Char('/'));
            if (std::any_of(below.cbegin(), below.cend(), [](const QString &name) { return name.startsWith(QLatin1Char('.')); }))
                return;
        }
    }
    if (!matching) {
        ORVEX_LOG_ERROR(QStringLiteral("Observed file changes at ") + url.toString() +
                        QStringLiteral(" cannot be mapped to a configured mirror, ignoring..."));
        return;
    }
    const std::weak_ptr<MirrorService> weakSelf = weak_from_this();
    orvex::scheduleDelayingTimer(m_updateQueue, QStringLiteral("library_mirror_change_") + matching->identifier(),
                                 mirrorScanDelay, std::nullopt, mirrorScanMaximumDelay, [weakSelf, matching] {
                                     if (const auto self = weakSelf.lock())
                                         self->collectChanges(matching);
                                 });
}

void MirrorService::collectChanges(const std::shared_ptr<LibraryMirror> &mirror) {
    if (!m_updateQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Mirror scans run on the mirror service's update queue"));
    // A timer that fires after the tear-down finds a closed library, and one
    // for a mirror removed meanwhile a folder that is no longer the library's.
    if (state() >= LibraryComponentState::tearingDown)
        return;
    const MirrorList configured = mirrors();
    const QString identifier = mirror->identifier();
    if (std::none_of(configured.cbegin(), configured.cend(),
                     [&](const auto &listed) { return listed->identifier() == identifier; }))
        return;
    const QString mirrorIdentifier = mirror->identifier();
    ORVEX_LOG_TRACE(QStringLiteral("Scanning for changes for mirror ") + mirrorIdentifier);
    const std::optional<QUrl> url = mirror->url();
    const std::shared_ptr<MirrorFormat> format = importer(*mirror);
    if (!url || !format)
        return;
    const QString folder = mirrorFileURL(*url).toLocalFile();
    const std::optional<QStringList> files = regularFilesBelow(folder);
    if (!files) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to create directory enumerator for collecting changes from ") + url->toString());
        return;
    }
    QHash<QUrl, QString> diskChecksums;
    QList<QUrl> order;
    for (const QString &path : *files) {
        // Only what the format reads: editors' temporary and backup files
        // come and go beside the real ones.
        const QString name = QFileInfo(path).fileName();
        if (isEditorTemporaryFileName(name) || !format->acceptsFileName(name))
            continue;
        QString error;
        const std::optional<QString> checksum = checksumOfRegularFile(path, &error);
        const QUrl fileURL = mirrorFileURL(path);
        if (!checksum) {
            // Said once for as long as the file stays unreadable the same way.
            if (m_unreadableFiles.value(fileURL) != error) {
                m_unreadableFiles.insert(fileURL, error);
                ORVEX_LOG_WARNING(QStringLiteral("Failed to obtain Sha1 for file at ") + fileURL.toString() +
                                  QStringLiteral(" due to error ") + error);
            }
            continue;
        }
        diskChecksums.insert(fileURL, *checksum);
        order.append(fileURL);
    }

    const MirrorServiceCache::Items recorded = m_cacheQueue->sync([&] { return m_cache.cachedItems(mirrorIdentifier); });
    auto state = std::make_shared<ReimportState>();
    QList<Change> forgotten;
    for (auto item = recorded.cbegin(); item != recorded.cend(); ++item) {
        const auto onDisk = diskChecksums.constFind(item->url);
        if (onDisk == diskChecksums.constEnd()) {
            // A deleted project whose file is gone too needs no record.
            if (item->isTombstone && !mirrorItemExists(item->url.toLocalFile())) {
                const QString identifier = item.key();
                m_cacheQueue->sync([&] { m_cache.removeCachedItem(identifier, mirrorIdentifier); });
                forgotten.append({ChangeType::deletion, identifier, mirror, *item});
            }
            continue;
        }
        if (*onDisk == item->checksum)
            diskChecksums.remove(item->url);
        else if (item->isTombstone)
            state->revivedFiles.insert(item->url, item.key());
        else
            state->modifiedFiles.insert(item->url, item.key());
    }
    if (!forgotten.isEmpty())
        scheduleManifestUpdate(std::move(forgotten), {});

    // Each file in its own task behind the scan, so work queued meanwhile
    // (exports of edits in the library) runs in between.
    const std::shared_ptr<const ReimportState> shared = state;
    const std::weak_ptr<MirrorService> weakSelf = weak_from_this();
    for (const QUrl &fileURL : std::as_const(order)) {
        if (!diskChecksums.contains(fileURL))
            continue;
        m_updateQueue->async([weakSelf, fileURL, mirror, shared] {
            if (const auto self = weakSelf.lock())
                self->reimportFile(fileURL, mirror, shared);
        });
    }
}

void MirrorService::rememberMirroredNotes(const QString &mirrorIdentifier, const QString &documentIdentifier,
                                          const QList<Section> &notes) {
    m_mirroredNoteTexts.insert(mirroredNotesKey(mirrorIdentifier, documentIdentifier), mirrorNoteChecksums(notes));
}

bool MirrorService::readBackIfEditedOutside(const QString &documentIdentifier, const std::shared_ptr<LibraryMirror> &mirror,
                                            const CachedItem &previous) {
    // A format that cannot be read back is only ever written.
    if (previous.isTombstone || !importer(*mirror))
        return true;
    QString error;
    const std::optional<QString> onDisk = checksumOfRegularFile(previous.url.toLocalFile(), &error);
    if (!onDisk || *onDisk == previous.checksum)
        return true;
    ORVEX_LOG_INFO(QStringLiteral("Reading ") + previous.url.toString() +
                   QStringLiteral(" back before writing it again: it was edited since the mirror wrote it"));
    auto scan = std::make_shared<ReimportState>();
    scan->modifiedFiles.insert(previous.url, documentIdentifier);
    reimportFile(previous.url, mirror, scan);
    const QString mirrorIdentifier = mirror->identifier();
    const std::optional<CachedItem> now =
        m_cacheQueue->sync([&] { return m_cache.cachedItem(mirrorIdentifier, documentIdentifier); });
    return now && now->url == previous.url && now->checksum == *onDisk;
}

void MirrorService::reimportFile(const QUrl &url, const std::shared_ptr<LibraryMirror> &mirror,
                                 const std::shared_ptr<const ReimportState> &scan) {
    ORVEX_LOG_TRACE(QStringLiteral("Importing ") + url.toString() + QStringLiteral(" for mirror ") + mirror->debugDescription());
    const std::shared_ptr<MirrorFormat> format = importer(*mirror);
    if (!format) {
        ORVEX_LOG_ERROR(QStringLiteral("No importer for mirror ") + mirror->debugDescription() + QStringLiteral(", skipping..."));
        return;
    }
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database)
        orvex::fatalError(QStringLiteral("The mirror service needs the library's UI database"));

    // The importer reads a private copy of exactly the bytes whose checksum is
    // recorded: the file may change again meanwhile, and a link put in its
    // place must not lead the importer elsewhere.
    QString readError;
    std::optional<QByteArray> bytes = contentsOfRegularFile(url.toLocalFile(), &readError);
    QTemporaryDir copyFolder;
    const QString copyPath = copyFolder.filePath(QFileInfo(url.toLocalFile()).fileName());
    QFile copy(copyPath);
    if (!bytes || !copyFolder.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(*bytes) != bytes->size()) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to import document at ") + url.toString() + QStringLiteral(" for mirror ") +
                        mirror->debugDescription() + QStringLiteral(" due to error ") +
                        (bytes ? copy.errorString() : readError) + QStringLiteral("."));
        return;
    }
    copy.close();
    const QString checksum = mirrorChecksum(*bytes);
    // The importer reads the copy: the bytes need not be held while it does.
    bytes.reset();
    // A file the format could not read is tried again only once it changed:
    // one error line per version of it, not one per scan.
    if (m_unreadableFiles.value(url) == checksum)
        return;

    MirrorFormat::Imported imported;
    try {
        imported = format->importFile(QUrl::fromLocalFile(copyPath), mirror->options());
    } catch (const std::exception &) {
        const platform::ErrorPointer error = caughtError();
        m_unreadableFiles.insert(url, checksum);
        ORVEX_LOG_ERROR(QStringLiteral("Failed to import document at ") + url.toString() + QStringLiteral(" for mirror ") +
                        mirror->debugDescription() + QStringLiteral(" due to error ") + error->description() +
                        QStringLiteral("."));
        return;
    }
    m_unreadableFiles.remove(url);

    const std::optional<QString> recordedProject = scan->modifiedFiles.contains(url)
                                                       ? std::optional<QString>(scan->modifiedFiles.value(url))
                                                       : std::nullopt;
    const QString mirrorIdentifier = mirror->identifier();
    const MirrorServiceCache::Items recorded = m_cacheQueue->sync([&] { return m_cache.cachedItems(mirrorIdentifier); });

    // What to write: each project with the notes to write into it.
    struct Write {
        Document document;
        QList<Section> sections;
        ChangeType type;
    };
    QList<Write> writes;
    std::optional<QSet<QString>> importedNoteChecksums;
    if (!imported.documents.isEmpty()) {
        // A project deleted while the service was not running has no marked
        // record: its file then makes a new project rather than the deleted
        // one coming back under its old identifier.
        const bool recordedProjectExists = recordedProject && mirrorLibraryHasDocument(*database, *recordedProject);
        for (Document document : std::as_const(imported.documents)) {
            if (recordedProjectExists) {
                document.setIdentifier(*recordedProject);
                document.setSections(document.sections());
                writes.append({document, document.sections(), ChangeType::update});
                continue;
            }
            // A new file that carries the identifiers of a project the
            // library has (a copy of a mirrored file, a deleted project's
            // file) becomes a project of its own rather than overwriting it.
            if (recorded.contains(document.identifier()) || mirrorLibraryHasDocument(*database, document.identifier()))
                document = reidentified(document, true, false);
            writes.append({document, document.sections(), ChangeType::addition});
        }
    } else if (!imported.sections.isEmpty() || recordedProject) {
        // What is remembered of a file of notes is their checksums: the notes
        // the file was read as are then no longer held while the writes are
        // saved (the notes written share their texts).
        importedNoteChecksums = mirrorNoteChecksums(imported.sections);
        // The stored notes are read for pairing only: of each paragraph,
        // what pairing needs (its identifier, priority and the checksums of
        // its lines), not the paragraph, so a large note is not held twice,
        // as stored and as read from the file, while the two are paired.
        std::optional<Document> project;
        QList<MirrorStoredNote> stored;
        if (recordedProject) {
            QHash<QString, QList<qsizetype>> storedByIdentifier;
            project = documentVisitingParagraphs(
                *database, *recordedProject,
                [&](const Document &read) {
                    QList<Section> notes = read.sections();
                    std::stable_sort(notes.begin(), notes.end(),
                                     [](const Section &a, const Section &b) { return a.priority() < b.priority(); });
                    for (const Section &note : std::as_const(notes)) {
                        // A paragraph goes to every note of its note identifier,
                        // as a project read whole gives it.
                        storedByIdentifier[note.identifier()].append(stored.size());
                        stored.append(MirrorStoredNote(note));
                    }
                },
                [&](const Paragraph &paragraph) {
                    const std::optional<QString> note = paragraph.sectionIdentifier();
                    const auto found = note ? storedByIdentifier.constFind(*note) : storedByIdentifier.constEnd();
                    if (found != storedByIdentifier.constEnd())
                        for (const qsizetype index : *found)
                            stored[index].add(paragraph);
                });
            for (MirrorStoredNote &note : stored)
                note.finish();
        }
        if (project) {
            QList<Section> paired = pairedMirrorNotes(stored, std::move(imported.sections), project->identifier());
            // A note the file holds exactly as the mirror last wrote or read
            // it is one the file did not change: writing it would only undo
            // what the library changed in it since.
            const auto known = m_mirroredNoteTexts.constFind(mirroredNotesKey(mirrorIdentifier, *recordedProject));
            if (known != m_mirroredNoteTexts.constEnd())
                paired.removeIf([&](const Section &note) { return known->contains(mirrorNoteChecksum(note)); });
            writes.append({mirrorProjectWithoutParagraphs(*project), paired, ChangeType::update});
        } else {
            Document created;
            created.setTitle(QFileInfo(url.toLocalFile()).completeBaseName());
            // Stamped in place: the project and what is remembered of the
            // file then share one copy of the notes' paragraphs.
            for (Section &note : imported.sections)
                note.setStoreIdentifier(created.identifier());
            created.setSections(imported.sections);
            // The notes keep the file's order, and a new export writes them so.
            created.prioritizeSections();
            writes.append({mirrorProjectWithoutParagraphs(created), created.sections(), ChangeType::addition});
        }
    }

    // The notes written share their texts with the notes read; these are
    // not held while the writes are saved.
    imported.sections.clear();

    QList<Change> changes;
    for (const Write &write : std::as_const(writes)) {
        const QString identifier = write.document.identifier();
        // A large file goes in over several saves: one save of everything
        // holds the whole project's store entries in memory at once.
        const QList<QList<Section>> batches = mirrorSaveBatches(write.sections);
        bool saved = true;
        for (qsizetype batch = 0; batch < batches.size() && saved; ++batch) {
            try {
                const QVariantMap dictionary = write.document.propertyDictionaryExcludingChildren();
                // Only a new project's store is read whole up front (it is
                // empty): for a project the library holds, that would be every
                // object of it at once, however little of it the file changed.
                database->performAndWaitThrowingError([&] {
                    if (batch == 0 && write.type == ChangeType::addition)
                        insertDocument(*database, write.document, dictionary, batches.at(batch));
                    else
                        insertSections(*database, write.document, dictionary, batches.at(batch));
                });
                database->save(SaveContext(shared_from_this(), {}, ContextFlags()));
            } catch (const std::exception &) {
                const platform::ErrorPointer error = caughtError();
                // Not recorded as read: the file still differs from its
                // record, so the next scan tries it again rather than the
                // edit being lost.
                ORVEX_LOG_ERROR(QStringLiteral("Failed to save externally changed and reimported document at ") +
                                url.toString() + QStringLiteral(" due to error ") + error->description() +
                                QStringLiteral(".\nImported Document: ") + mirrorDocumentSummary(write.document));
                saved = false;
                break;
            }
            // A new project begun by the first save is the file's: should a
            // later save fail, the next scan reads the file into it (its
            // record has no checksum) instead of making another.
            if (batch == 0 && batches.size() > 1 && write.type == ChangeType::addition)
                m_cacheQueue->sync([&] { m_cache.cacheItem(mirrorIdentifier, url, QString(), identifier); });
        }
        if (!saved)
            continue;
        if (imported.stagingBlobRepository) {
            const std::shared_ptr<UIDatabaseBlobRepository> blobs = database->makeBlobRepository(identifier);
            imported.stagingBlobRepository->empty(*blobs);
        }
        if (importedNoteChecksums)
            m_mirroredNoteTexts.insert(mirroredNotesKey(mirrorIdentifier, identifier), *importedNoteChecksums);
        const CachedItem item = m_cacheQueue->sync([&] { return m_cache.cacheItem(mirrorIdentifier, url, checksum, identifier); });
        changes.append({write.type, identifier, mirror, item});
    }
    if (imported.stagingBlobRepository)
        imported.stagingBlobRepository->remove();

    // A file recorded for a project that is gone went into a new project:
    // the old record would claim the same file.
    if (recordedProject && !changes.isEmpty() &&
        std::none_of(changes.cbegin(), changes.cend(), [&](const Change &change) { return change.identifier == *recordedProject; })) {
        const std::optional<CachedItem> removed =
            m_cacheQueue->sync([&] { return m_cache.removeCachedItem(*recordedProject, mirrorIdentifier); });
        if (removed)
            changes.append({ChangeType::deletion, *recordedProject, mirror, *removed});
    }
    // A deleted project's file that came back as a project of its own no
    // longer needs the deleted project's record.
    if (!changes.isEmpty() && scan->revivedFiles.contains(url)) {
        const QString deleted = scan->revivedFiles.value(url);
        const std::optional<CachedItem> removed =
            m_cacheQueue->sync([&] { return m_cache.removeCachedItem(deleted, mirrorIdentifier); });
        if (removed)
            changes.append({ChangeType::deletion, deleted, mirror, *removed});
    }
    scheduleManifestUpdate(std::move(changes), {});
}

} // namespace ondrix
