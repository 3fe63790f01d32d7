/*
 * Serves calendars, events and reminders out of folders of .ics files, one folder to a calendar. A
 * query takes the mutex, lets rescanIfNeeded bring the index in memory up to date, and answers
 * from the parsed files kept there. A write edits a freshly parsed copy and hands it to commit,
 * which puts it on disk and into the index; saves then read the result back for the caller.
 * Writers send their change notice after releasing the mutex. The watcher only marks the index
 * dirty; while there is no watcher, each use of the index scans the folders again.
 */
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <map>
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/CalendarStoreError.h"
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/FileSystem/AtomicFileWrite.h"
#include "Platform/FileSystem/FileEventStream.h"

Q_LOGGING_CATEGORY(lcCalendarStore, "ondrix.platform.calendarstore")

namespace platform {

namespace {

// Holds the identifier and, optionally, the type and entity types of one folder. The name does not
// end in .ics, so the scan does not take it for calendar data.
const QString metadataFileName = QStringLiteral(".ondrix-calendar.json");

// Returns at most the first 4096 bytes, without the line break such files tend to end in. A
// missing file and an empty one give the same answer, and describe treats both as not set.
QString readSmallTextFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// Accepts #RRGGBB and #RRGGBBAA and drops the alpha part: "#ff8800cc" becomes "#FF8800". Anything
// else counts as no colour.
QString normalisedColor(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"));
    return pattern.match(text).hasMatch() ? text.left(7).toUpper() : QString();
}

// Used for new items, for new calendar folders and for the file names of moved items.
QString newUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// An item identifier taken apart. The recurrence text keeps its leading "/RID=", the form in which
// it is handed to ICalendarFile::event, and is empty when the identifier means the item as a
// whole.
struct ParsedIdentifier {
    QString calendarIdentifier;
    QString uid;
    QString recurrenceText;
};

std::optional<ParsedIdentifier> parseIdentifier(const QString &identifier) {
    // The first colon is the divider. Calendar identifiers contain none, as describe sees to, so a
    // UID may hold colons of its own: "WORK:a:b/RID=5" gives calendar "WORK", UID "a:b" and
    // recurrence text "/RID=5". A missing colon, or one at the very start, is refused.
    const qsizetype colon = identifier.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    ParsedIdentifier parsed;
    parsed.calendarIdentifier = identifier.left(colon);
    QString rest = identifier.mid(colon + 1);
    const qsizetype rid = rest.indexOf(QStringLiteral("/RID="));
    if (rid >= 0) {
        parsed.recurrenceText = rest.mid(rid);
        rest.truncate(rid);
    }
    parsed.uid = rest;
    if (parsed.uid.isEmpty())
        return std::nullopt;
    return parsed;
}

[[noreturn]] void fail(CalendarStoreError::Case errorCase, const QString &detail) {
    throw CalendarStoreError(errorCase, detail);
}

// Whether `path` lies under `folder`; both canonical (links resolved).
bool liesUnder(const QString &folder, const QString &path) {
    // The added slash keeps "/data/work2" from counting as part of "/data/work". A folder does not
    // lie under itself, and an empty path, which is what a broken link resolves to, lies under
    // nothing.
    return path.startsWith(folder + u'/');
}

} // namespace

// The index behind the store. The collections and the two lookup tables are used with the mutex
// held. The flags are atomic because the watcher's callback and refreshSourcesIfNecessary set
// isDirty without taking it. The configuration is filled in by the constructor and only read
// afterwards.
struct VdirCalendarStore::State {
    VdirCalendarStoreConfiguration configuration;
    mutable std::mutex mutex;
    std::atomic<bool> isWatching{false};
    // Starts out true, so the first call that needs the index builds it.
    std::atomic<bool> isDirty{true};

    // What is known of one .ics file. After readFile either `file` or `error` is set. Path aside,
    // `modified` and `size` are what tells a changed file from one that can be kept; the starting
    // size of -1 matches no real file, so a new entry is read.
    struct FileEntry {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        std::shared_ptr<ICalendarFile> file;
        QString error;
        // The file is a link to something outside the calendar root: it is
        // read, never written through.
        bool leavesRoot = false;
        QStringList eventUids;
        QStringList reminderUids;
        // For items that do not recur: the span they cover, so a range query
        // skips the file, or the item, without reading it whole.
        bool recurs = false;
        // The two start the wrong way round, so the first event sets both through min and max. A
        // file without any event span keeps them so and falls outside every range.
        Date earliest = Date::distantFuture();
        Date latest = Date::distantPast();
        QHash<QString, std::pair<Date, Date>> spans;   // by UID
    };
    struct Collection {
        QString path;
        StoredCalendar calendar;
        std::map<QString, FileEntry> files;   // by file name
    };
    std::map<QString, Collection> collections;   // by calendar identifier
    QStringList collectionOrder;                  // by path, for stable answers
    QHash<QString, QString> fileOfItem;           // "<calendar>:<uid>" -> file name

    ICalendarReadContext context(const StoredCalendar &calendar) const {
        ICalendarReadContext context;
        context.calendarIdentifier = calendar.calendarIdentifier;
        context.floatingTimeZone = configuration.floatingTimeZone;
        context.currentUserAddresses = configuration.currentUserAddresses;
        context.maximumOccurrences = configuration.maximumOccurrences;
        context.maximumRecurrenceSteps = configuration.maximumRecurrenceSteps;
        return context;
    }

    // A clock given in the configuration takes the place of the system's; the saving methods pass
    // the result on to ICalendarFile.
    Date now() const { return configuration.now ? configuration.now() : Date::now(); }

