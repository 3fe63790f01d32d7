/*
 * Creates a uniquely named folder and keeps only its path, leaving removal to an explicit call.
 */
#include "OrvexFoundation/FileSystem/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include "OrvexFoundation/Core/MakeError.h"

namespace orvex {

TemporaryDirectory::TemporaryDirectory() {
    QString name = QCoreApplication::applicationName();
    // A slash in the name would turn the template into a path through another folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        name = QStringLiteral("orvex");
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(name + QStringLiteral("-XXXXXX")));
    if (!folder.isValid())
        throw *makeError(QStringLiteral("TemporaryDirectory"), 1,
                         QStringLiteral("Could not create a temporary folder: ") + folder.errorString());
    // Otherwise the local QTemporaryDir would delete the folder when the constructor returns.
    folder.setAutoRemove(false);
    m_path = folder.path();
}

bool TemporaryDirectory::remove() const {
    QDir folder(m_path);
    return !folder.exists() || folder.removeRecursively();
}

} // namespace orvex
