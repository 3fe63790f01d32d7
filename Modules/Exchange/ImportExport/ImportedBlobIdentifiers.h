#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <optional>

namespace ondrix {

class Section;

/// Whether an attachment's blob identifier from imported content can name a
/// file of a blob folder: one plain file name component. Stores join it into
/// paths, so anything else could reach outside their folder.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT bool isSafeBlobIdentifier(const QString &identifier);

/// The first blob identifier of the notes' attachments that is not safe.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<QString> firstUnsafeBlobIdentifier(const QList<Section> &sections);

} // namespace ondrix
