/*
 * Checks a repository that collects blob files in a temporary folder of its own and can hand them
 * on to another repository. The tests compare the returned blob names with the files actually
 * found in the folder. A recording repository plays the receiving side, and failures are checked
 * by return value and, for several of them, by the logged message.
 */
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"

using namespace ondrix;

namespace {

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes also proves
// that the file exists.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString stagedPath(const StagingBlobRepository &repository, const QString &name) {
    return repository.rootDirectoryURL().toLocalFile() + QLatin1Char('/') + name;
}

/// A repository that records what it is handed, refusing some names.
class RecordingRepository : public WritableBlobRepository {
public:
    // Notes the name and the bytes before it decides, so refused files show up in the lists too.
    // The content is read during the call, while the source is sure to be there.
    std::optional<QString> addBlob(const QUrl &from) override {
        const QString name = QFileInfo(from.toLocalFile()).fileName();
        offered.append(name);
        contents.append(readFile(from.toLocalFile()));
        if (name == refused)
            return std::nullopt;
        return QFileInfo(name).completeBaseName();
    }
    QStringList offered;
    QList<QByteArray> contents;
    QString refused;
};

} // namespace

TEST(StagingBlobRepositoryTests, TheFolderIsANewUUIDInTheTemporaryFolderAndGoesWithTheRepository) {
    QString root;
    {
        // The inner scope destroys the repository before the last check; the path is copied out
        // because the object is gone by then.
        const StagingBlobRepository repository;
        root = repository.rootDirectoryURL().toLocalFile();
        EXPECT_TRUE(QFileInfo(root).isDir());
        EXPECT_EQ(QFileInfo(root).absolutePath(), QDir(QDir::tempPath()).absolutePath());
        const QString name = QFileInfo(root).fileName();
        // fromString gives a null UUID for text it cannot parse, so this checks the form of the
        // folder's name.
        EXPECT_FALSE(QUuid::fromString(name).isNull());
        EXPECT_EQ(name, name.toUpper());
    }
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(StagingBlobRepositoryTests, BlobsAreNamedByTheirFileNameWithoutExtension) {
    StagingBlobRepository repository;
    EXPECT_EQ(repository.addBlob(QStringLiteral("photo.jpeg"), "first"), QStringLiteral("photo"));
    // A second blob with the same file name replaces the first one's content and gets the same
    // blob name.
    EXPECT_EQ(repository.addBlob(QStringLiteral("photo.jpeg"), "second"), QStringLiteral("photo"));
    EXPECT_EQ(readFile(stagedPath(repository, QStringLiteral("photo.jpeg"))), QByteArray("second"));
    // Only the last extension is cut off.
    EXPECT_EQ(repository.addBlob(QStringLiteral("notes.tar.gz"), "x"), QStringLiteral("notes.tar"));
    EXPECT_EQ(repository.addBlob(QStringLiteral("README"), "x"), QStringLiteral("README"));
}

TEST(StagingBlobRepositoryTests, NamesFromImportsMustBeOnePlainFileName) {
    testsupport::ScratchFolder scratch;
    StagingBlobRepository repository;
    librarytests::LogCapture log;
    const QString escape = QStringLiteral("../") + QFileInfo(scratch.filePath(QStringLiteral("escaped.txt"))).fileName();
    // The last name holds a NUL character, so its length is given: 3 for "nul", 1 for the NUL and
    // 4 for ".png" make 8. Without it the string would end at "nul" and be a valid name.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b.png"),
                                QStringLiteral("../../escaped.txt"), QStringLiteral(".hidden"), escape,
                                QString::fromUtf8("nul\0.png", 8)}) {
        EXPECT_EQ(repository.addBlob(name, "data"), std::nullopt) << qPrintable(name);
    }
    // Hidden entries are included, or a wrongly accepted ".hidden" would go unnoticed.
    EXPECT_TRUE(QDir(repository.rootDirectoryURL().toLocalFile()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The staging folder lies directly in the temporary folder, so "../escaped.txt" would have
    // ended up here.
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/escaped.txt")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Invalid filename when adding blob: a/b.png")));
}

TEST(StagingBlobRepositoryTests, FilesAreCopiedInUnderTheirOwnName) {
    testsupport::ScratchFolder scratch;
    const QString source = scratch.filePath(QStringLiteral("scan"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pixels");
    file.close();
    StagingBlobRepository repository;
    EXPECT_EQ(repository.addBlob(QUrl::fromLocalFile(source)), QStringLiteral("scan"));
    EXPECT_EQ(readFile(stagedPath(repository, QStringLiteral("scan"))), QByteArray("pixels"));
    // The source is still in place: files are copied, not moved.
    EXPECT_EQ(readFile(source), QByteArray("pixels"));
    // A file already staged is its own blob: adding it again keeps it.
    EXPECT_EQ(repository.addBlob(QUrl::fromLocalFile(stagedPath(repository, QStringLiteral("scan")))), QStringLiteral("scan"));
    EXPECT_EQ(readFile(stagedPath(repository, QStringLiteral("scan"))), QByteArray("pixels"));
    // A missing file is logged and gives nothing.
    librarytests::LogCapture log;
    EXPECT_EQ(repository.addBlob(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("missing.png")))), std::nullopt);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Failed to copy source URL into staging repo: ")));
}

TEST(StagingBlobRepositoryTests, EmptyingHandsOnEveryVisibleFileAndKeepsThem) {
    StagingBlobRepository repository;
    RecordingRepository other;
    // Having nothing to hand on counts as success.
    EXPECT_TRUE(repository.empty(other));
    EXPECT_TRUE(other.offered.isEmpty());

    (void)repository.addBlob(QStringLiteral("b.png"), "b");
    (void)repository.addBlob(QStringLiteral("a.pdf"), "a");
    QFile settings(stagedPath(repository, QStringLiteral(".DS_Store")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    other.refused = QStringLiteral("a.pdf");
    // A refusal by the receiver is no failure: the call still returns true, goes on to "b.png"
    // after "a.pdf" and keeps the refused file.
    EXPECT_TRUE(repository.empty(other));
    // The files arrive in name order although "b.png" was added first, and the hidden file is not
    // offered.
    EXPECT_EQ(other.offered, (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.png")}));
    EXPECT_EQ(other.contents, (QList<QByteArray>{"a", "b"}));
    EXPECT_TRUE(QFileInfo::exists(stagedPath(repository, QStringLiteral("a.pdf"))));
}

TEST(StagingBlobRepositoryTests, ARemovedRepositoryRefusesEverything) {
    StagingBlobRepository repository;
    (void)repository.addBlob(QStringLiteral("a.png"), "a");
    repository.remove();
    EXPECT_FALSE(QFileInfo::exists(repository.rootDirectoryURL().toLocalFile()));
    librarytests::LogCapture log;
    RecordingRepository other;
    // An empty folder gave true in the test above; a folder that no longer exists gives false and
    // a log entry.
    EXPECT_FALSE(repository.empty(other));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Error while emptying staging repository into another repository: ")));
    EXPECT_EQ(repository.addBlob(QStringLiteral("b.png"), "b"), std::nullopt);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Failed to copy source URL into staging repo: ")));
    // The failed add must not bring the removed folder back.
    EXPECT_FALSE(QFileInfo::exists(repository.rootDirectoryURL().toLocalFile()));
    repository.remove();   // a second removal finds nothing and says nothing
}
