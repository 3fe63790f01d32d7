#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QUrl>
#include <optional>

namespace ondrix {

/// Where the files of attachments are read from: a store's blobs.
class ONDRIX_NOTE_TEXT_EXPORT ReadableBlobRepository {
public:
    virtual ~ReadableBlobRepository();
    /// The file of the blob, or none when the repository has no such blob.
    [[nodiscard]] virtual std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) = 0;
};

} // namespace ondrix
