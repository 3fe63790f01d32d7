#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QString>
#include <functional>

namespace orvex {

/// One entry to be written into an archive: a folder (a name ending in "/"),
/// a file whose bytes a callback gives when the archive is written, or a file
/// on disk that is read only while the archive is written.
class ORVEX_FOUNDATION_EXPORT ZipEntry {
public:
    enum class Kind { folder, data, file };

    static ZipEntry folder(const QString &name);
    static ZipEntry data(const QString &name, bool compressed, std::function<QByteArray()> contents);
    /// Throws ZipArchiveError (`unreadableFile`) when the file cannot be
    /// opened for reading now, so a bad file fails before anything is written.
    static ZipEntry file(const QString &name, bool compressed, const QString &path);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] bool isCompressed() const { return m_compressed; }
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QByteArray contents() const { return m_contents ? m_contents() : QByteArray(); }

private:
    ZipEntry(Kind kind, QString name, bool compressed) : m_kind(kind), m_name(std::move(name)), m_compressed(compressed) {}

    Kind m_kind;
    QString m_name;
    bool m_compressed = false;
    QString m_path;
    std::function<QByteArray()> m_contents;
};

} // namespace orvex
