/*
 * Checks a manifest's file on disk before it is opened, and moves a damaged one out of the way.
 */
#include "LibraryManager/Manifest/DerivedManifestFile.h"

#include <QFileInfo>
#include <optional>
#include "OrvexFoundation/Database/DamagedDatabaseFile.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

bool setDamagedManifestFileAside(const QUrl &url, const QString &whatFollows) {
    const QString path = url.toLocalFile();
    // Reads the whole file, so the cost grows with its size.
    const std::optional<QString> damage = orvex::damageFoundByReadingWholeFile(path);
    if (!damage)
        return false;
    const std::optional<QString> aside = orvex::setDamagedDatabaseFileAside(path);
    ORVEX_LOG_WARNING(QStringLiteral("The file ") + path + QStringLiteral(" is damaged (") + *damage
                      + (aside ? QStringLiteral("); it was moved aside to ") + *aside + QStringLiteral(" and made again empty: ")
                                     + whatFollows + QLatin1Char('.')
                               : QStringLiteral("); it could not be moved aside.")));
    // A damaged file that could not be moved gives false, just like an undamaged one; only the log
    // tells them apart.
    return aside.has_value();
}

bool manifestFileIsMissingOrEmpty(const QUrl &url) {
    const QFileInfo file(url.toLocalFile());
    // An empty file counts like a missing one, since SQLite treats a file of zero bytes as a new
    // database.
    return !file.exists() || file.size() == 0;
}

} // namespace ondrix
