/*
 * Turns a list of mirrors into a property list file and back, keeping an absent file apart from an
 * unreadable one. Reading passes the file's bytes through mirrorsFromConfiguration, which makes
 * one new LibraryMirror per dictionary; writing takes each mirror's propertyDictionary in list
 * order. Standard exceptions from the property list code end here as an empty optional or false.
 */
#include "LibraryManager/Services/MirrorService/MirrorConfiguration.h"

#include <QFile>
#include <QVariantList>
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/PropertyList.h"

namespace ondrix {

std::optional<QList<std::shared_ptr<LibraryMirror>>> mirrorsFromConfiguration(const QByteArray &data) {
    QVariant root;
    try {
        root = platform::readPropertyList(data);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (root.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<std::shared_ptr<LibraryMirror>> mirrors;
    for (const QVariant &element : root.toList()) {
        // One element of another kind rejects the whole list: two dictionaries and a string give
        // none, not two mirrors, so a caller cannot take a partial list for the full one.
        if (element.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        mirrors.append(std::make_shared<LibraryMirror>(LibraryMirror::withPropertyDictionary(element.toMap())));
    }
    return mirrors;
}

std::optional<QList<std::shared_ptr<LibraryMirror>>> readMirrorConfiguration(const QUrl &url) {
    if (!orvex::resourceExists(url))
        return QList<std::shared_ptr<LibraryMirror>>();
    QFile file(url.toLocalFile());
    // Stays empty when the file cannot be opened, so the one log line below covers that case and
    // bad contents alike.
    std::optional<QList<std::shared_ptr<LibraryMirror>>> mirrors;
    if (file.open(QIODevice::ReadOnly))
        mirrors = mirrorsFromConfiguration(file.readAll());
    if (!mirrors)
        ORVEX_LOG_ERROR(QStringLiteral("Failed to read the MirrorService Configuration.plist at '") + url.toString() +
                        QStringLiteral("'."));
    return mirrors;
}

bool writeMirrorConfiguration(const QUrl &url, const QList<std::shared_ptr<LibraryMirror>> &mirrors) {
    QVariantList dictionaries;
    dictionaries.reserve(mirrors.size());
    // Each dictionary is taken under its own mirror's lock; the pointers must not be null.
    for (const std::shared_ptr<LibraryMirror> &mirror : mirrors)
        dictionaries.append(mirror->propertyDictionary());
    try {
        platform::writePropertyListFile(url.toLocalFile(), dictionaries, platform::PropertyListFormat::xml);
    } catch (const std::exception &error) {
        // The list in memory stays as the caller changed it; the old file stays
        // whole. Worth a line, since the next start reads the old list.
        ORVEX_LOG_WARNING(QStringLiteral("Failed to write the mirror configuration at '") + url.toString() +
                          QStringLiteral("': ") + QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

} // namespace ondrix
