#pragma once
#include <QByteArray>
#include <QString>

namespace ondrix {

/// One file to upload: its full Dropbox path and the exact bytes to write.
struct DropboxFile {
    QString path;
    QByteArray contents;

    friend bool operator==(const DropboxFile &, const DropboxFile &) = default;
};

} // namespace ondrix
