#include "LibraryManager/Services/MirrorService/MirrorConfiguration.h"

#include <QVariantList>
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/PropertyList.h"

namespace ondrix {

std::optional<QList<std::shared_ptr<LibraryMirror>>> readMirrorConfiguration(const QUrl &url) {
    if (!orvex::resourceExists(url))
        return QList<std::shared_ptr<LibraryMirror>>();
    const auto failed = [&] {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to read the MirrorService Configuration.plist at '") + url.toString() +
                        QStringLiteral("'."));
        return std::nullopt;
    };
    QVariant root;
    try {
        root = platform::readPropertyListFile(url.toLocalFile());
    } catch (const std::exception &) {
        return failed();
    }
    if (root.typeId() != QMetaType::QVariantList)
        return failed();
    QList<std::shared_ptr<LibraryMirror>> mirrors;
    for (const QVariant &element : root.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            return failed();
        mirrors.append(std::make_shared<LibraryMirror>(LibraryMirror::withPropertyDictionary(element.toMap())));
    }
    return mirrors;
}

bool writeMirrorConfiguration(const QUrl &url, const QList<std::shared_ptr<LibraryMirror>> &mirrors) {
    QVariantList dictionaries;
    dictionaries.reserve(mirrors.size());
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
