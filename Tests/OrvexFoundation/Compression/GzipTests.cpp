#include "OrvexFoundation/Compression/Gzip.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <optional>
#include "OrvexFoundation/Compression/GzipError.h"
#include "Support/TestSupport.h"

using orvex::GzipError;
using orvex::gzipped;
using orvex::unzipped;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Runs a tool with `input` on standard input; its standard output, or nothing
// when it did not exit cleanly.
std::optional<QByteArray> piped(const QString &program, const QStringList &arguments, const QByteArray &input) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Debian's own interpreter, which the package list installs; a user's
// version manager in PATH would only add start-up time.
QString python() {
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

std::optional<GzipError::Case> unzipError(const QByteArray &data, qsizetype limit = orvex::defaultMaximumUnzippedSize) {
    try {
        (void)unzipped(data, limit);
    } catch (const GzipError &error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Python writes members with the optional header fields gzip(1) leaves out,
// so the reader meets every flag a standard member may carry.
const char *const pythonMembers = R"(
import gzip, struct, sys, zlib
def member(payload, flags, mtime=0):
    header = b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", mtime) + b"\x00\xff"
    if flags & 4:
        extra = b"AB\x03\x00xyz"
        header += struct.pack("<H", len(extra)) + extra
    if flags & 8:
        header += b"note name.txt\x00"
    if flags & 16:
        header += b"a comment\x00"
    if flags & 2:
        header += struct.pack("<H", zlib.crc32(header) & 0xffff)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = c.compress(payload) + c.flush()
    return header + body + struct.pack("<II", zlib.crc32(payload), len(payload) & 0xffffffff)
out = member(b"first|", 8) + member(b"second|", 16 | 2) + member(b"", 4) + member(b"third", 31 & ~1)
out += gzip.compress(b"|fourth", mtime=0)
sys.stdout.buffer.write(out)
)";

} // namespace

TEST(GzipTests, RoundTripsAndIsReadByTheSystemTools) {
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("["),
        QByteArray(200000, 'a'),
        randomBytes(300000, 7), // incompressible: output larger than one chunk
        QByteArray(R"([{"key":"Section|A","value":"Ünïcödé","timestamp":1700000000000}])"),
    };
    for (const QByteArray &data : cases) {
        for (const orvex::GzipLevel level : {orvex::GzipLevel::standard, orvex::GzipLevel::fastest}) {
            const QByteArray packed = gzipped(data, level);
            EXPECT_EQ(unzipped(packed), data) << data.size();
            EXPECT_EQ(piped(QStringLiteral("gzip"), {QStringLiteral("-dc")}, packed), data) << "gzip -dc, " << data.size();
            EXPECT_EQ(piped(python(),
                            {QStringLiteral("-c"),
                             QStringLiteral("import gzip,sys; sys.stdout.buffer.write(gzip.decompress(sys.stdin.buffer.read()))")},
                            packed),
                      data)
                << "python, " << data.size();
        }
    }
}

TEST(GzipTests, ReadsWhatTheSystemToolsWriteWithEveryHeaderFlagAndSeveralMembers) {
    const QByteArray data = randomBytes(5000, 3).toBase64();
    for (const QString &level : {QStringLiteral("-1"), QStringLiteral("-9")}) {
        const auto packed = piped(QStringLiteral("gzip"), {level, QStringLiteral("-c")}, data);
        ASSERT_TRUE(packed.has_value());
        EXPECT_EQ(unzipped(*packed), data);
    }
    // gzip(1) with a name in the header, then two files concatenated as `cat a.gz b.gz` makes them.
    const testsupport::ScratchFolder scratch;
    ASSERT_FALSE(testsupport::writtenFile(scratch.filePath(QStringLiteral("named.txt")), data).isEmpty());
    QProcess named;
    named.setWorkingDirectory(scratch.path());
    named.start(QStringLiteral("gzip"), {QStringLiteral("-N"), QStringLiteral("-c"), QStringLiteral("named.txt")});
    ASSERT_TRUE(named.waitForFinished(60000));
    const QByteArray namedMember = named.readAllStandardOutput();
    ASSERT_EQ(namedMember.at(3) & 8, 8) << "gzip wrote no name";
    EXPECT_EQ(unzipped(namedMember + gzipped("tail")), data + "tail");

    const auto flagged = piped(python(), {QStringLiteral("-c"), QString::fromUtf8(pythonMembers)}, {});
    ASSERT_TRUE(flagged.has_value());
    EXPECT_EQ(unzipped(*flagged), QByteArray("first|second|third|fourth"));
    // The header checksum is checked, not skipped.
    QByteArray wrongHeaderCrc = *flagged;
    const qsizetype second = wrongHeaderCrc.indexOf("a comment") + 10;
    wrongHeaderCrc[second] = char(wrongHeaderCrc[second] ^ 0x55);
    EXPECT_EQ(unzipError(wrongHeaderCrc), GzipError::Case::corrupt);
}

TEST(GzipTests, RejectsWhatIsNotWholeGzip) {
    const QByteArray good = gzipped(QByteArray(4000, 'x') + randomBytes(4000, 5));
    QByteArray badCrc = good;
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 1);
    QByteArray badLength = good;
    badLength[badLength.size() - 1] = char(badLength[badLength.size() - 1] ^ 1);
    QByteArray badBody = good;
    badBody[20] = char(0xff);
    badBody[21] = char(0xff);
    const struct {
        const char *what;
        QByteArray data;
        GzipError::Case expected;
    } cases[] = {
        {"empty", QByteArray(), GzipError::Case::notGzip},
        {"JSON", QByteArray("[{\"a\":1}]"), GzipError::Case::notGzip},
        {"zlib stream (qCompress)", qCompress(QByteArray("abc")).mid(4), GzipError::Case::notGzip},
        {"magic only", QByteArray("\x1f\x8b", 2), GzipError::Case::truncated},
        {"header only", good.left(10), GzipError::Case::truncated},
        {"cut in the body", good.left(good.size() / 2), GzipError::Case::truncated},
        {"cut in the trailer", good.left(good.size() - 3), GzipError::Case::truncated},
        {"wrong data checksum", badCrc, GzipError::Case::corrupt},
        {"wrong length", badLength, GzipError::Case::corrupt},
        {"damaged body", badBody, GzipError::Case::corrupt},
        {"bytes after the member", good + "garbage", GzipError::Case::corrupt},
        {"a second member cut short", good + good.left(12), GzipError::Case::truncated},
        {"unknown method", QByteArray("\x1f\x8b\x07\x00\x00\x00\x00\x00\x00\xff", 10) + good.mid(10),
         GzipError::Case::corrupt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unzipError(c.data), c.expected) << c.what;
}

TEST(GzipTests, StopsInflatingAtTheLimit) {
    // 64 MiB of zeros packs into about 64 KiB: a small bomb.
    const QByteArray bomb = gzipped(QByteArray(64 * 1024 * 1024, '\0'));
    EXPECT_LT(bomb.size(), 100 * 1024);
    EXPECT_EQ(unzipError(bomb, 1024 * 1024), GzipError::Case::tooLarge);
    // Several members count together.
    const QByteArray twoMembers = gzipped(QByteArray(600, 'a')) + gzipped(QByteArray(600, 'b'));
    EXPECT_EQ(unzipError(twoMembers, 1000), GzipError::Case::tooLarge);
    EXPECT_EQ(unzipError(twoMembers, 1200), std::nullopt);
}
