/*
 * Helpers shared by the file-event tests, which change real files and compare event flags as
 * readable text.
 */
#pragma once
// Small file operations for the file-event tests.
#include "Platform/FileSystem/FileEvent.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Creates the file or appends to it. A failed ASSERT leaves only this helper; the calling test
// goes on.
inline void writeFile(const QString &path, const QByteArray &contents = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    file.write(contents);
}

inline void makeFolder(const QString &path) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

inline std::string describe(const platform::FileEventFlags flags) {
    return platform::fileEventFlagsDescription(flags).toStdString();
}

} // namespace testsupport
