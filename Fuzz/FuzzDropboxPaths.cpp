// Listed Dropbox paths through the recognisers. What a recogniser accepts
// must rebuild to the very path it came from, and an accepted identifier
// that can name a file never holds a separator or a dot-only name.
#include <QString>
#include <cstdint>
#include "FuzzSupport.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"

namespace {

void check(const QString &path, const QString &root) {
    if (const auto blob = ondrix::blobIdentifiers(path, root)) {
        if (ondrix::blobDropboxPath(root, blob->first, blob->second) != path)
            fuzzsupport::fail("a recognised blob path does not rebuild");
    }
    if (const auto bundle = ondrix::bundleMetadataIdentifiers(path, root)) {
        if (ondrix::bundleMetadataDropboxPath(root, bundle->first, bundle->second) != path)
            fuzzsupport::fail("a recognised bundle path does not rebuild");
    }
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (!ondrix::isUsableDropboxIdentifier(part))
            continue;
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.contains(QLatin1Char('\\'))
            || part.contains(QChar(0)))
            fuzzsupport::fail("an identifier that cannot name one file was accepted");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QString path = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(path, QStringLiteral("/sync"));
    check(path, QStringLiteral("/sync-dev"));
    return 0;
}
