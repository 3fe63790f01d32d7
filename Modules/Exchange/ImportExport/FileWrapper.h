#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace ondrix {

/// A file's contents in memory, or a folder of such wrappers by name, with
/// the name it would like to be written under. Writing replaces the target
/// atomically: a reader sees the old file or folder or the new one, never a
/// part of either, and a failed write leaves the old one as it was.
class ONDRIX_EXCHANGE_EXPORT FileWrapper {
public:
    static FileWrapper regularFile(const QByteArray &contents) { return FileWrapper(contents); }
    /// Child names are single path components; `write` refuses others.
    static FileWrapper directory(const QMap<QString, FileWrapper> &children);

    [[nodiscard]] bool isRegularFile() const { return !m_isDirectory; }
    [[nodiscard]] bool isDirectory() const { return m_isDirectory; }
    /// Empty for a folder.
    [[nodiscard]] const QByteArray &regularFileContents() const { return m_contents; }
    /// Empty for a regular file.
    [[nodiscard]] const QMap<QString, FileWrapper> &fileWrappers() const { return m_children; }
    [[nodiscard]] const std::optional<QString> &preferredFilename() const { return m_preferredFilename; }
    void setPreferredFilename(const std::optional<QString> &name) { m_preferredFilename = name; }

    /// Throws orvex::Error when the file or folder cannot be written; what
    /// was at `path` stays as it was then.
    void write(const QString &path) const;

    /// Whether a name can be a child's: one component, not "." or "..".
    [[nodiscard]] static bool isSafeChildName(const QString &name);

private:
    explicit FileWrapper(QByteArray contents) : m_contents(std::move(contents)) {}
    void writeTree(const QString &path) const;

    QByteArray m_contents;
    QMap<QString, FileWrapper> m_children;
    bool m_isDirectory = false;
    std::optional<QString> m_preferredFilename;
};

} // namespace ondrix
