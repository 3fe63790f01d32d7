#pragma once
// Helpers of the store tests: capturing what is logged, and small notes.
#include <QFile>
#include <QString>
#include <optional>
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "Models/ParagraphStyle.h"

namespace storetests {

/// Runs `work` with the shared log also going to a file, and gives what was
/// logged meanwhile.
template <typename Work>
QString logged(Work &&work) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    orvex::Log().setLogFilePath(path);
    try {
        work();
    } catch (...) {
        orvex::Log().setLogFilePath(std::nullopt);
        throw;
    }
    orvex::Log().setLogFilePath(std::nullopt);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline ondrix::Paragraph paragraph(const QString &identifier, const QString &text, float priority = 0) {
    ondrix::Paragraph value = ondrix::Paragraph::withText(platform::AttributedString(text), ondrix::ParagraphStyle());
    value.setIdentifier(identifier);
    value.setPriority(priority);
    return value;
}

/// A note "<identifier>" in the store "P" with `paragraphCount` paragraphs
/// "<identifier>-<n>".
inline ondrix::Section section(const QString &identifier, const QString &title, float priority = 0,
                               int paragraphCount = 0) {
    ondrix::Section value;
    value.setIdentifier(identifier);
    value.setTitle(title);
    value.setPriority(priority);
    QList<ondrix::Paragraph> paragraphs;
    for (int index = 0; index < paragraphCount; ++index)
        paragraphs.append(paragraph(identifier + QStringLiteral("-%1").arg(index),
                                    QStringLiteral("Line %1 of %2").arg(index).arg(title), float(index)));
    value.setParagraphs(paragraphs);
    value.setStoreIdentifier(QStringLiteral("P"));
    return value;
}

} // namespace storetests
