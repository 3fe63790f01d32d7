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

namespace {

/// A deflate stream kept per thread and level, reset for each use: made
/// afresh, its few hundred kilobytes of state were taken from the system and
/// touched anew for every change set of a first upload. A reset stream
/// writes exactly the bytes a new one would.
class GzipDeflater {
public:
    explicit GzipDeflater(int level) {
        if (deflateInit2(&m_stream, level, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK)
            m_ready = true;
    }
    ~GzipDeflater() {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    GzipDeflater(const GzipDeflater &) = delete;
    GzipDeflater &operator=(const GzipDeflater &) = delete;

    static GzipDeflater &forLevel(GzipLevel level) {
        thread_local GzipDeflater fastest(Z_BEST_SPEED);
        thread_local GzipDeflater standard(Z_DEFAULT_COMPRESSION);
        return level == GzipLevel::fastest ? fastest : standard;
    }

    /// The stream ready for a new member; null when zlib could not make one.
    z_stream *reset() {
        if (m_ready && deflateReset(&m_stream) != Z_OK) {
            deflateEnd(&m_stream);
            m_ready = false;
        }
        return m_ready ? &m_stream : nullptr;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

QByteArray gzipped(const QByteArray &data, GzipLevel level) {
    z_stream *const stream = GzipDeflater::forLevel(level).reset();
    if (!stream)
        throw GzipError(GzipError::Case::compressionFailed, QStringLiteral("deflateInit2"));
    // Room for the whole member at once when zlib can say how much that
    // takes; larger inputs go out in chunks.
    QByteArray output;
    const auto *input = reinterpret_cast<const Bytef *>(data.constData());
    qsizetype remaining = data.size();
    if (remaining <= maximumSlice)
        output.reserve(qsizetype(deflateBound(stream, uLong(remaining))));
    int status = Z_OK;
    do {
        if (stream->avail_in == 0 && remaining > 0) {
            const qsizetype slice = std::min(remaining, maximumSlice);
            stream->next_in = const_cast<Bytef *>(input);
            stream->avail_in = static_cast<uInt>(slice);
            input += slice;
            remaining -= slice;
        }
        const qsizetype written = output.size();
        const qsizetype room = std::max(chunkSize, output.capacity() - written);
        output.resize(written + room);
        stream->next_out = reinterpret_cast<Bytef *>(output.data() + written);
        stream->avail_out = static_cast<uInt>(room);
        status = deflate(stream, remaining > 0 ? Z_NO_FLUSH : Z_FINISH);
        output.resize(written + room - qsizetype(stream->avail_out));
        if (status == Z_STREAM_ERROR)
            throw GzipError(GzipError::Case::compressionFailed, QStringLiteral("deflate"));
    } while (status != Z_STREAM_END);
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
    // The last member's trailer tells its length (modulo 4 GiB): room for
    // that from the start, within the limit, spares growing the text
    // chunk by chunk. Only a hint; a wrong one costs nothing but room.
    if (data.size() >= 18) {
        const auto *trailer = reinterpret_cast<const unsigned char *>(data.constData() + data.size() - 4);
        const qsizetype stated = qsizetype(quint32(trailer[0]) | quint32(trailer[1]) << 8 | quint32(trailer[2]) << 16 |
                                           quint32(trailer[3]) << 24);
        constexpr qsizetype largestReserve = qsizetype(64) * 1024 * 1024;
        output.reserve(std::min({stated, maximumSize, largestReserve, data.size() * 1032}));
    }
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
