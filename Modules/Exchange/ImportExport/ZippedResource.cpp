/*
 * Finds a zipped resource, expands it into a temporary folder and remembers that folder in a
 * process-wide table keyed by archive URL. Later objects for the same archive take the folder from
 * the table, so they share its files, including anything written into them. The HTML animation
 * class builds on this by choosing the dark archive by name and optionally writing a script of
 * translated strings into the shared folder.
 */
#include "ImportExport/ZippedResource.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>
#include "OrvexFoundation/Archives/ZipArchive.h"
#include "OrvexFoundation/FileSystem/TemporaryDirectory.h"

namespace ondrix {

namespace {

// Archive URL -> the folder it was expanded into, for the whole process.
struct ExpandedArchives {
    // Guards folders; hold it for each lookup, insertion and removal.
    QMutex mutex;
    QHash<QUrl, QUrl> folders;
};

ExpandedArchives &expandedArchives() {
    static ExpandedArchives *table = new ExpandedArchives;   // never destroyed: used until exit
    return *table;
}

QByteArray jsonString(const QString &text) {
    // QJsonDocument takes only an array or object at the top, so the text is wrapped in an array
    // and the brackets are cut off: ["a"] has five bytes, and the middle three are "a" with its
    // quotes.
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    array = array.mid(1, array.size() - 2);
    // JSON allows these two raw; older script engines end a literal at them.
    array.replace("\xe2\x80\xa8", "\\u2028");
    array.replace("\xe2\x80\xa9", "\\u2029");
    return array;
}

} // namespace

ZippedResource::Error::Error(QString name, QString extension, platform::Bundle bundle)
    : m_name(std::move(name)), m_extension(std::move(extension)), m_bundle(std::move(bundle)) {}

ZippedResource::Error::~Error() = default;

QString ZippedResource::Error::domain() const { return QStringLiteral("ZippedResource.Error"); }

QString ZippedResource::Error::description() const {
    return QStringLiteral("The resource %1.%2 was not found in %3.").arg(m_name, m_extension, m_bundle.bundlePath());
}

ZippedResource::ZippedResource(const QString &name, const QString &withExtension, const std::optional<QString> &subdirectory,
                               const std::optional<platform::Bundle> &bundle) {
    const platform::Bundle searched = bundle.value_or(platform::Bundle::main());
    const std::optional<QString> path = searched.path(name, withExtension, subdirectory.value_or(QString()));
    if (!path)
        throw Error(name, withExtension, searched);
    // A leading colon marks a path in Qt's compiled-in resources: ":/x/a.zip" becomes
    // "qrc:/x/a.zip". The URL is also the table key.
    m_archiveURL = path->startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + *path) : QUrl::fromLocalFile(*path);

    ExpandedArchives &table = expandedArchives();
    // Held until the constructor ends, expansion included, so two threads asking for the same
    // archive cannot both expand it. Requests for other archives wait meanwhile.
    const QMutexLocker lock(&table.mutex);
    if (const auto found = table.folders.constFind(m_archiveURL); found != table.folders.constEnd()) {
        m_unzippedURL = *found;
        return;
    }
    const orvex::TemporaryDirectory temporary;
    QString archivePath = *path;
    if (archivePath.startsWith(QLatin1Char(':'))) {
        // The archive reader works on files; a compiled-in archive is copied out first.
        const QString copy = QDir(temporary.path()).filePath(QStringLiteral(".archive.zip"));
        if (!QFile::copy(archivePath, copy))
            throw Error(name, withExtension, searched);
        archivePath = copy;
    }
    // A subfolder named after the resource keeps the expanded files apart from the copied archive
    // beside it.
    const QString destination = QDir(temporary.path()).filePath(name);
    try {
        orvex::ZipArchive::expand(archivePath, destination);
    } catch (...) {
        (void)temporary.remove();
        // Rethrown unchanged, with nothing entered in the table, so a later object tries the
        // expansion again.
        throw;
    }
    // The paths differ only when a copy was made; the bundle's own archive must not be deleted.
    if (archivePath != *path)
        QFile::remove(archivePath);
    m_unzippedURL = QUrl::fromLocalFile(destination);
    table.folders.insert(m_archiveURL, m_unzippedURL);
}

ZippedResource::~ZippedResource() = default;

// Other objects of the same archive keep their m_unzippedURL, which then names a deleted folder,
// so call this only when none of them still needs the files.
void ZippedResource::remove() {
    (void)QDir(m_unzippedURL.toLocalFile()).removeRecursively();
    ExpandedArchives &table = expandedArchives();
    const QMutexLocker lock(&table.mutex);
    table.folders.remove(m_archiveURL);
}

HypeResource::HypeResource(const QString &name, const QString &htmlIndex, const std::optional<QString> &subdirectory,
                           const std::optional<platform::Bundle> &bundle, bool darkMode,
                           const std::optional<QList<std::pair<QString, QString>>> &localization)
    : ZippedResource(darkMode ? name + QStringLiteral("_dark") : name, QStringLiteral("zip"), subdirectory, bundle),
      m_htmlIndex(htmlIndex) {
    // Without a table no script is written, and one already in the folder stays. An empty table
    // still writes an object without entries.
    if (!localization)
        return;
    // With the index "Tour" this is "Tour/Tour.hyperesources" inside the expanded folder.
    const QString folder = QDir(unzippedURL().toLocalFile()).filePath(htmlIndex + QLatin1Char('/') + htmlIndex + QStringLiteral(".hyperesources"));
    const QByteArray script = localizationScript(*localization);
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier script
    // whole. The folder is shared, so the script written last applies to all objects of the
    // archive.
    QSaveFile file(QDir(folder).filePath(QStringLiteral("localize.js")));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit())
        throw orvex::Error(QStringLiteral("HypeResource"), int(file.error()), file.errorString());
}

HypeResource::~HypeResource() = default;

QUrl HypeResource::indexPageURL() const {
    return QUrl::fromLocalFile(QDir(unzippedURL().toLocalFile()).filePath(m_htmlIndex + QLatin1Char('/') + m_htmlIndex + QStringLiteral(".html")));
}

// The pairs keep their order: (a, b) and (c, d) give var Localize = { "a": "b", "c": "d" }; and a
// repeated key is written twice, where JavaScript lets the last one win.
QByteArray HypeResource::localizationScript(const QList<std::pair<QString, QString>> &localization) {
    QByteArray script("var Localize = { ");
    bool first = true;
    for (const auto &[key, value] : localization) {
        if (!first)
            script += ", ";
        first = false;
        script += jsonString(key) + ": " + jsonString(value);
    }
    script += " };";
    return script;
}

} // namespace ondrix
