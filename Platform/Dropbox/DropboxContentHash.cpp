/*
 * Hashes each block, then hashes the raw digests, not their hex text, in block order.
 */
#include "Platform/Dropbox/DropboxContentHash.h"

#include <QCryptographicHash>

namespace platform {

QString dropboxContentHash(const QByteArray &bytes) {
    constexpr qsizetype blockSize = qsizetype(4) * 1024 * 1024;
    QCryptographicHash overall(QCryptographicHash::Sha256);
    // 5 MiB gives blocks of 4 and 1 MiB; empty input gives none, leaving the SHA-256 of no bytes.
    for (qsizetype start = 0; start < bytes.size(); start += blockSize)
        overall.addData(QCryptographicHash::hash(QByteArrayView(bytes).sliced(start, std::min(blockSize, bytes.size() - start)),
                                                 QCryptographicHash::Sha256));
    return QString::fromLatin1(overall.result().toHex());
}

} // namespace platform
