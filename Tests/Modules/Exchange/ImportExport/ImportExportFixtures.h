/*
 * Gives tests short builders for notes, paragraphs and attachments, a blob store kept as plain
 * files, and ways to gather identifiers and progress reports. The builders nest, attachments going
 * into a paragraph and paragraphs into a note. The blob identifier given to an attachment is the
 * one its bytes are written under in the store.
 */
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>
#include "LibraryManager/StagingBlobRepository/BlobRepository.h"
#include "Models/Attachment.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"

namespace importexporttests {

/// Blobs as files "<identifier>.<extension>" in one folder.
class FolderBlobRepository : public ondrix::BlobRepository {
public:
    explicit FolderBlobRepository(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }

    // Writing the same identifier and extension again replaces the earlier bytes, because opening
    // with WriteOnly truncates the file.
    QString write(const QString &blobIdentifier, const QString &extension, const QByteArray &bytes) {
        const QString path = QDir(m_folder).filePath(blobIdentifier + QLatin1Char('.') + extension);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override {
        // The extension is not known here, so a wildcard stands in for it. The dot keeps the match
        // exact: "b1" finds "b1.png" but not "b12.png". Folders match as well as files.
        const QStringList matches = QDir(m_folder).entryList({forBlobIdentifiedBy + QStringLiteral(".*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
        if (matches.isEmpty())
            return std::nullopt;
        return QUrl::fromLocalFile(QDir(m_folder).filePath(matches.constFirst()));
    }
    // Takes nothing in: tests put their blobs here through write().
    std::optional<QString> addBlob(const QUrl &) override { return std::nullopt; }

private:
    QString m_folder;
};

inline ondrix::Paragraph paragraph(const QString &text, const QList<ondrix::Attachment> &attachments = {}) {
    ondrix::Paragraph result;
    result.setContentText(platform::AttributedString(text));
    result.setAttachments(attachments);
    return result;
}

inline ondrix::Attachment attachment(const QString &identifier, const QString &blobIdentifier) {
    return ondrix::Attachment(identifier, blobIdentifier, std::nullopt, std::nullopt);
}

inline ondrix::Section note(const QString &title, const QList<ondrix::Paragraph> &paragraphs = {}) {
    ondrix::Section section;
    section.setTitle(title);
    section.setParagraphs(paragraphs);
    return section;
}

/// Every identifier in a project: the project's, its notes', paragraphs', attachments'.
inline QStringList identifiers(const QList<ondrix::Section> &sections) {
    // Goes depth first, a paragraph's attachments following it directly, and keeps duplicates. A
    // note with one paragraph and two attachments gives four entries.
    QStringList all;
    for (const ondrix::Section &section : sections) {
        all.append(section.identifier());
        for (const ondrix::Paragraph &p : section.paragraphs()) {
            all.append(p.identifier());
            for (const ondrix::Attachment &a : p.attachments())
                all.append(a.identifier());
        }
    }
    return all;
}

/// Records every progress report.
struct ProgressLog {
    QList<float> reports;
    std::function<void(float)> handler() {
        // The handler points back at this log, so the log must stay in place and outlive any use
        // of the handler.
        return [this](float fraction) { reports.append(fraction); };
    }
};

} // namespace importexporttests
