#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace orvex {

/// The files of a persistent cache: one file per key in one folder. A file's
/// name is the SHA-1 of its key, so no key (however hostile: "../x", "/",
/// NUL, 10,000 characters) can name a path outside the folder or too long
/// for the file system; the key itself is kept inside the file, which lets
/// prefix purges find their files and makes a read check that the file is
/// the key's. Files are replaced atomically. Not locked: its owner serialises
/// the calls.
class ORVEX_FOUNDATION_EXPORT CacheFolder {
public:
    /// Creates the folder when missing; a failure is logged and every later
    /// write fails (and is logged) in turn.
    explicit CacheFolder(QString path);

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString filePath(const QString &key) const;

    /// Writes the data for the key; false (logged) when it could not be written.
    bool write(const QString &key, const QByteArray &data) const;
    /// The data stored for the key; none when there is no readable file of
    /// this key (a damaged file is removed).
    [[nodiscard]] std::optional<QByteArray> read(const QString &key) const;
    void remove(const QString &key) const;
    void removeAll() const;
    void removeAll(const std::function<bool(const QString &key)> &matching) const;

private:
    QString m_path;
};

} // namespace orvex
