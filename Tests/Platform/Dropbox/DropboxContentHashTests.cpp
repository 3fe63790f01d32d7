/*
 * Checks the content hash against fixed hex digests for inputs below, at and past the 4 MiB block
 * boundary, which is where splitting into blocks can go wrong.
 */
#include "Platform/Dropbox/DropboxContentHash.h"

#include <gtest/gtest.h>

using platform::dropboxContentHash;

namespace {

/// Bytes of a pattern that differs from block to block.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The values run 3, 10, 17 and so on and repeat every 251 bytes. As 251 does not divide the
    // block size, a block read from the wrong offset gives other bytes.
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = char((index * 7 + 3) % 251);
    return bytes;
}

} // namespace

TEST(DropboxContentHashTests, BlocksOfFourMebibytesAreHashedAndTheirHashesHashedAgain) {
    // Worked out apart from this code, from the published description.
    constexpr qsizetype block = 4 * 1024 * 1024;
    // 4,194,304 bytes. The last case below is 8,388,708 bytes long, so it hashes as two full
    // blocks and one of 100 bytes.
    const QByteArray one = pattern(block);
    const struct {
        const char *what;
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        {"empty", QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"short", "abc", "4f8b42c22dd3729b519ba6f68d2da7cc5b2d606d05daed5ad5128cc03e6c6358"},
        {"one whole block", one, "e778b044d0f8d74788d6b6eb0e9a083d3abc99b5a3cacaf9c99ccc8b0e5e1450"},
        {"a block and a byte", one + "x", "26fe1f4a2911d6fd912e5d1800bde75553ac6056e3704615e40e8b0d33df0dda"},
        {"two blocks and a part", one + one + one.left(100), "349a3f3af16cc68b65d95109c165506c031d04349e2c8de81cf0d925f35dc34e"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dropboxContentHash(c.bytes), QString::fromLatin1(c.expected)) << c.what;
}
