#include "OrvexFoundation/Archives/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zip.h>
#include "OrvexFoundation/Archives/ZipArchiveError.h"
#include "OrvexFoundation/Archives/ZipEntry.h"
#include "Support/TestSupport.h"
#include "Support/ZipFixtures.h"

using orvex::ZipArchive;
using orvex::ZipArchiveError;
using orvex::ZipArchiveLimits;
using orvex::ZipEntry;
using testsupport::ZipFixtureEntry;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder`, relative, sorted.
QStringList filesBelow(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

template <typename Call>
std::optional<ZipArchiveError::Case> errorOf(Call &&call) {
    try {
        call();
    } catch (const ZipArchiveError &error) {
        return error.errorCase();
    }
    return std::nullopt;
}

} // namespace

TEST(ZipArchiveTests, WrittenEntriesComeBackInListOrderWithTheirCompression) {
    const testsupport::ScratchFolder scratch;
    const QByteArray blob = randomBytes(100000, 1);
    const QString blobPath = testsupport::writtenFile(scratch.filePath(QStringLiteral("blob.bin")), blob);
    const QString path = scratch.filePath(QStringLiteral("out.zip"));
    {
        ZipArchive archive = ZipArchive::openForUpdating(path, true);
        EXPECT_FALSE(QFileInfo::exists(path));   // nothing until written
        archive.updateEntries({ZipEntry::folder(QStringLiteral("Archive")),
                               ZipEntry::file(QStringLiteral("Archive/blob.bin"), true, blobPath),
                               ZipEntry::data(QStringLiteral("Archive/Data.json"), true, [] { return QByteArray("{}"); }),
                               ZipEntry::data(QStringLiteral("stored"), false, [] { return QByteArray("raw"); })});
    }
    EXPECT_EQ(testsupport::zipEntryNames(path),
              (QList<QByteArray>{"Archive/", "Archive/blob.bin", "Archive/Data.json", "stored"}));

    int error = 0;
    zip_t *raw = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(raw, nullptr);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(raw, 1, 0, &stat), 0);
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
    ASSERT_EQ(zip_stat_index(raw, 3, 0, &stat), 0);
    EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
    zip_discard(raw);

    ZipArchive reader = ZipArchive::openForReading(path);
    const QList<ZipArchive::Entry> entries = reader.entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(reader.contents(entries[1]), blob);
    EXPECT_EQ(reader.contents(entries[2]), QByteArray("{}"));
    EXPECT_EQ(reader.contents(entries[3]), QByteArray("raw"));
}

TEST(ZipArchiveTests, UpdatingReplacesEveryEntryAndAFailedWriteKeepsTheOldFile) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("out.zip"));
    ZipArchive::openForUpdating(path, true).updateEntries(
        {ZipEntry::data(QStringLiteral("old-1"), true, [] { return QByteArray("1"); }),
         ZipEntry::data(QStringLiteral("old-2"), true, [] { return QByteArray("2"); })});
    ZipArchive::openForUpdating(path, false).updateEntries(
        {ZipEntry::data(QStringLiteral("new"), true, [] { return QByteArray("3"); })});
    EXPECT_EQ(testsupport::zipEntryNames(path), QList<QByteArray>{"new"});

    // A file that vanishes between the entry's creation and the write makes
    // the write fail; the archive on disk stays whole.
    const QByteArray before = fileBytes(path);
    const QString vanishing = testsupport::writtenFile(scratch.filePath(QStringLiteral("gone")), "x");
    const ZipEntry entry = ZipEntry::file(QStringLiteral("gone"), true, vanishing);
    ASSERT_TRUE(QFile::remove(vanishing));
    ZipArchive archive = ZipArchive::openForUpdating(path, false);
    EXPECT_EQ(errorOf([&] { archive.updateEntries({entry}); }), ZipArchiveError::Case::writeFailed);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.zip")});
}

TEST(ZipArchiveTests, OpeningRefusesWhatIsNoReadableArchive) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("a.zip"));
    ASSERT_TRUE(testsupport::writeZipFixture(path, {{"a", randomBytes(5000, 2)}, {"b", randomBytes(5000, 3)}}));
    const QByteArray whole = fileBytes(path);
    const struct {
        const char *name;
        QByteArray bytes;
        bool exists;
    } cases[] = {
        {"missing", {}, false},
        {"empty", QByteArray(), true},
        {"text", QByteArray("not an archive at all"), true},
        {"first half", whole.left(whole.size() / 2), true},
        {"last byte cut", whole.left(whole.size() - 1), true},
    };
    for (const auto &c : cases) {
        const QString target = scratch.filePath(QString::fromLatin1(c.name));
        if (c.exists) {
            ASSERT_FALSE(testsupport::writtenFile(target, c.bytes).isEmpty());
        }
        EXPECT_EQ(errorOf([&] { (void)ZipArchive::openForReading(target); }), ZipArchiveError::Case::openFailed) << c.name;
    }
    EXPECT_EQ(errorOf([&] { (void)ZipArchive::openForUpdating(scratch.filePath(QStringLiteral("missing")), false); }),
              ZipArchiveError::Case::openFailed);
    EXPECT_EQ(errorOf([&] { (void)ZipEntry::file(QStringLiteral("x"), true, scratch.filePath(QStringLiteral("missing"))); }),
              ZipArchiveError::Case::unreadableFile);
    EXPECT_EQ(errorOf([&] { (void)ZipEntry::file(QStringLiteral("x"), true, scratch.path()); }),
              ZipArchiveError::Case::unreadableFile);
}

TEST(ZipArchiveTests, ADamagedEntryFailsToReadWhileItsNeighboursStillRead) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("a.zip"));
    const QByteArray first = randomBytes(4000, 4);
    // A run of text that occurs once, in the stored (uncompressed) entry.
    QByteArray second = randomBytes(4000, 5);
    second.replace(1000, 16, "MARKER-MARKER-01");
    ASSERT_TRUE(testsupport::writeZipFixture(path, {{"first", first}, {"second", second, false, false, false}}));
    ASSERT_TRUE(testsupport::patchFile(path, "MARKER-MARKER-01", "MARKER-MARKER-02"));
    ZipArchive archive = ZipArchive::openForReading(path);
    const QList<ZipArchive::Entry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(archive.contents(entries[0]), first);
    EXPECT_EQ(errorOf([&] { (void)archive.contents(entries[1]); }), ZipArchiveError::Case::readFailed);
}

TEST(ZipArchiveTests, SafeEntryNamesStayInsideTheirFolder) {
    const struct {
        QString name;
        bool safe;
    } cases[] = {
        {QStringLiteral("a"), true},
        {QStringLiteral("Archive/Attachments/x.png"), true},
        {QStringLiteral("folder/"), true},
        {QStringLiteral("a..b/c.d"), true},
        {QString(), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("a/../../x"), false},
        {QStringLiteral("a/./b"), false},
        {QStringLiteral("a//b"), false},
        {QStringLiteral("a\\..\\b"), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {QStringLiteral("a/"), true},
        {QStringLiteral("a//"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZipArchive::isSafeEntryName(c.name), c.safe) << c.name.toStdString();
}

TEST(ZipArchiveTests, ExpandingWritesFoldersAndFilesAtTheirRelativePaths) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("a.zip"));
    ASSERT_TRUE(testsupport::writeZipFixture(path, {{"anim/", {}, true},
                                                    {"anim/anim.html", "<html>"},
                                                    {"anim/anim.hyperesources/", {}, true},
                                                    {"anim/anim.hyperesources/a.js", "var a;"},
                                                    {"implicit/folder/file.txt", "text"},
                                                    {"empty/", {}, true}}));
    const QString destination = scratch.filePath(QStringLiteral("out/inner"));
    ZipArchive::expand(path, destination);
    EXPECT_EQ(filesBelow(destination), (QStringList{QStringLiteral("anim/anim.html"), QStringLiteral("anim/anim.hyperesources/a.js"),
                                                    QStringLiteral("implicit/folder/file.txt")}));
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/empty")).isDir());
    EXPECT_EQ(fileBytes(destination + QStringLiteral("/anim/anim.html")), QByteArray("<html>"));
}

TEST(ZipArchiveTests, ExpandingRefusesHostileArchivesWithoutWritingAnything) {
    const struct {
        const char *label;
        QList<ZipFixtureEntry> entries;
        ZipArchiveError::Case expected;
        QByteArray patchFrom = {};
        QByteArray patchTo = {};
    } cases[] = {
        {"parent", {{"ok.txt", "1"}, {"../escaped.txt", "2"}}, ZipArchiveError::Case::unsafeEntryName},
        {"nested parent", {{"ok.txt", "1"}, {"a/../../escaped.txt", "2"}}, ZipArchiveError::Case::unsafeEntryName},
        {"absolute", {{"ok.txt", "1"}, {"/tmp/escaped.txt", "2"}}, ZipArchiveError::Case::unsafeEntryName},
        {"backslash", {{"ok.txt", "1"}, {"..\\escaped.txt", "2"}}, ZipArchiveError::Case::unsafeEntryName},
        {"not UTF-8", {{"ok.txt", "1"}, {"caf\xe9.txt", "2"}}, ZipArchiveError::Case::unsafeEntryName},
        {"symbolic link", {{"ok.txt", "1"}, {"link", "/etc", false, true}}, ZipArchiveError::Case::symbolicLink},
        {"differing duplicate", {{"ok.txt", "1"}, {"dupA", "first"}, {"dupB", "other"}},
         ZipArchiveError::Case::conflictingDuplicate, "dupB", "dupA"},
    };
    for (const auto &c : cases) {
        const testsupport::ScratchFolder scratch;
        const QString path = scratch.filePath(QStringLiteral("hostile.zip"));
        ASSERT_TRUE(testsupport::writeZipFixture(path, c.entries)) << c.label;
        if (!c.patchFrom.isEmpty()) {
            ASSERT_TRUE(testsupport::patchFile(path, c.patchFrom, c.patchTo)) << c.label;
        }
        const QString destination = scratch.filePath(QStringLiteral("a/b/out"));
        EXPECT_EQ(errorOf([&] { ZipArchive::expand(path, destination); }), c.expected) << c.label;
        // The safe neighbour may have been written before a conflict showed;
        // nothing ever lands outside the destination.
        QStringList outside = filesBelow(scratch.path());
        outside.removeAll(QStringLiteral("hostile.zip"));
        for (const QString &file : outside)
            EXPECT_TRUE(file.startsWith(QStringLiteral("a/b/out/"))) << c.label << " wrote " << file.toStdString();
        if (c.expected != ZipArchiveError::Case::conflictingDuplicate) {
            EXPECT_TRUE(outside.isEmpty()) << c.label;
        }
    }
}

TEST(ZipArchiveTests, IdenticalDuplicatesAreWrittenOnce) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("dup.zip"));
    ASSERT_TRUE(testsupport::writeZipFixture(path, {{"dupA", "same"}, {"dupB", "same"}}));
    ASSERT_TRUE(testsupport::patchFile(path, "dupB", "dupA"));
    ZipArchive::expand(path, scratch.filePath(QStringLiteral("out")));
    EXPECT_EQ(filesBelow(scratch.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("dupA")});
}

TEST(ZipArchiveTests, InflationIsBoundedByCountedSizesNotByHeaders) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("bomb.zip"));
    const QByteArray zeros(8 * 1024 * 1024, '\0');   // deflates about 1000 to 1
    ASSERT_TRUE(testsupport::writeZipFixture(path, {{"zeros", zeros}, {"small", "tiny"}}));

    const struct {
        const char *label;
        ZipArchiveLimits limits;
        std::optional<ZipArchiveError::Case> expected;
    } cases[] = {
        {"defaults", ZipArchiveLimits{}, std::nullopt},
        {"entry cap", ZipArchiveLimits{1024 * 1024, ZipArchiveLimits::defaultMaximumTotalSize, 1100}, ZipArchiveError::Case::tooLarge},
        {"total cap", ZipArchiveLimits{ZipArchiveLimits::defaultMaximumEntrySize, 4 * 1024 * 1024, 1100}, ZipArchiveError::Case::tooLarge},
        {"ratio cap", ZipArchiveLimits{ZipArchiveLimits::defaultMaximumEntrySize, ZipArchiveLimits::defaultMaximumTotalSize, 100},
         ZipArchiveError::Case::tooLarge},
    };
    for (const auto &c : cases) {
        ZipArchive archive = ZipArchive::openForReading(path, c.limits);
        const QList<ZipArchive::Entry> entries = archive.entries();
        EXPECT_EQ(errorOf([&] { (void)archive.contents(entries[0]); }), c.expected) << c.label;
        EXPECT_EQ(archive.contents(entries[1]), QByteArray("tiny")) << c.label;
    }

    // Forged headers that claim a tiny size change nothing: the count decides.
    ASSERT_TRUE(testsupport::patchFile(path, QByteArray::fromHex("00008000"), QByteArray::fromHex("10000000")));
    ZipArchive archive = ZipArchive::openForReading(
        path, ZipArchiveLimits{1024 * 1024, ZipArchiveLimits::defaultMaximumTotalSize, 1100});
    const QList<ZipArchive::Entry> entries = archive.entries();
    const auto outcome = errorOf([&] { (void)archive.contents(entries[0]); });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(*outcome == ZipArchiveError::Case::tooLarge || *outcome == ZipArchiveError::Case::readFailed);
}

// Entries that each stay within the size caps and deflate's own ratio can
// still turn a small archive into gigabytes: the archive as a whole is
// bounded too, against its own size.
TEST(ZipArchiveTests, AnArchiveThatExpandsFarBeyondItsOwnSizeIsRefused) {
    const testsupport::ScratchFolder scratch;
    const auto zerosArchive = [&](const char *name, int entries, qsizetype entrySize) {
        const QString path = scratch.filePath(QString::fromLatin1(name));
        const QByteArray zeros(entrySize, '\0');   // about 1000 to 1 each, within the entry ratio
        QList<ZipFixtureEntry> fixture;
        for (int index = 0; index < entries; ++index)
            fixture.append({"zeros" + QByteArray::number(index), zeros});
        EXPECT_TRUE(testsupport::writeZipFixture(path, fixture));
        return path;
    };
    const auto readAll = [&](const QString &path, const ZipArchiveLimits &limits) -> std::optional<ZipArchiveError> {
        ZipArchive archive = ZipArchive::openForReading(path, limits);
        try {
            for (const ZipArchive::Entry &entry : archive.entries())
                (void)archive.contents(entry);
        } catch (const ZipArchiveError &error) {
            return error;
        }
        return std::nullopt;
    };

    // The defaults: past 100 MiB, 112 MiB of zeros from about 120 kB.
    const QString bomb = zerosArchive("bomb.zip", 14, 8 * 1024 * 1024);
    ASSERT_LT(QFileInfo(bomb).size(), 200 * 1024);
    const std::optional<ZipArchiveError> refused = readAll(bomb, ZipArchiveLimits{});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->errorCase(), ZipArchiveError::Case::tooLarge);
    EXPECT_TRUE(refused->description().contains(QStringLiteral("200 times its size"))) << refused->description().toStdString();

    // The same rule on a smaller archive with a lower threshold, and what
    // lets it pass.
    const QString small = zerosArchive("small.zip", 6, 1024 * 1024);
    const auto limits = [](std::uint64_t ratio, std::uint64_t threshold) {
        ZipArchiveLimits result;
        result.maximumArchiveExpansionRatio = ratio;
        result.archiveExpansionCheckThreshold = threshold;
        return result;
    };
    const struct {
        const char *label;
        ZipArchiveLimits limits;
        bool refused;
    } cases[] = {
        {"past the threshold and the ratio", limits(200, 4 * 1024 * 1024), true},
        {"within a higher ratio", limits(2000, 4 * 1024 * 1024), false},
        {"below the default threshold", ZipArchiveLimits{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readAll(small, c.limits).has_value(), c.refused) << c.label;
}
