#include "OrvexFoundation/Compression/Gzip.h"

#include <zlib.h>
#include <algorithm>
#include "OrvexFoundation/Compression/GzipError.h"

namespace orvex {

namespace {

// Window bits 15 plus 16: zlib writes and reads the gzip wrapper only, never
// a bare zlib stream.
constexpr int gzipWindowBits = 15 + 16;
constexpr qsizetype chunkSize = 64 * 1024;

// zlib counts in unsigned int; larger inputs are fed in slices.
constexpr qsizetype maximumSlice = qsizetype(1) << 30;

bool startsMember(const char *bytes, qsizetype available) {
    return available >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

} // namespace

QByteArray gzipped(const QByteArray &data, GzipLevel level) {
    z_stream stream{};
    const int zlibLevel = level == GzipLevel::fastest ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
    if (deflateInit2(&stream, zlibLevel, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw GzipError(GzipError::Case::compressionFailed, QStringLiteral("deflateInit2"));
    QByteArray output;
    const auto *input = reinterpret_cast<const Bytef *>(data.constData());
    qsizetype remaining = data.size();
    int status = Z_OK;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    do {
        if (stream.avail_in == 0 && remaining > 0) {
            const qsizetype slice = std::min(remaining, maximumSlice);
            stream.next_in = const_cast<Bytef *>(input);
            stream.avail_in = static_cast<uInt>(slice);
            input += slice;
            remaining -= slice;
        }
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = deflate(&stream, remaining > 0 ? Z_NO_FLUSH : Z_FINISH);
        if (status == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            throw GzipError(GzipError::Case::compressionFailed, QStringLiteral("deflate"));
        }
        output.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);
    return output;
}

QByteArray unzipped(const QByteArray &data, qsizetype maximumSize) {
    if (!startsMember(data.constData(), data.size()))
        throw GzipError(GzipError::Case::notGzip, QString());
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        throw GzipError(GzipError::Case::corrupt, QStringLiteral("inflateInit2"));
    struct End {
        z_stream *stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};

    QByteArray output;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    const char *input = data.constData();
    qsizetype remaining = data.size();
    bool memberOpen = true;
    while (true) {
        if (stream.avail_in == 0 && remaining > 0) {
            const qsizetype slice = std::min(remaining, maximumSlice);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
            stream.avail_in = static_cast<uInt>(slice);
            input += slice;
            remaining -= slice;
        }
        if (!memberOpen) {
            const qsizetype left = qsizetype(stream.avail_in) + remaining;
            if (left == 0)
                break;
            // Another member must follow; anything else is not ours to ignore.
            if (stream.avail_in < 2 && remaining > 0) {
                // A member boundary on a slice edge: too rare to matter, but be exact.
                QByteArray joined(reinterpret_cast<const char *>(stream.next_in), stream.avail_in);
                joined.append(input, std::min<qsizetype>(remaining, 1));
                if (!startsMember(joined.constData(), joined.size()))
                    throw GzipError(GzipError::Case::corrupt, QStringLiteral("bytes after the last member"));
            } else if (!startsMember(reinterpret_cast<const char *>(stream.next_in), stream.avail_in)) {
                throw GzipError(GzipError::Case::corrupt, QStringLiteral("bytes after the last member"));
            }
            if (inflateReset(&stream) != Z_OK)
                throw GzipError(GzipError::Case::corrupt, QStringLiteral("inflateReset"));
            memberOpen = true;
        }
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = chunk.size() - qsizetype(stream.avail_out);
        if (output.size() + produced > maximumSize)
            throw GzipError(GzipError::Case::tooLarge,
                            QStringLiteral("more than %1 bytes").arg(maximumSize));
        output.append(chunk.constData(), produced);
        if (status == Z_STREAM_END) {
            memberOpen = false;
            continue;
        }
        if (status == Z_BUF_ERROR) {
            if (stream.avail_in == 0 && remaining == 0)
                throw GzipError(GzipError::Case::truncated, QString());
            continue;
        }
        if (status != Z_OK)
            throw GzipError(GzipError::Case::corrupt, QString::fromLatin1(stream.msg ? stream.msg : "inflate"));
        if (produced == 0 && stream.avail_in == 0 && remaining == 0)
            throw GzipError(GzipError::Case::truncated, QString());
    }
    return output;
}

} // namespace orvex
