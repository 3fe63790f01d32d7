/*
 * Checks where group containers are placed, that asking for one creates its folder, and which
 * inputs give no URL at all. The container tests first redirect the root through environment
 * variables into a scratch folder, then compare the returned URL with the folder on disk. The
 * environment belongs to the whole process, so a changed variable has to be put back before the
 * next test runs, which scoped objects take care of.
 */
#include "Platform/Resources/Containers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include "Support/TestSupport.h"

using namespace platform;

namespace {

/// Sets an environment variable for the life of the object.
class EnvironmentVariable {
public:
    // A null value removes the variable, while an empty but non-null one sets it to the empty
    // string. The old state is read in the initializers, before the body changes it.
    EnvironmentVariable(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentVariable() {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    // Kept apart from the old value so that a variable that was set but empty comes back as empty
    // instead of being removed.
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace

TEST(ContainersTests, ContainerIsCreatedUnderTheOverriddenRoot) {
    testsupport::ScratchFolder folder;
    const EnvironmentVariable root("ONDRIX_GROUP_CONTAINERS_ROOT", QFile::encodeName(folder.filePath(QStringLiteral("groups"))));
    const QString identifier = QStringLiteral("KQ4TZ8VN2R.group.com.example.ondrix.development");
    const std::optional<QUrl> url = containerURL(identifier);
    ASSERT_TRUE(url);
    const QString expected = folder.filePath(QStringLiteral("groups/") + identifier);
    EXPECT_EQ(*url, QUrl::fromLocalFile(expected + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // The next call finds the same folder.
    EXPECT_EQ(containerURL(identifier), url);
}

TEST(ContainersTests, RootFollowsXdgDataHome) {
    testsupport::ScratchFolder folder;
    const EnvironmentVariable noOverride("ONDRIX_GROUP_CONTAINERS_ROOT", QByteArray());
    // The fallback lies under the home folder, so moving HOME keeps the created folders inside the
    // scratch folder.
    const EnvironmentVariable home("HOME", QFile::encodeName(folder.path()));
    const struct { QByteArray dataHome; QString expected; } cases[] = {
        {QFile::encodeName(folder.filePath(QStringLiteral("data"))), folder.filePath(QStringLiteral("data/group-containers"))},
        {QByteArray(), folder.filePath(QStringLiteral(".local/share/group-containers"))},
        {QByteArray(""), folder.filePath(QStringLiteral(".local/share/group-containers"))},
        {QByteArray("relative/data"), folder.filePath(QStringLiteral(".local/share/group-containers"))},  // relative: ignored
    };
    for (const auto &c : cases) {
        // Destroyed at the end of each round, so a case never sees the data home of the one
        // before.
        const EnvironmentVariable dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(groupContainersRoot(), c.expected) << c.dataHome.constData();
        EXPECT_EQ(containerURL(QStringLiteral("group.x")), std::optional<QUrl>(QUrl::fromLocalFile(c.expected + QStringLiteral("/group.x/"))));
    }
}

TEST(ContainersTests, IdentifiersThatAreNotOnePathComponentGiveNone) {
    testsupport::ScratchFolder folder;
    const EnvironmentVariable root("ONDRIX_GROUP_CONTAINERS_ROOT", QFile::encodeName(folder.filePath(QStringLiteral("groups"))));
    const QString cases[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("../escape"),
                             QStringLiteral("/absolute"), QStringLiteral("nul") + QChar(0) + QStringLiteral("byte")};
    for (const QString &identifier : cases)
        EXPECT_EQ(containerURL(identifier), std::nullopt) << identifier.toStdString();
    // Had "../escape" been joined to the root, it would have landed here, beside "groups".
    // Identifiers must be refused before anything is created.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("escape"))));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("groups/a"))));
}

TEST(ContainersTests, AContainerThatCannotBeCreatedGivesNone) {
    testsupport::ScratchFolder folder;
    QFile blocker(folder.filePath(QStringLiteral("groups")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the root folder should be
    blocker.close();
    const EnvironmentVariable root("ONDRIX_GROUP_CONTAINERS_ROOT", QFile::encodeName(blocker.fileName()));
    EXPECT_EQ(containerURL(QStringLiteral("group.x")), std::nullopt);
}

TEST(ContainersTests, DocumentsDirectoryIsTheStandardLocation) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location would turn the expected path below into "/".
    ASSERT_FALSE(documents.isEmpty());
    EXPECT_EQ(documentsDirectory(), std::optional<QUrl>(QUrl::fromLocalFile(documents + QLatin1Char('/'))));
}
