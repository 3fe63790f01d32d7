/*
 * Reports records that were passed over because they could not be read, as one error whose text
 * lists each with its file, device, zone and reason.
 */
#include "LibraryManager/Services/Sync/UnreadableRecordsError.h"

#include <QStringList>

namespace ondrix {

UnreadableRecordsError::UnreadableRecordsError(QList<Record> records) : m_records(std::move(records)) {}

UnreadableRecordsError::~UnreadableRecordsError() = default;

QString UnreadableRecordsError::domain() const { return QStringLiteral("UnreadableRecordsError"); }

QString UnreadableRecordsError::describe(const Record &record) {
    // Where the file cannot tell who wrote it, it names only its zone.
    const QString device = record.device.isEmpty() ? QString() : QStringLiteral(" of device ") + record.device;
    return record.file + device + QStringLiteral(" in zone ") + record.zone + QStringLiteral(": ") + record.reason;
}

QString UnreadableRecordsError::description() const {
    QStringList parts;
    for (const Record &record : m_records)
        parts.append(describe(record));
    // Exactly one record gets the singular sentence; any other count is written as a number. Two
    // records read "2 records could not be read and were passed over: ", then both descriptions
    // separated by a semicolon.
    return (m_records.size() == 1 ? QStringLiteral("A record could not be read and was passed over: ")
                                  : QStringLiteral("%1 records could not be read and were passed over: ").arg(m_records.size()))
           + parts.join(QStringLiteral("; "));
}

} // namespace ondrix
