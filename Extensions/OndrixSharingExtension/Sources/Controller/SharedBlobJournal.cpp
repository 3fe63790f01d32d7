#include "Sources/Controller/SharedBlobJournal.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "Models/Attachment.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"

namespace ondrix {

namespace {

const QString journalSuffix = QStringLiteral(".journal");
const QString journalErrorDomain = QStringLiteral("SharedBlobJournal");

QString lastSystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

/// The listed blob file names by store, in the order they were listed.
using JournalEntries = QHash<QString, QStringList>;

JournalEntries readJournal(int descriptor) {
    QByteArray content;
    if (::lseek(descriptor, 0, SEEK_SET) == 0) {
        char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            content.append(buffer, count);
        }
    }
    JournalEntries entries;
    // A line cut short by a kill is no entry: its blob was not written yet.
    for (const QByteArray &line : content.split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        const QString store = entry.value(QStringLiteral("store")).toString();
        const QString blob = entry.value(QStringLiteral("blob")).toString();
        if (!store.isEmpty() && !blob.isEmpty() && !entries[store].contains(blob))
            entries[store].append(blob);
    }
    return entries;
}

/// The blob identifier a blob file name stands for: the name without its extension.
QString sharedBlobIdentifier(const QString &blobFilename) { return blobFilename.section(u'.', 0, 0); }

void removeUnreferencedBlobs(const JournalEntries &entries, StoreManager &stores) {
    for (auto listed = entries.cbegin(); listed != entries.cend(); ++listed) {
        try {
            if (!stores.storeExists(listed.key()))
                continue;
            const std::shared_ptr<Store> store = stores.store(listed.key(), false);
            if (!store)
                continue;
            QSet<QString> wanted;
            for (const QString &blob : listed.value())
                wanted.insert(sharedBlobIdentifier(blob));
            // Any record keeps its blob, also one marked deleted: the main
            // application may bring it back.
            const QHash<QString, Attachment> referring = store->fetchAttachments([&](const QVariantMap &record) {
                return wanted.contains(record.value(QStringLiteral("blobIdentifier")).toString());
            });
            QSet<QString> referenced;
            for (const Attachment &attachment : referring)
                referenced.insert(attachment.blobIdentifier());
            for (const QString &blob : listed.value()) {
                if (referenced.contains(sharedBlobIdentifier(blob)))
                    continue;
                store->deleteBlobAtPath(blob);
                orvex::Log().verbose([&] {
                    return QStringLiteral("Removed the unsaved shared file ") + blob + QStringLiteral(" from store ") +
                           listed.key();
                });
            }
            store->tearDownNow();
        } catch (const std::exception &error) {
            orvex::Log().error([&] {
                return QStringLiteral("Could not remove the unsaved shared files of store ") + listed.key() +
                       QStringLiteral(": ") + QString::fromUtf8(error.what());
            });
        }
    }
}

} // namespace

std::unique_ptr<SharedBlobJournal> SharedBlobJournal::start(const QString &folder) {
    if (!QDir().mkpath(folder)) {
        orvex::Log().error([&] { return QStringLiteral("Cannot make the folder ") + folder; });
        return nullptr;
    }
    // Made and locked under a name the leftover sweep does not look at, then
    // renamed: the sweep never sees a list that is not locked yet.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString making = QDir(folder).filePath(QLatin1Char('.') + name);
    const QString path = QDir(folder).filePath(name + journalSuffix);
    const int descriptor = ::open(QFile::encodeName(making).constData(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        orvex::Log().error([&] { return QStringLiteral("Cannot make ") + making + QStringLiteral(": ") + lastSystemError(); });
        return nullptr;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(QFile::encodeName(making).constData(), QFile::encodeName(path).constData()) != 0) {
        orvex::Log().error([&] { return QStringLiteral("Cannot start ") + path + QStringLiteral(": ") + lastSystemError(); });
        ::unlink(QFile::encodeName(making).constData());
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<SharedBlobJournal>(new SharedBlobJournal(path, descriptor));
}

SharedBlobJournal::~SharedBlobJournal() {
    if (!m_hasEntries)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
}

void SharedBlobJournal::add(const QString &storeIdentifier, const QString &blobFilename) {
    const QByteArray line =
        QJsonDocument(QJsonObject{{QStringLiteral("store"), storeIdentifier}, {QStringLiteral("blob"), blobFilename}})
            .toJson(QJsonDocument::Compact) +
        '\n';
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(m_descriptor, line.constData() + written, size_t(line.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw platform::Error(journalErrorDomain, errno,
                                  QStringLiteral("Cannot write to ") + m_path + QStringLiteral(": ") + lastSystemError());
        written += count;
    }
    if (::fdatasync(m_descriptor) != 0)
        throw platform::Error(journalErrorDomain, errno,
                              QStringLiteral("Cannot write to ") + m_path + QStringLiteral(": ") + lastSystemError());
    m_hasEntries = true;
}

void SharedBlobJournal::discardUnreferenced(StoreManager &stores) {
    removeUnreferencedBlobs(readJournal(m_descriptor), stores);
    if (::ftruncate(m_descriptor, 0) == 0) {
        (void)::fdatasync(m_descriptor);
        m_hasEntries = false;
    }
}

void SharedBlobJournal::discardLeftovers(const QString &folder, StoreManager &stores) {
    const QDir directory(folder);
    const QStringList names = directory.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const bool listing = name.endsWith(journalSuffix);
        if (!listing && !name.startsWith(QLatin1Char('.')))
            continue;
        const QByteArray path = QFile::encodeName(directory.filePath(name));
        const int descriptor = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        // A list whose session runs still holds its lock.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            if (listing)
                removeUnreferencedBlobs(readJournal(descriptor), stores);
            ::unlink(path.constData());
        }
        ::close(descriptor);
    }
}

} // namespace ondrix
