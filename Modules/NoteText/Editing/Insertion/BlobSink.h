#pragma once
#include "OndrixNoteTextExport.h"

class QString;
class QUrl;

namespace ondrix {

/// Where the bytes of a file inserted into note text go: the store of the
/// note, which the editor knows only through this.
class ONDRIX_NOTE_TEXT_EXPORT BlobSink {
public:
    virtual ~BlobSink() = default;

    /// Copies the file at `from` in as the blob `blobFilename`; throws when
    /// it cannot.
    virtual void importBlob(const QUrl &from, const QString &blobFilename) = 0;

protected:
    BlobSink() = default;
    BlobSink(const BlobSink &) = default;
    BlobSink &operator=(const BlobSink &) = default;
};

} // namespace ondrix
