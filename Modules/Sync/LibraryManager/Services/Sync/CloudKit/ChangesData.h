#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QList>

namespace orvex {
class ChangeRecord;
}

namespace ondrix {

/// How far one change set's "changesData" may inflate. A change set holds
/// at most a few hundred changes of one store; attachments travel apart as
/// blobs, so anything near this is damage or an attack.
inline constexpr qsizetype maximumChangesDataSize = qsizetype(64) * 1024 * 1024;

/// The changes as the cloud carries them: their property dictionaries in
/// order, as a JSON array, gzip-compressed. Throws ChangesDataError
/// (`notJSONArray`) when the array cannot be written as JSON.
[[nodiscard]] ONDRIX_SYNC_EXPORT QByteArray changesData(const QList<orvex::ChangeRecord> &changes);

/// The changes a "changesData" holds, in order. All or nothing: throws
/// ChangesDataError when the bytes are not gzip, inflate past
/// `maximumSize`, are not a JSON array of dictionaries, or any dictionary
/// is no change record.
[[nodiscard]] ONDRIX_SYNC_EXPORT QList<orvex::ChangeRecord> changeRecordsWithChangesData(const QByteArray &data,
                                                                     qsizetype maximumSize = maximumChangesDataSize);

/// The changes in the JSON text of a "changesData", read through Qt's JSON
/// document: the reading that the faster one
/// (changeRecordsFromJsonDirectly) must agree with wherever it answers.
/// Throws ChangesDataError as changeRecordsWithChangesData does.
[[nodiscard]] ONDRIX_SYNC_EXPORT QList<orvex::ChangeRecord> changeRecordsFromJsonDocument(const QByteArray &json);

} // namespace ondrix