    // Reads the folder's calendar description, making our metadata file when
    // the folder can be written and has none. A folder reached through a
    // link that leaves the root is someone else's: it is never written.
    std::optional<StoredCalendar> describe(const VdirRoot &root, const QString &folder, bool leavesRoot) {
        const QFileInfo info(folder);
        StoredCalendar calendar;
        calendar.source = StoredSource{root.sourceIdentifier, root.title};
        calendar.type = root.type;
        calendar.title = readSmallTextFile(folder + QStringLiteral("/displayname"));
        if (calendar.title.isEmpty())
            calendar.title = info.fileName();
        calendar.color = normalisedColor(readSmallTextFile(folder + QStringLiteral("/color")));
        // A file called "readonly" locks the folder just by being there, whatever it contains.
        calendar.allowsContentModifications =
            !leavesRoot && info.isWritable() && !QFileInfo::exists(folder + QStringLiteral("/readonly"));

        QJsonObject metadata;
        {
            // The file is closed again at the end of this block, before the same path may be
            // written below. If it cannot be opened, is too large or is not a JSON object, the
            // folder counts as having no metadata.
            QFile file(folder + u'/' + metadataFileName);
            if (file.open(QIODevice::ReadOnly) && file.size() < 65536)
                metadata = QJsonDocument::fromJson(file.readAll()).object();
        }
        QString identifier = metadata.value(QStringLiteral("identifier")).toString();
        // The pattern leaves out the colon, which divides calendar from UID in item identifiers.
        // An identifier that does not fit is discarded and replaced like a missing one.
        static const QRegularExpression safeIdentifier(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
        if (!safeIdentifier.match(identifier).hasMatch())
            identifier.clear();
        // A recorded identifier travels with the folder when it is renamed or moved. The fallback
        // below, the first 32 of the 40 hex digits of a SHA-1 over the path, stays the same only
        // while the path does.
        if (identifier.isEmpty()) {
            if (calendar.allowsContentModifications) {
                identifier = newUid();
                // Added to the object that was read, so the other keys survive the rewrite.
                metadata.insert(QStringLiteral("identifier"), identifier);
                QString errorText;
                if (!writeFileAtomically(folder + u'/' + metadataFileName,
                                         QJsonDocument(metadata).toJson(QJsonDocument::Indented), &errorText)) {
                    qCWarning(lcCalendarStore).noquote() << "Cannot record the calendar of" << folder << errorText;
                    // Not recorded, the new identifier would be a different one at the next scan;
                    // clearing it leads to the fallback derived from the path.
                    identifier.clear();
                }
            }
            // A folder we cannot mark keeps one derived from its path.
            if (identifier.isEmpty())
                identifier = QString::fromLatin1(
                    QCryptographicHash::hash(QFileInfo(folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
                        .toHex()
                        .left(32))
                        .toUpper();
        }
        calendar.calendarIdentifier = identifier;
        // A type from the metadata overrides the root's, but only as a whole number within the
        // enum's range. A fraction such as 1.5 turns into -1 here and is passed over.
        if (const auto type = metadata.value(QStringLiteral("type")); type.isDouble()) {
            const int raw = type.toInt(-1);
            if (raw >= 0 && raw <= static_cast<int>(StoredCalendarType::birthday))
                calendar.type = static_cast<StoredCalendarType>(raw);
        }
        // An empty mask means that the metadata names no kind we know; rescanIfNeeded then derives
        // the kinds from the folder's items.
        calendar.allowedEntityTypes = {};
        if (const QJsonArray kinds = metadata.value(QStringLiteral("entityTypes")).toArray(); !kinds.isEmpty()) {
            for (const auto &kind : kinds) {
                if (kind.toString() == u"event")
                    calendar.allowedEntityTypes |= CalendarEntityMask::event;
                else if (kind.toString() == u"reminder")
                    calendar.allowedEntityTypes |= CalendarEntityMask::reminder;
            }
        }
        return calendar;
    }

    // Brings one entry up to date, either with the parsed file or with the reason it was left out.
    // A file that is refused stays in the map, so unreadableFiles can report it.
    void readFile(Collection &collection, const QString &name, const QFileInfo &info) {
        FileEntry &entry = collection.files[name];
        // An unchanged file is not parsed again. That holds for refused files as well: they are
        // tried again, and warned about again, once their size or time changes.
        if (entry.size == info.size() && entry.modified == info.lastModified() && (entry.file || !entry.error.isEmpty()))
            return;
        // Clears everything left from the former content, including its error, before the new
        // state is filled in.
        entry = FileEntry{};
        entry.path = info.absoluteFilePath();
        entry.size = info.size();
        entry.modified = info.lastModified();
        const auto reject = [&](const QString &reason) {
            entry.error = reason;
            qCWarning(lcCalendarStore).noquote() << "Leaving out the calendar file" << entry.path + u':' << reason;
        };
        if (info.size() > configuration.maximumFileSize)
            return reject(QStringLiteral("it is larger than %1 bytes").arg(configuration.maximumFileSize));
        QFile file(entry.path);
        if (!file.open(QIODevice::ReadOnly))
            return reject(QStringLiteral("it cannot be opened"));
        // One byte more than allowed is asked for, so a file that grew after its size was taken is
        // still noticed. With a limit of 100, a file of 500 bytes yields 101 and is refused,
        // without being read whole.
        const QByteArray data = file.read(configuration.maximumFileSize + 1);
        if (data.size() > configuration.maximumFileSize)
            return reject(QStringLiteral("it is larger than %1 bytes").arg(configuration.maximumFileSize));
        QString errorText;
        std::unique_ptr<ICalendarFile> parsed = ICalendarFile::parse(data, &errorText);
        if (!parsed)
            return reject(QStringLiteral("it ") + errorText);
        entry.file = std::move(parsed);
        index(collection, entry);
    }

    // Rebuilds what the queries need to know without asking the parsed file: which UIDs are events
    // or reminders, and when the events take place. Needs entry.file to be set. Runs after each
    // parse and after each successful write of a file.
    void index(const Collection &collection, FileEntry &entry) {
        entry.eventUids.clear();
        entry.reminderUids.clear();
        entry.recurs = false;
        entry.earliest = Date::distantFuture();
        entry.latest = Date::distantPast();
        entry.spans.clear();
        const ICalendarReadContext readContext = context(collection.calendar);
        for (const QString &uid : entry.file->uids()) {
            // Reminders get no span; the reminders query reads each one and judges its date
            // itself.
            if (entry.file->kind(uid) == ICalendarFile::ItemKind::reminder) {
                entry.reminderUids.append(uid);
                continue;
            }
            entry.eventUids.append(uid);
            const auto span = entry.file->eventSpan(uid, readContext);
            // An event whose span is unknown is treated like a recurring one: it gets no entry in
            // `spans`, and its file is not skipped as a whole. Other events in the same file can
            // still be skipped one by one.
            if (!span || span->recurs) {
                entry.recurs = true;
                continue;
            }
            // Example: events on 1 to 2 March and 10 to 11 March give the file a range from 1 to
            // 11 March. A query for 4 to 8 March therefore opens the file, and the separate spans
            // then rule out both events.
            entry.earliest = std::min(entry.earliest, span->start);
            entry.latest = std::max(entry.latest, span->end);
            entry.spans.insert(uid, {span->start, span->end});
        }
    }

    // Rebuilds the index from disk unless a watcher is running and has reported nothing since the
    // last scan. The caller holds the mutex. Pointers to collections and entries obtained before
    // this call no longer hold after it.
    void rescanIfNeeded() {
        if (isWatching && !isDirty)
            return;
        // Cleared before the scan, not after it: a change reported while the scan runs sets the
        // flag again, and the next call picks it up.
        isDirty = false;
        std::map<QString, Collection> previous;
        // The former index is set aside, so files that did not change can be taken over with their
        // parsed content.
        previous.swap(collections);
        collectionOrder.clear();
        fileOfItem.clear();
        std::vector<std::pair<QString, QString>> ordered;   // path, identifier
        for (const VdirRoot &root : configuration.roots) {
            QDir rootDir(root.path);
            // Comparisons need the resolved path, since a root may itself be reached through a
            // link. It is empty when the root does not exist.
            const QString realRoot = QFileInfo(root.path).canonicalFilePath();
            const QFileInfoList folders =
                rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
            for (const QFileInfo &folder : folders) {
                // A link back to the root (or above it) holds no calendar of
                // its own, only the others again.
                const QString realFolder = folder.canonicalFilePath();
                if (realRoot.isEmpty() || realFolder.isEmpty() || realFolder == realRoot ||
                    liesUnder(realFolder, realRoot))
                    continue;
                std::optional<StoredCalendar> calendar =
                    describe(root, folder.absoluteFilePath(), !liesUnder(realRoot, realFolder));
                // Two folders may carry the same identifier, for instance after one was copied
                // along with its metadata. The first one met stays, in the order of the roots and
                // then by folder name; the other is left out.
                if (!calendar || collections.count(calendar->calendarIdentifier))
                    continue;
                Collection collection;
                // Entries are taken over only from the same path, because each of them records the
                // absolute path of its file.
                if (auto old = previous.find(calendar->calendarIdentifier);
                    old != previous.end() && old->second.path == folder.absoluteFilePath())
                    collection.files = std::move(old->second.files);
                collection.path = folder.absoluteFilePath();
                collection.calendar = *calendar;
                // Only entries whose file is still in the folder go on, so deleted files drop out
                // of the index here.
                std::map<QString, FileEntry> kept;
                const QFileInfoList files =
                    QDir(collection.path).entryInfoList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
                for (const QFileInfo &file : files) {
                    if (auto found = collection.files.find(file.fileName()); found != collection.files.end())
                        kept.insert(*found);
                }
                collection.files.swap(kept);
                for (const QFileInfo &file : files) {
                    readFile(collection, file.fileName(), file);
                    // Set on each scan and after readFile, which replaces the entry of a changed
                    // file and returns early for an unchanged one. A link can be pointed elsewhere
                    // while size and time stay equal.
                    collection.files[file.fileName()].leavesRoot = !liesUnder(realRoot, file.canonicalFilePath());
                }
                // Decided once before the loop, because the loop itself fills the mask. Kinds
                // named in the metadata are not widened by what the files contain.
                const bool inferKinds = !collection.calendar.allowedEntityTypes;
                // The files come in order of name. If two of them hold the same UID, the later
                // insert replaces the earlier, so lookups lead to the last file by name.
                for (const auto &[name, entry] : collection.files) {
                    for (const QString &uid : entry.eventUids)
                        fileOfItem.insert(collection.calendar.calendarIdentifier + u':' + uid, name);
                    for (const QString &uid : entry.reminderUids)
                        fileOfItem.insert(collection.calendar.calendarIdentifier + u':' + uid, name);
                    if (inferKinds) {
                        if (!entry.eventUids.isEmpty())
                            collection.calendar.allowedEntityTypes |= CalendarEntityMask::event;
                        if (!entry.reminderUids.isEmpty())
                            collection.calendar.allowedEntityTypes |= CalendarEntityMask::reminder;
                    }
                }
                // A folder that neither names its kinds nor holds any item takes both, so a new
                // calendar can receive its first event or reminder.
                if (!collection.calendar.allowedEntityTypes)
                    collection.calendar.allowedEntityTypes = CalendarEntityMask::event | CalendarEntityMask::reminder;
                ordered.emplace_back(collection.path, collection.calendar.calendarIdentifier);
                collections.emplace(collection.calendar.calendarIdentifier, std::move(collection));
            }
        }
        // Sorting by path makes the order of answers independent of the order in which the roots
        // are configured.
        std::sort(ordered.begin(), ordered.end());
        for (const auto &entry : ordered)
            collectionOrder.append(entry.second);
    }

    // Null for an unknown identifier. The pointer leads into `collections` and is good until the
    // next rescan.
    Collection *collection(const QString &identifier) {
        const auto found = collections.find(identifier);
        return found == collections.end() ? nullptr : &found->second;
    }

    // Finds the file that holds an item. Null if the calendar or the UID is unknown, and also if
    // the file was refused, so a result can be used without checking its `file`. The item may be
    // an event or a reminder; callers check the list they need.
    FileEntry *entryOf(const QString &calendarIdentifier, const QString &uid) {
        Collection *owner = collection(calendarIdentifier);
        if (!owner)
            return nullptr;
        const QString name = fileOfItem.value(calendarIdentifier + u':' + uid);
        const auto found = owner->files.find(name);
        return found == owner->files.end() || !found->second.file ? nullptr : &found->second;
    }

    // Throws unless the calendar exists, may be changed and takes this kind of item, in that
    // order. It judges the folder; requireWritable does the same for a single file.
    Collection &writableCollection(const QString &identifier, CalendarEntityMask kind) {
        Collection *target = collection(identifier);
        if (!target)
            fail(CalendarStoreError::Case::calendarNotFound, identifier);
        if (!target->calendar.allowsContentModifications)
            fail(CalendarStoreError::Case::calendarReadOnly, target->calendar.title);
        if (!(target->calendar.allowedEntityTypes & kind))
            fail(CalendarStoreError::Case::invalidItem,
                 QStringLiteral("the calendar \"%1\" does not hold this kind of item").arg(target->calendar.title));
        return *target;
    }

    // The entry must have its parsed file, which holds for what entryOf returns. Called before an
    // existing item is changed or removed.
    static void requireWritable(const FileEntry &entry) {
        if (entry.leavesRoot)
            fail(CalendarStoreError::Case::calendarReadOnly,
                 QStringLiteral("%1 links outside the calendar folders and is left as it is").arg(entry.path));
        // Saving writes out the parsed content, so whatever the parser did not understand could be
        // lost from the file.
        if (entry.file->hasParseErrors())
            fail(CalendarStoreError::Case::writeFailed,
                 QStringLiteral("%1 was not fully understood and is left as it is").arg(entry.path));
    }

    // Writes the file and keeps the parsed copy; on failure the copy is
    // dropped so the next read takes the file as it is on disk.
    void commit(Collection &owner, const QString &name, std::shared_ptr<ICalendarFile> file) {
        const QString path = owner.path + u'/' + name;
        QString errorText;
        // The last item is gone, so the file goes too instead of staying behind as an empty
        // calendar.
        if (file->isEmpty()) {
            // A file that someone else has deleted in the meantime counts as removed; it is a
            // failure only if the file is still there.
            if (!QFile::remove(path) && QFileInfo::exists(path)) {
                owner.files.erase(name);
                isDirty = true;
                fail(CalendarStoreError::Case::writeFailed, path);
            }
            owner.files.erase(name);
        } else {
            if (!writeFileAtomically(path, file->serialized(), &errorText)) {
                // Entry gone and index marked dirty, the next call reads the folder anew. Until
                // then entryOf gives null for the items of this file, although fileOfItem still
                // names it.
                owner.files.erase(name);
                isDirty = true;
                fail(CalendarStoreError::Case::writeFailed, path + QStringLiteral(": ") + errorText);
            }
            // Makes the entry if the file is new.
            FileEntry &entry = owner.files[name];
            const QFileInfo info(path);
            entry.path = info.absoluteFilePath();
            // Size and time are taken after the write, so the next scan recognises our own file
            // and does not parse it again.
            entry.size = info.size();
            entry.modified = info.lastModified();
            entry.error.clear();
            entry.file = std::move(file);
            index(owner, entry);
        }
        // The item index follows the files of this one collection.
        for (auto it = fileOfItem.begin(); it != fileOfItem.end();) {
            if (it.key().startsWith(owner.calendar.calendarIdentifier + u':') && it.value() == name)
                it = fileOfItem.erase(it);
            else
                ++it;
        }
        if (const auto found = owner.files.find(name); found != owner.files.end()) {
            for (const QString &uid : found->second.eventUids + found->second.reminderUids)
                fileOfItem.insert(owner.calendar.calendarIdentifier + u':' + uid, name);
        }
    }

    // Turns a reminder's due components into an instant for the range test. Components without a
    // zone are taken in the configured floating zone; should that name be unknown, the calendar
    // keeps the zone it starts with.
    std::optional<Date> reminderDate(const DateComponents &components) const {
        platform::Calendar gregorian;
        if (!components.timeZone) {
            if (auto zone = TimeZone::withIdentifier(configuration.floatingTimeZone))
                gregorian.setTimeZone(*zone);
        }
        return gregorian.date(components);
    }
};

VdirCalendarStore::VdirCalendarStore(VdirCalendarStoreConfiguration configuration,
                                     std::shared_ptr<CalendarAccess> access)
    : d(std::make_unique<State>()), m_access(std::move(access)) {
    // The floating zone is settled before the configuration is moved into the state: the
    // configured name, else the system's, else UTC. Reading contexts are built from that stored
    // copy.
    if (configuration.floatingTimeZone.isEmpty())
        configuration.floatingTimeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (configuration.floatingTimeZone.isEmpty())
        configuration.floatingTimeZone = QStringLiteral("UTC");
    d->configuration = std::move(configuration);
    if (!m_access)
        m_access = std::make_shared<CalendarAccess>();
}

VdirCalendarStore::~VdirCalendarStore() {
    // The watcher's callback uses both this object and its state, so it has to end before either
    // is taken down.
    stopWatching();
}

QString VdirCalendarStore::defaultRootPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ondrix/calendars");
}

QString VdirCalendarStore::rootsSettingsKey() {
    return QStringLiteral("calendarStoreRoots");
}

// Makes a root of each configured path and skips empty entries. If none is left, the default
// folder is created and used; configured folders are not created here.
QList<VdirRoot> VdirCalendarStore::configuredRoots(const UserDefaults &settings) {
    QList<VdirRoot> roots;
    const QStringList paths = settings.stringArray(rootsSettingsKey()).value_or(QStringList());
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QString absolute = QFileInfo(QDir::cleanPath(path)).absoluteFilePath();
        // The source identifier is the first 16 hex digits of a SHA-1 over the absolute path, so
        // it is the same in each run and changes when the path does.
        roots.append(VdirRoot{absolute, QFileInfo(absolute).fileName(),
                              QString::fromLatin1(
                                  QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)),
                              StoredCalendarType::local});
    }
    if (roots.isEmpty()) {
        const QString path = defaultRootPath();
        QDir().mkpath(path);
        roots.append(VdirRoot{path, QStringLiteral("On My Computer"), QStringLiteral("local"), StoredCalendarType::local});
    }
    return roots;
}

// Returns true if a watcher is already running. On false the store still works, but scans the
// folders each time its index is used.
bool VdirCalendarStore::startWatching() {
    if (m_watcher)
        return true;
    QStringList paths;
    // Only roots that exist as folders at this moment are watched.
    for (const VdirRoot &root : d->configuration.roots)
        if (QFileInfo(root.path).isDir())
            paths.append(root.path);
    if (paths.isEmpty())
        return false;
    State *state = d.get();
    // The callback neither takes the mutex nor touches the index. It sets the atomic flag, so it
    // need not wait for a running query, and leaves the scan to the next call.
    m_watcher = std::make_unique<FileEventStream>(paths, d->configuration.changeLatency,
                                                  [this, state](const QList<FileEvent> &) {
                                                      state->isDirty = true;
                                                      postChanged();
                                                  });
    if (!m_watcher->start()) {
        m_watcher.reset();
        return false;
    }
    // Files may have changed between the last scan and the start of the watcher, hence one more
    // scan is forced. The mutex keeps a running scan from overlapping, and isDirty is set first so
    // that an old index is not taken for a watched one.
    std::lock_guard lock(d->mutex);
    d->isDirty = true;
    d->isWatching = true;
    return true;
}

void VdirCalendarStore::stopWatching() {
    if (!m_watcher)
        return;
    m_watcher->stop();
    m_watcher.reset();
    // Without reports of changes the index cannot be relied on between calls, so from here on each
    // use scans again.
    d->isWatching = false;
    d->isDirty = true;
}

// Lists the files that readFile refused, each as its path and the reason, in the order of the
// calendars and then by file name.
QStringList VdirCalendarStore::unreadableFiles() const {
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    QStringList result;
    for (const QString &identifier : d->collectionOrder)
        for (const auto &[name, entry] : d->collections.at(identifier).files)
            if (!entry.error.isEmpty())
                result.append(entry.path + QStringLiteral(": ") + entry.error);
    return result;
}

CalendarAuthorizationStatus VdirCalendarStore::authorizationStatus(CalendarEntityType entityType) const {
    return m_access->status(entityType);
}

void VdirCalendarStore::requestAccess(CalendarEntityType entityType, AccessCompletion completion) {
    // A refusal arrives as false with a null error; this store reports no error of its own here.
    m_access->requestAccess(entityType, [completion = std::move(completion)](bool granted) {
        completion(granted, nullptr);
    });
}

// Answers from the configuration alone, without lock or scan, so a root that holds no calendar is
// listed too.
QList<StoredSource> VdirCalendarStore::sources() const {
    QList<StoredSource> result;
    for (const VdirRoot &root : d->configuration.roots)
        result.append(StoredSource{root.sourceIdentifier, root.title});
    return result;
}

void VdirCalendarStore::refreshSourcesIfNecessary() {
    // Only leaves a mark; the scan happens in the next call that needs the index.
    d->isDirty = true;
}

// Without permission the list is empty rather than an error, which looks the same as having no
// calendars.
QList<StoredCalendar> VdirCalendarStore::calendars(CalendarEntityType entityType) const {
    if (!m_access->isAuthorized(entityType))
        return {};
    const CalendarEntityMask mask =
        entityType == CalendarEntityType::event ? CalendarEntityMask::event : CalendarEntityMask::reminder;
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    QList<StoredCalendar> result;
    for (const QString &identifier : d->collectionOrder) {
        const StoredCalendar &calendar = d->collections.at(identifier).calendar;
        if (calendar.allowedEntityTypes & mask)
            result.append(calendar);
    }
    return result;
}

std::optional<StoredCalendar> VdirCalendarStore::calendar(const QString &calendarIdentifier) const {
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    const State::Collection *found = d->collection(calendarIdentifier);
    if (!found)
        return std::nullopt;
    // Permission for one of the kinds the calendar holds is enough. If none is granted, the
    // calendar is reported as not found.
    const bool visible =
        ((found->calendar.allowedEntityTypes & CalendarEntityMask::event) && m_access->isAuthorized(CalendarEntityType::event)) ||
        ((found->calendar.allowedEntityTypes & CalendarEntityMask::reminder) &&
         m_access->isAuthorized(CalendarEntityType::reminder));
    return visible ? std::optional(found->calendar) : std::nullopt;
}

namespace {

// The preferred calendar is taken only if it is in the list and can be changed. Otherwise the
// first one that can be changed is used, in the order the list has, which is by path.
std::optional<StoredCalendar> defaultCalendarFrom(const QList<StoredCalendar> &calendars,
                                                  const std::optional<QString> &preferred) {
    if (preferred)
        for (const StoredCalendar &calendar : calendars)
            if (calendar.calendarIdentifier == *preferred && calendar.allowsContentModifications)
                return calendar;
    for (const StoredCalendar &calendar : calendars)
        if (calendar.allowsContentModifications)
            return calendar;
    return std::nullopt;
}

} // namespace

// calendars() takes the mutex itself, and the mutex is not recursive, so neither this method nor
// the next may hold it.
std::optional<StoredCalendar> VdirCalendarStore::defaultCalendarForNewEvents() const {
    return defaultCalendarFrom(calendars(CalendarEntityType::event), d->configuration.defaultEventCalendarIdentifier);
}

std::optional<StoredCalendar> VdirCalendarStore::defaultCalendarForNewReminders() const {
    return defaultCalendarFrom(calendars(CalendarEntityType::reminder),
                               d->configuration.defaultReminderCalendarIdentifier);
}

// Collects the occurrences within a range. Calendars, then files, then single events are ruled out
// by their recorded spans, and only what remains is asked of the parsed file. A range that is
// empty or reversed gives nothing.
QList<StoredEvent> VdirCalendarStore::events(const EventRangeQuery &query) const {
    if (!m_access->isAuthorized(CalendarEntityType::event) || !(query.startDate < query.endDate))
        return {};
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    QList<StoredEvent> result;
    for (const QString &identifier : d->collectionOrder) {
        if (query.calendarIdentifiers && !query.calendarIdentifiers->contains(identifier))
            continue;
        const State::Collection &collection = d->collections.at(identifier);
        if (!(collection.calendar.allowedEntityTypes & CalendarEntityMask::event))
            continue;
        const ICalendarReadContext context = d->context(collection.calendar);
        for (const auto &[name, entry] : collection.files) {
            if (!entry.file || entry.eventUids.isEmpty())
                continue;
            // The end of the range is exclusive: an event that starts exactly there is skipped.
            // One that ends exactly at the start of the range is passed on, and ICalendarFile
            // decides. With a recurring event in the file this shortcut does not apply.
            if (!entry.recurs && (entry.earliest >= query.endDate || entry.latest < query.startDate))
                continue;
            for (const QString &uid : entry.eventUids) {
                const auto span = entry.spans.constFind(uid);
                // An event without a recorded span recurs, or could not be measured, and has to be
                // expanded to learn whether it falls into the range.
                if (span != entry.spans.constEnd() && (span->first >= query.endDate || span->second < query.startDate))
                    continue;
                result.append(entry.file->events(uid, query.startDate, query.endDate, context));
            }
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const StoredEvent &a, const StoredEvent &b) {
        // Events that start together are ordered by identifier, so repeated queries give the same
        // sequence.
        if (a.startDate != b.startDate)
            return a.startDate < b.startDate;
        return a.eventIdentifier < b.eventIdentifier;
    });
    return result;
}

// Completed reminders are tested by the date of completion, open ones by their due date. The
// result follows the order of calendars and files and is not sorted by date.
QList<StoredReminder> VdirCalendarStore::reminders(const ReminderQuery &query) const {
    if (!m_access->isAuthorized(CalendarEntityType::reminder))
        return {};
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    QList<StoredReminder> result;
    const auto inRange = [&](const std::optional<Date> &date) {
        // A reminder without a date passes only when open reminders are asked for with no limit on
        // either side. A completed one that lacks its completion date is thus left out. Where a
        // limit exists, the start counts as inside and the end as outside.
        if (!date)
            return !query.startDate && !query.endDate && query.kind == ReminderQuery::Kind::incomplete;
        return (!query.startDate || *date >= *query.startDate) && (!query.endDate || *date < *query.endDate);
    };
    for (const QString &identifier : d->collectionOrder) {
        if (query.calendarIdentifiers && !query.calendarIdentifiers->contains(identifier))
            continue;
        const State::Collection &collection = d->collections.at(identifier);
        if (!(collection.calendar.allowedEntityTypes & CalendarEntityMask::reminder))
            continue;
        const ICalendarReadContext context = d->context(collection.calendar);
        for (const auto &[name, entry] : collection.files) {
            if (!entry.file)
                continue;
            for (const QString &uid : entry.reminderUids) {
                const std::optional<StoredReminder> reminder = entry.file->reminder(uid, context);
                if (!reminder)
                    continue;
                if (query.kind == ReminderQuery::Kind::completed) {
                    if (reminder->isCompleted() && inRange(reminder->completionDate))
                        result.append(*reminder);
                } else if (!reminder->isCompleted()) {
                    const std::optional<Date> due =
                        reminder->dueDateComponents ? d->reminderDate(*reminder->dueDateComponents) : std::nullopt;
                    if (inRange(due))
                        result.append(*reminder);
                }
            }
        }
    }
    return result;
}

// Looks up one event, or one occurrence if the identifier carries a recurrence text. No
// permission, a malformed identifier, an unknown item and a UID that belongs to a reminder all
// give the same empty answer.
std::optional<StoredEvent> VdirCalendarStore::event(const QString &eventIdentifier) const {
    if (!m_access->isAuthorized(CalendarEntityType::event))
        return std::nullopt;
    const auto parsed = parseIdentifier(eventIdentifier);
    if (!parsed)
        return std::nullopt;
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    const State::FileEntry *entry = d->entryOf(parsed->calendarIdentifier, parsed->uid);
    if (!entry || !entry->eventUids.contains(parsed->uid))
        return std::nullopt;
    return entry->file->event(parsed->uid, parsed->recurrenceText,
                              d->context(d->collection(parsed->calendarIdentifier)->calendar));
}

std::optional<StoredCalendarItem> VdirCalendarStore::calendarItem(const QString &calendarItemIdentifier) const {
    const auto parsed = parseIdentifier(calendarItemIdentifier);
    // An identifier with a recurrence text means a single occurrence, which is asked for through
    // event(); here only whole items are found.
    if (!parsed || !parsed->recurrenceText.isEmpty())
        return std::nullopt;
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    const State::FileEntry *entry = d->entryOf(parsed->calendarIdentifier, parsed->uid);
    if (!entry)
        return std::nullopt;
    const ICalendarReadContext context = d->context(d->collection(parsed->calendarIdentifier)->calendar);
    // Which permission is needed depends on what the item turns out to be, so the check comes
    // after the lookup.
    if (entry->reminderUids.contains(parsed->uid)) {
        if (!m_access->isAuthorized(CalendarEntityType::reminder))
            return std::nullopt;
        if (auto reminder = entry->file->reminder(parsed->uid, context))
            return StoredCalendarItem(*reminder);
        return std::nullopt;
    }
    if (!m_access->isAuthorized(CalendarEntityType::event))
        return std::nullopt;
    if (auto event = entry->file->event(parsed->uid, QString(), context))
        return StoredCalendarItem(*event);
    return std::nullopt;
}

// The external identifier is the bare UID. The same UID can occur in several calendars, as with an
// invitation filed twice, so each calendar is asked and adds at most one item.
QList<StoredCalendarItem> VdirCalendarStore::calendarItems(const QString &externalIdentifier) const {
    QList<StoredCalendarItem> result;
    std::lock_guard lock(d->mutex);
    d->rescanIfNeeded();
    for (const QString &identifier : d->collectionOrder) {
        const State::FileEntry *entry = d->entryOf(identifier, externalIdentifier);
        if (!entry)
            continue;
        const ICalendarReadContext context = d->context(d->collection(identifier)->calendar);
        if (entry->eventUids.contains(externalIdentifier) && m_access->isAuthorized(CalendarEntityType::event)) {
            if (auto event = entry->file->event(externalIdentifier, QString(), context))
                result.append(*event);
        } else if (entry->reminderUids.contains(externalIdentifier) &&
                   m_access->isAuthorized(CalendarEntityType::reminder)) {
            if (auto reminder = entry->file->reminder(externalIdentifier, context))
                result.append(*reminder);
        }
    }
    return result;
}

// Saves a new event, changes an existing one or moves it to another calendar. An empty
// eventIdentifier means new. Otherwise eventIdentifier says where the item is now and
// calendarIdentifier where it should be; if the two name different calendars, the event moves.
// Returns the event as read back from what was written, and throws CalendarStoreError when a check
// or the write fails.
StoredEvent VdirCalendarStore::saveEvent(const StoredEvent &event, CalendarSpan span) {
    if (!m_access->isAuthorized(CalendarEntityType::event))
        fail(CalendarStoreError::Case::notAuthorized, QStringLiteral("events"));
    if (event.endDate < event.startDate)
        fail(CalendarStoreError::Case::invalidItem, QStringLiteral("the event ends before it starts"));
    StoredEvent saved;
    {
        // The lock ends with this block, before postChanged. A listener that calls straight back
        // into the store would otherwise meet a mutex that is still held.
        std::lock_guard lock(d->mutex);
        d->rescanIfNeeded();
        State::Collection &target = d->writableCollection(event.calendarIdentifier, CalendarEntityMask::event);
        const ICalendarReadContext context = d->context(target.calendar);
        StoredEvent toWrite = event;
        toWrite.calendarIdentifier = target.calendar.calendarIdentifier;
        QString recurrenceText;
        if (event.eventIdentifier.isEmpty()) {
            // A new event gets a UID of its own, which also names its file. The marks of an
            // occurrence are cleared, so a copy made from one occurrence of a series is stored as
            // an independent event.
            toWrite.calendarItemExternalIdentifier = newUid();
            toWrite.occurrenceDate.reset();
            toWrite.isDetached = false;
            const QString name = toWrite.calendarItemExternalIdentifier + QStringLiteral(".ics");
            std::shared_ptr<ICalendarFile> file = ICalendarFile::makeEmpty();
            file->saveEvent(toWrite, context, d->now());
            d->commit(target, name, std::move(file));
        } else {
            const auto parsed = parseIdentifier(event.eventIdentifier);
            State::FileEntry *entry = parsed ? d->entryOf(parsed->calendarIdentifier, parsed->uid) : nullptr;
            if (!entry || !entry->eventUids.contains(parsed->uid))
                fail(CalendarStoreError::Case::itemNotFound, event.eventIdentifier);
            State::requireWritable(*entry);
            toWrite.calendarItemExternalIdentifier = parsed->uid;
            State::Collection &source = *d->collection(parsed->calendarIdentifier);
            const auto stored = entry->file->event(parsed->uid, parsed->recurrenceText, d->context(source.calendar));
            // The stored event has to recur, and the caller's copy has to be marked as an
            // occurrence by its date or as detached. An event without these marks is saved as the
            // item itself, even if it recurs.
            const bool isOccurrence = stored && stored->hasRecurrenceRules &&
                                      (event.occurrenceDate.has_value() || event.isDetached);
            if (isOccurrence && span != CalendarSpan::thisEvent)
                fail(CalendarStoreError::Case::unsupportedSpan, event.eventIdentifier);
            // A calendar exists once in the index, so comparing addresses is enough to see whether
            // the event moves.
            if (&source != &target) {
                if (isOccurrence)
                    fail(CalendarStoreError::Case::unsupportedSpan,
                         QStringLiteral("one occurrence cannot move to another calendar"));
                if (!source.calendar.allowsContentModifications)
                    fail(CalendarStoreError::Case::calendarReadOnly, source.calendar.title);
                // Moved: the item is written whole into the new calendar first,
                // then taken out of the old one.
                auto moved = ICalendarFile::parse(entry->file->serialized(), nullptr);
                if (!moved)
                    fail(CalendarStoreError::Case::writeFailed, entry->path);
                // The copy holds everything in the old file. The other items are taken out of it,
                // or they would move along.
                for (const QString &other : moved->uids())
                    if (other != parsed->uid)
                        moved->removeItem(other);
                moved->saveEvent(toWrite, context, d->now());
                // The file gets a fresh name instead of the UID, which may come from another
                // program and hold characters a file name cannot take. If the second commit below
                // throws, the event stands in both calendars rather than in neither.
                d->commit(target, newUid() + QStringLiteral(".ics"), std::shared_ptr<ICalendarFile>(std::move(moved)));
                const QString sourceName = d->fileOfItem.value(source.calendar.calendarIdentifier + u':' + parsed->uid);
                State::FileEntry *sourceEntry = d->entryOf(source.calendar.calendarIdentifier, parsed->uid);
                auto remaining = ICalendarFile::parse(sourceEntry->file->serialized(), nullptr);
                // Other items in the old file stay where they are. If there were none, commit
                // deletes the file.
                remaining->removeItem(parsed->uid);
                d->commit(source, sourceName, std::shared_ptr<ICalendarFile>(std::move(remaining)));
            } else {
                // The file keeps its name, which need not be the UID. The name is held as a copy
                // because commit rewrites fileOfItem.
                const QString name = d->fileOfItem.value(target.calendar.calendarIdentifier + u':' + parsed->uid);
                // The change is made on a copy. Should saving it throw, the index still holds the
                // content that is on disk.
                auto copy = ICalendarFile::parse(entry->file->serialized(), nullptr);
                if (!copy)
                    fail(CalendarStoreError::Case::writeFailed, entry->path);
                // A detached occurrence may come without its original date; it is then taken from
                // the stored one, as the date says which occurrence of the series is meant.
                if (isOccurrence)
                    toWrite.occurrenceDate = event.occurrenceDate ? event.occurrenceDate : stored->occurrenceDate;
                copy->saveEvent(toWrite, context, d->now());
                d->commit(target, name, std::shared_ptr<ICalendarFile>(std::move(copy)));
                // Needed to read back this occurrence below and not the series. The all-day flag
                // is the stored event's, since the edit may have changed it.
                if (isOccurrence && toWrite.occurrenceDate)
                    recurrenceText = ICalendarFile::recurrenceText(*toWrite.occurrenceDate, stored->isAllDay,
                                                                   context.floatingTimeZone);
            }
        }
        // Looked up again because commit has put a new file into the index. The caller gets what a
        // later query would return, not the values that were passed in.
        const State::FileEntry *written =
            d->entryOf(target.calendar.calendarIdentifier, toWrite.calendarItemExternalIdentifier);
        const auto answer = written ? written->file->event(toWrite.calendarItemExternalIdentifier, recurrenceText, context)
                                    : std::nullopt;
        if (!answer)
            fail(CalendarStoreError::Case::writeFailed, event.title);
        saved = *answer;
    }
    postChanged();
    return saved;
}

// Removes a whole event or one occurrence of a series. The calendar is the one named in
// eventIdentifier; the event's own calendarIdentifier is not consulted.
void VdirCalendarStore::removeEvent(const StoredEvent &event, CalendarSpan span) {
    if (!m_access->isAuthorized(CalendarEntityType::event))
        fail(CalendarStoreError::Case::notAuthorized, QStringLiteral("events"));
    {
        std::lock_guard lock(d->mutex);
        d->rescanIfNeeded();
        const auto parsed = parseIdentifier(event.eventIdentifier);
        State::FileEntry *entry = parsed ? d->entryOf(parsed->calendarIdentifier, parsed->uid) : nullptr;
        if (!entry || !entry->eventUids.contains(parsed->uid))
            fail(CalendarStoreError::Case::itemNotFound, event.eventIdentifier);
        State::Collection &owner = d->writableCollection(parsed->calendarIdentifier, CalendarEntityMask::event);
        State::requireWritable(*entry);
        const ICalendarReadContext context = d->context(owner.calendar);
        StoredEvent toRemove = event;
        toRemove.calendarItemExternalIdentifier = parsed->uid;
        const auto master = entry->file->event(parsed->uid, QString(), context);
        // Unlike in saveEvent, a recurrence text in the identifier is enough to mean one
        // occurrence. Without it and the other two marks, the series goes as a whole.
        const bool isOccurrence = master && master->hasRecurrenceRules &&
                                  (event.occurrenceDate.has_value() || event.isDetached || !parsed->recurrenceText.isEmpty());
        if (isOccurrence && span != CalendarSpan::thisEvent)
            fail(CalendarStoreError::Case::unsupportedSpan, event.eventIdentifier);
        // The caller's copy may lack the date of the occurrence. It is then read from the stored
        // one that the identifier points to.
        if (isOccurrence && !toRemove.occurrenceDate) {
            if (const auto detached = entry->file->event(parsed->uid, parsed->recurrenceText, context))
                toRemove.occurrenceDate = detached->occurrenceDate;
        }
        const QString name = d->fileOfItem.value(owner.calendar.calendarIdentifier + u':' + parsed->uid);
        auto copy = ICalendarFile::parse(entry->file->serialized(), nullptr);
        if (!copy)
            fail(CalendarStoreError::Case::writeFailed, entry->path);
        // One occurrence is taken out by ICalendarFile, and the series remains. Otherwise
        // everything under the UID goes, and commit deletes the file if nothing else is in it.
        if (isOccurrence)
            copy->removeEvent(toRemove, context);
        else
            copy->removeItem(parsed->uid);
        d->commit(owner, name, std::shared_ptr<ICalendarFile>(std::move(copy)));
    }
    postChanged();
}

// Works like saveEvent, with new, changed and moved reminders, but without spans or occurrences: a
// reminder is saved as a whole.
StoredReminder VdirCalendarStore::saveReminder(const StoredReminder &reminder) {
    if (!m_access->isAuthorized(CalendarEntityType::reminder))
        fail(CalendarStoreError::Case::notAuthorized, QStringLiteral("reminders"));
    StoredReminder saved;
    {
        std::lock_guard lock(d->mutex);
        d->rescanIfNeeded();
        State::Collection &target = d->writableCollection(reminder.calendarIdentifier, CalendarEntityMask::reminder);
        const ICalendarReadContext context = d->context(target.calendar);
        StoredReminder toWrite = reminder;
        const auto parsed = reminder.calendarItemIdentifier.isEmpty()
                                ? std::nullopt
                                : parseIdentifier(reminder.calendarItemIdentifier);
        // The identifier itself is tested and not `parsed`, which is also empty for a malformed
        // one. Such a reminder ends in itemNotFound below instead of being stored as new.
        if (reminder.calendarItemIdentifier.isEmpty()) {
            toWrite.calendarItemExternalIdentifier = newUid();
            std::shared_ptr<ICalendarFile> file = ICalendarFile::makeEmpty();
            file->saveReminder(toWrite, context, d->now());
            d->commit(target, toWrite.calendarItemExternalIdentifier + QStringLiteral(".ics"), std::move(file));
        } else {
            State::FileEntry *entry = parsed ? d->entryOf(parsed->calendarIdentifier, parsed->uid) : nullptr;
            if (!entry || !entry->reminderUids.contains(parsed->uid))
                fail(CalendarStoreError::Case::itemNotFound, reminder.calendarItemIdentifier);
            State::requireWritable(*entry);
            toWrite.calendarItemExternalIdentifier = parsed->uid;
            State::Collection &source = *d->collection(parsed->calendarIdentifier);
            const QString sourceName = d->fileOfItem.value(source.calendar.calendarIdentifier + u':' + parsed->uid);
            // One copy serves both branches: for a move it becomes the file in the new calendar,
            // otherwise it replaces the old content under the same name.
            auto copy = ICalendarFile::parse(entry->file->serialized(), nullptr);
            if (!copy)
                fail(CalendarStoreError::Case::writeFailed, entry->path);
            if (&source != &target) {
                if (!source.calendar.allowsContentModifications)
                    fail(CalendarStoreError::Case::calendarReadOnly, source.calendar.title);
                // Only this reminder may move, so the other items are dropped from the copy. They
                // remain in the old file, which is parsed anew further down.
                for (const QString &other : copy->uids())
                    if (other != parsed->uid)
                        copy->removeItem(other);
                copy->saveReminder(toWrite, context, d->now());
                // Written to the new calendar before it leaves the old one, so a failure in
                // between leaves the reminder in both and not lost.
                d->commit(target, newUid() + QStringLiteral(".ics"), std::shared_ptr<ICalendarFile>(std::move(copy)));
                auto remaining = ICalendarFile::parse(d->entryOf(source.calendar.calendarIdentifier, parsed->uid)->file->serialized(), nullptr);
                remaining->removeItem(parsed->uid);
                d->commit(source, sourceName, std::shared_ptr<ICalendarFile>(std::move(remaining)));
            } else {
                copy->saveReminder(toWrite, context, d->now());
                d->commit(target, sourceName, std::shared_ptr<ICalendarFile>(std::move(copy)));
            }
        }
        const State::FileEntry *written =
            d->entryOf(target.calendar.calendarIdentifier, toWrite.calendarItemExternalIdentifier);
        // Read back after the commit, so the caller receives the reminder with the identifiers and
        // values that later queries will give.
        const auto answer = written ? written->file->reminder(toWrite.calendarItemExternalIdentifier, context) : std::nullopt;
        if (!answer)
            fail(CalendarStoreError::Case::writeFailed, reminder.title);
        saved = *answer;
    }
    postChanged();
    return saved;
}

// Removes the reminder with everything stored under its UID. The identifier alone decides which
// one and in which calendar; the other fields of the argument are not looked at.
void VdirCalendarStore::removeReminder(const StoredReminder &reminder) {
    if (!m_access->isAuthorized(CalendarEntityType::reminder))
        fail(CalendarStoreError::Case::notAuthorized, QStringLiteral("reminders"));
    {
        std::lock_guard lock(d->mutex);
        d->rescanIfNeeded();
        const auto parsed = parseIdentifier(reminder.calendarItemIdentifier);
        State::FileEntry *entry = parsed ? d->entryOf(parsed->calendarIdentifier, parsed->uid) : nullptr;
        // A UID that belongs to an event is refused here, so this method cannot delete one under
        // the permission for reminders.
        if (!entry || !entry->reminderUids.contains(parsed->uid))
            fail(CalendarStoreError::Case::itemNotFound, reminder.calendarItemIdentifier);
        State::Collection &owner = d->writableCollection(parsed->calendarIdentifier, CalendarEntityMask::reminder);
        State::requireWritable(*entry);
        const QString name = d->fileOfItem.value(owner.calendar.calendarIdentifier + u':' + parsed->uid);
        auto copy = ICalendarFile::parse(entry->file->serialized(), nullptr);
        if (!copy)
            fail(CalendarStoreError::Case::writeFailed, entry->path);
        // Taken out of a copy, so the index changes only through commit, which also deletes the
        // file when this was its last item.
        copy->removeItem(parsed->uid);
        d->commit(owner, name, std::shared_ptr<ICalendarFile>(std::move(copy)));
    }
    postChanged();
}

} // namespace platform
