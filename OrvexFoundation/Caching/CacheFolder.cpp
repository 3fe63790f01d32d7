#include "OrvexFoundation/Caching/CacheFolder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include "Platform/FileSystem/AtomicFileWrite.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace orvex {

namespace {

const QByteArray fileSignature = QByteArrayLiteral("OrvexCacheEntry1");
const QString fileSuffix = QStringLiteral(".cacheentry");

// A file holds the signature, the key and the data, in QDataStream form.
QByteArray fileContents(const QString &key, const QByteArray &data) {
    QByteArray contents;
    QDataStream stream(&contents, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << fileSignature << key << data;
    return contents;
}

struct Contents {
    QString key;
    QByteArray data;
};

// Without `withData` only the key is read, which is all a purge needs.
std::optional<Contents> parsedContents(const QString &filePath, bool withData = true) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_6_4);
    QByteArray signature;
    Contents contents;
    stream >> signature >> contents.key;
    if (withData)
        stream >> contents.data;
    if (stream.status() != QDataStream::Ok || signature != fileSignature || (withData && !stream.atEnd()))
        return std::nullopt;
    return contents;
}

} // namespace

CacheFolder::CacheFolder(QString path) : m_path(QDir::cleanPath(std::move(path))) {
    if (!QDir().mkpath(m_path))
        Log().error([&] { return QStringLiteral("Could not create the cache folder at ") + m_path; });
}

QString CacheFolder::filePath(const QString &key) const {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_path + QLatin1Char('/') + QString::fromLatin1(digest) + fileSuffix;
}

bool CacheFolder::write(const QString &key, const QByteArray &data) const {
    QDir().mkpath(m_path);  // the folder may have been cleared away meanwhile
    const QString path = filePath(key);
    QString reason;
    if (!platform::writeFileAtomically(path, fileContents(key, data), &reason)) {
        Log().error([&] { return QStringLiteral("Could not write the cache file %1: %2").arg(path, reason); });
        return false;
    }
    return true;
}

std::optional<QByteArray> CacheFolder::read(const QString &key) const {
    const QString path = filePath(key);
    if (!QFile::exists(path))
        return std::nullopt;
    auto contents = parsedContents(path);
    if (!contents || contents->key != key) {
        Log().warning([&] { return QStringLiteral("Removing the damaged cache file ") + path; });
        QFile::remove(path);
        return std::nullopt;
    }
    return std::move(contents->data);
}

void CacheFolder::remove(const QString &key) const {
    QFile::remove(filePath(key));
}

void CacheFolder::removeAll() const {
    const QDir folder(m_path);
    for (const QString &name : folder.entryList({QLatin1Char('*') + fileSuffix}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

void CacheFolder::removeAll(const std::function<bool(const QString &key)> &matching) const {
    const QDir folder(m_path);
    const QStringList names = folder.entryList({QLatin1Char('*') + fileSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        const auto contents = parsedContents(path, false);
        // Damaged files match nothing and go too: no key could read them.
        if (!contents || matching(contents->key))
            QFile::remove(path);
    }
}

} // namespace orvex
