#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Records a download passed over because they could not be read: a file
/// that arrived damaged, or changes that are not what a change set holds.
/// Everything else of that download, and the upload after it, went on; each
/// record is told once, through the completion of the sync that follows.
class ONDRIX_SYNC_EXPORT UnreadableRecordsError : public orvex::Error {
public:
    struct Record {
        QString device;   // the installation that wrote it; empty when the file cannot tell
        QString zone;     // the store it belongs to
        QString file;     // where it was read from
        QString reason;

        friend bool operator==(const Record &, const Record &) = default;
    };

    explicit UnreadableRecordsError(QList<Record> records);
    ~UnreadableRecordsError() override;

    [[nodiscard]] const QList<Record> &records() const { return m_records; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override { return 1; }
    [[nodiscard]] QString description() const override;
    /// One record as the messages name it.
    [[nodiscard]] static QString describe(const Record &record);

private:
    QList<Record> m_records;
};

} // namespace ondrix
