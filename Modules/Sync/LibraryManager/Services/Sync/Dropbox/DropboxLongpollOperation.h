#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace ondrix {

/// Waits until the folder changes after a cursor, or the long-poll's 30
/// seconds pass; either answer ends it without error.
class ONDRIX_SYNC_EXPORT DropboxLongpollOperation : public orvex::AsynchronousOperation {
public:
    static constexpr int timeoutSeconds = 30;

    DropboxLongpollOperation(QString dropboxPath, QString cursor);
    ~DropboxLongpollOperation() override;

    void begin() override;

    [[nodiscard]] const QString &dropboxPath() const { return m_dropboxPath; }
    [[nodiscard]] const QString &cursor() const { return m_cursor; }

private:
    QString m_dropboxPath;
    QString m_cursor;
};

} // namespace ondrix
