/*
 * Loads one file from a provider and turns it into an item held in memory. Each path ends in
 * exactly one call on the session: next() when there is nothing to hand over, deliver() when the
 * bytes were read.
 */
#include "NSItemProvider/DataDecoder.h"

#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/SharedFiles.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace ondrix {

void DataDecoder::decode(const NSItemProviderDecodeSessionPtr &session) const {
    const platform::ItemProviderPtr &provider = session->provider();
    std::optional<QString> chosen;
    for (const QString &type : provider->registeredTypeIdentifiers()) {
        if (provider->hasItemConformingToTypeIdentifier(type)) {
            chosen = type;
            break;
        }
    }
    if (!chosen) {
        session->next();
        return;
    }
    const QString type = *chosen;
    // The callback holds its own copies of the session pointer and the type, so both outlive
    // decode() should the load finish later.
    provider->loadFileRepresentation(type, [session, type](std::optional<QUrl> url, platform::ErrorPointer error) {
        std::optional<QByteArray> bytes;
        QString failure;
        if (url && !error) {
            bytes = contentsOfRegularFile(*url);
            if (!bytes)
                failure = QStringLiteral("Cannot read ") + url->toLocalFile();
        } else {
            failure = error ? error->description() : QStringLiteral("no file");
        }
        if (!bytes) {
            orvex::Log().error([&] { return QStringLiteral("Failed to load data: ") + failure; });
            session->next();
            return;
        }
        // The bytes are set only in the branch that checked the URL, so it holds a value here.
        QString name = lastPathComponentDeletingExtension(*url);
        if (name.isEmpty()) {
            // The file's own extension comes first; the type's preferred one is the fallback, and
            // may be empty.
            QString extension = pathExtension(*url);
            if (extension.isEmpty())
                extension =
                    platform::TypeIdentifierRegistry::shared().preferredFilenameExtension(type).value_or(QString());
            name = nameForUnnamedSharedFile(extension);
        }
        session->deliver(std::make_shared<DecodedData>(*bytes, type, name));
    });
}

} // namespace ondrix
