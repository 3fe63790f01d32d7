#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace ondrix {

/// A file's contents in memory, with the name it would like to be written
/// under. Writing replaces the target atomically.
class FileWrapper {
public:
    static FileWrapper regularFile(const QByteArray &contents) { return FileWrapper(contents); }

    [[nodiscard]] bool isRegularFile() const { return true; }
    [[nodiscard]] const QByteArray &regularFileContents() const { return m_contents; }
    [[nodiscard]] const std::optional<QString> &preferredFilename() const { return m_preferredFilename; }
    void setPreferredFilename(const std::optional<QString> &name) { m_preferredFilename = name; }

    /// Throws orvex::Error when the file cannot be written; an existing file
    /// stays as it was then.
    void write(const QString &path) const;

private:
    explicit FileWrapper(QByteArray contents) : m_contents(std::move(contents)) {}

    QByteArray m_contents;
    std::optional<QString> m_preferredFilename;
};

} // namespace ondrix
