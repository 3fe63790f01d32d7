#pragma once
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Lets GoogleTest print Qt strings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &string, std::ostream *os) { *os << '"' << string.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testsupport {

/// A scratch folder removed when the test ends.
class ScratchFolder {
public:
    ScratchFolder() { EXPECT_TRUE(m_dir.isValid()); }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
