/*
 * Turns a list source into a path inside a given folder, and reads, looks for or replaces the file
 * there. The three file operations build their path through one helper, which throws before the
 * disk is touched when the source has no file name. Reading and writing move whole files and leave
 * the format to the coding functions.
 */
#include "OndrixWidgetKit/Model/WidgetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "Core/FileURL.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "OndrixWidgetKit/Model/WidgetListSource.h"
#include "OndrixWidgetKit/Model/WidgetNoteList.h"
#include "OndrixWidgetKit/Model/WidgetNoteListCoding.h"
#include "Platform/Core/Error.h"

namespace ondrix {

namespace {

const QString errorDomain = QStringLiteral("WidgetFiles");

// The numbers become the code of the thrown error, so renumbering changes what a handler sees.
enum class FileErrorCode { unsafeName = 1, unreadable = 2, unwritable = 3 };

[[noreturn]] void fail(FileErrorCode code, const QString &description) {
    throw platform::Error(errorDomain, int(code), description);
}

QString filePath(const QUrl &folder, const WidgetListSource &source) {
    const std::optional<QString> name = source.fileName();
    if (!name)
        fail(FileErrorCode::unsafeName,
             QStringLiteral("The identifier \"%1\" cannot name a widget file.").arg(source.identifier()));
    return cleanLocalPath(folder) + QLatin1Char('/') + *name;
}

} // namespace

std::optional<QUrl> standardWidgetsFolder() {
    const std::optional<QUrl> root = LibraryManager::standardApplicationRootIfAvailable();
    if (!root)
        return std::nullopt;
    return url(LibraryDirectory::widgets, *root, *root);
}

QList<WidgetNoteList> readWidgetNoteLists(const QUrl &folder, const WidgetListSource &source) {
    const QString path = filePath(folder, source);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(FileErrorCode::unreadable,
             QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    // readAll() returns whatever bytes it got without reporting a failure, so a read cut short
    // shows only in the file's error state.
    if (file.error() != QFileDevice::NoError)
        fail(FileErrorCode::unreadable,
             QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString()));
    return decodeWidgetNoteLists(data);
}

bool widgetNoteListsExist(const QUrl &folder, const WidgetListSource &source) {
    return QFileInfo::exists(filePath(folder, source));
}

void writeWidgetNoteLists(const QList<WidgetNoteList> &lists, const WidgetListSource &source, const QUrl &folder) {
    const QString path = filePath(folder, source);
    // Encoded before the folder is made or a file opened, so an error thrown here leaves the disk
    // as it was.
    const QByteArray data = encodeWidgetNoteLists(lists);
    if (!QDir().mkpath(cleanLocalPath(folder)))
        fail(FileErrorCode::unwritable, QStringLiteral("The folder \"%1\" could not be created.").arg(cleanLocalPath(folder)));
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The chain
    // stops at the first failure, so a short write is not committed and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        fail(FileErrorCode::unwritable,
             QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
}

} // namespace ondrix
