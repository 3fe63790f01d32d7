/*
 * Records the size and SHA-256 of a file and its assets as a CBOR map, and later judges bytes
 * against that record. A writer fills a check from `digest()` and stores `bytes()`; a reader gets
 * it back through `read()` and passes each recorded digest to `compare()`. Parsing is strict: a
 * check is returned whole or not at all.
 */
#include "Platform/CloudKit/CloudFileCheck.h"

#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QStringList>
#include "Platform/CloudKit/CloudRecordFile.h"

namespace platform {

namespace {

const QString checkFormatKey = QStringLiteral("ondrixCloudCheck");

QCborMap digestMap(const CloudFileCheck::Digest &digest) {
    QCborMap map;
    map.insert(QStringLiteral("size"), digest.size);
    map.insert(QStringLiteral("sha256"), digest.sha256);
    return map;
}

// `toMap()` gives an empty map for any other kind of value, so the lookups before the test do no
// harm. The hash must be 32 bytes, the length of a SHA-256.
std::optional<CloudFileCheck::Digest> readDigest(const QCborValue &value) {
    const QCborMap map = value.toMap();
    const QCborValue size = map.value(QStringLiteral("size"));
    const QCborValue sha256 = map.value(QStringLiteral("sha256"));
    if (!value.isMap() || !size.isInteger() || size.toInteger() < 0 || !sha256.isByteArray()
        || sha256.toByteArray().size() != 32)
        return std::nullopt;
    return CloudFileCheck::Digest{size.toInteger(), sha256.toByteArray()};
}

} // namespace

CloudFileCheck::Digest CloudFileCheck::digest(const QByteArray &bytes) {
    return Digest{bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

CloudFileCheck::Verdict CloudFileCheck::compare(const Digest &written, const QByteArray &bytes) {
    // Size is tested first, so a partial file is told from a damaged one and hashing is left to
    // equal sizes. With 10 bytes recorded, 7 bytes are shorter, 12 differ, and 10 with another
    // hash differ too.
    if (bytes.size() < written.size)
        return Verdict::shorter;
    if (bytes.size() == written.size && QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) == written.sha256)
        return Verdict::matches;
    return Verdict::differs;
}

QByteArray CloudFileCheck::bytes() const {
    QCborMap map;
    map.insert(checkFormatKey, 1);
    map.insert(QStringLiteral("file"), digestMap(file));
    // `read()` takes a missing "assets" key as no assets, so leaving it out loses nothing.
    if (!assets.isEmpty()) {
        QStringList names = assets.keys();
        // QHash has no stable order; sorting makes equal checks write equal bytes.
        names.sort();
        QCborMap assetMap;
        for (const QString &name : std::as_const(names))
            assetMap.insert(name, digestMap(assets.value(name)));
        map.insert(QStringLiteral("assets"), assetMap);
    }
    return QCborValue(map).toCbor();
}

std::optional<CloudFileCheck> CloudFileCheck::read(const QByteArray &bytes) {
    QCborParserError parseError;
    const QCborValue root = QCborValue::fromCbor(bytes, &parseError);
    // The offset test refuses bytes left over after a complete map.
    if (parseError.error != QCborError::NoError || parseError.offset != bytes.size() || !root.isMap())
        return std::nullopt;
    const QCborMap map = root.toMap();
    if (map.value(checkFormatKey).toInteger(-1) != 1)
        return std::nullopt;
    const std::optional<Digest> file = readDigest(map.value(QStringLiteral("file")));
    if (!file)
        return std::nullopt;
    CloudFileCheck check;
    check.file = *file;
    if (map.contains(QStringLiteral("assets"))) {
        const QCborValue assets = map.value(QStringLiteral("assets"));
        if (!assets.isMap())
            return std::nullopt;
        const QCborMap assetMap = assets.toMap();
        for (auto it = assetMap.cbegin(); it != assetMap.cend(); ++it) {
            const std::optional<Digest> asset = readDigest(it.value());
            // One bad asset entry refuses the whole check, so a returned check never silently
            // lacks an asset that the bytes list.
            if (!it.key().isString() || !isSafeFileNameComponent(it.key().toString()) || !asset)
                return std::nullopt;
            check.assets.insert(it.key().toString(), *asset);
        }
    }
    return check;
}

} // namespace platform
