#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Lets GoogleTest print Qt strings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &string, std::ostream *os) { *os << '"' << string.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testsupport {

/// UTF-8 text as a QString, for tables of cases. Every test file uses this
/// one, so files compiled in one batch never meet two of them.
inline QString s(const char *text) { return QString::fromUtf8(text); }

/// A scratch folder removed when the test ends.
class ScratchFolder {
public:
    ScratchFolder() { EXPECT_TRUE(m_dir.isValid()); }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

/// Writes a file of these bytes; its path, or an empty one when it could not be written.
inline QString writtenFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

/// CTest splits a test executable into shards through GoogleTest's sharding
/// variables. A test that re-executes its binary to run one child test would
/// pass them on, and the child would then run only its shard of that one test,
/// which may be nothing. Once this process has chosen its shard's tests, the
/// variables are dropped so children run what they are asked to. Every test
/// main calls this before RUN_ALL_TESTS.
inline void keepShardingToThisProcess() {
    class ForgetShard : public ::testing::Environment {
        void SetUp() override {
            qunsetenv("GTEST_TOTAL_SHARDS");
            qunsetenv("GTEST_SHARD_INDEX");
        }
    };
    ::testing::AddGlobalTestEnvironment(new ForgetShard);
}

} // namespace testsupport
