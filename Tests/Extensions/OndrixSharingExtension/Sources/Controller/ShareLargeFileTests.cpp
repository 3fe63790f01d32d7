// A shared file is copied once, from where it is, a piece at a time: sharing
// a file of gigabytes needs no more memory than a small one. The share runs
// in a process of its own, whose peak memory is then all its own.
#include <QFile>
#include <QProcess>
#include <sys/resource.h>
#include "Models/Attachment.h"
#include "Platform/ChildProcessSupport.h"
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

namespace {

const QString largeFileChildRole = QStringLiteral("share-large-file");
constexpr qint64 largeShareFileSize = 3LL * 1024 * 1024 * 1024;
/// The peak resident memory the whole share may take, program included.
// A whole-file read of the 3 GiB share would pass any of these by far.
// AddressSanitizer's shadow memory and freed-block quarantine add their own
// tens of megabytes to the same steady copy.
#if defined(__SANITIZE_ADDRESS__)
constexpr long peakMemoryLimitKiB = 300 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long peakMemoryLimitKiB = 300 * 1024;
#else
constexpr long peakMemoryLimitKiB = 150 * 1024;
#endif
#else
constexpr long peakMemoryLimitKiB = 150 * 1024;
#endif

} // namespace

TEST(ShareLargeFileTests, AThreeGigabyteFileIsSharedWithinAFixedAmountOfMemory) {
    QProcess child;
    testsupport::startChild(child, QStringLiteral("ShareLargeFileTests.DISABLED_ShareOneLargeFile"), largeFileChildRole);
    ASSERT_TRUE(child.waitForFinished(300'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(ShareLargeFileTests, DISABLED_ShareOneLargeFile) {
    if (!testsupport::isChild(largeFileChildRole))
        GTEST_SKIP();
    ShareHarness harness;
    // Sparse: it takes no room on the disk, but reads as 3 GiB of zeros.
    QFile large(harness.m_folder.filePath(QStringLiteral("disk image.bin")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(largeShareFileSize));
    large.close();
    harness.start({itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(large.fileName()))})});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.insert();
    harness.body->runMainQueue();
    ASSERT_EQ(harness.bodyText().count(QChar(0xFFFC)), 1);
    harness.done();
    ASSERT_EQ(harness.context->completions(), 1);
    harness.finish();

    harness.withApplicationLibrary([](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        const QHash<QString, Attachment> attachments = store->fetchAttachments([](const QVariantMap &) { return true; });
        ASSERT_EQ(attachments.size(), 1);
        const std::optional<QUrl> blob = stores.blobURL(*attachments.cbegin());
        ASSERT_TRUE(blob);
        EXPECT_EQ(QFileInfo(blob->toLocalFile()).size(), largeShareFileSize);
        store->tearDownNow();
    });
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, peakMemoryLimitKiB) << "peak resident memory in KiB";
}
