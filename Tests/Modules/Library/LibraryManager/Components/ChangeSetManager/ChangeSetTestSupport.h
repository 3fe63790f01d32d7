#pragma once
// Helpers shared by the change-set payload tests.
#include <QFile>
#include <QJsonDocument>
#include <QString>
#include <QVariantMap>
#include <optional>
#include "OrvexFoundation/Logging/Logger.h"
#include "Support/TestSupport.h"

namespace changesettests {

/// What a device receives when a payload's dictionary was stored as plain
/// JSON: the JSON object as Qt reads it, without any decoding of values.
inline QVariantMap rawDictionary(const char *json) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return document.toVariant().toMap();
}

/// Runs `work` with the log going to a scratch file and gives what was logged.
template <typename Work>
QString logged(Work &&work) {
    const testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    orvex::Log().setLogFilePath(path);
    work();
    orvex::Log().setLogFilePath(std::nullopt);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace changesettests
