#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QString>

namespace ondrix {

/// One file to upload: its full Dropbox path and the exact bytes to write.
struct ONDRIX_SYNC_EXPORT DropboxFile {
    QString path;
    QByteArray contents;

    friend bool operator==(const DropboxFile &, const DropboxFile &) = default;
};

} // namespace ondrix
