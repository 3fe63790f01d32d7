#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include "ImportExport/Evernote/ENEXState.h"

class QIODevice;

namespace ondrix {

/// Reads a note-service export from a device in chunks, handing each
/// accepted note on as its element ends and dropping it then, so memory
/// follows the largest note rather than the file.
///
/// A note that is not well-formed does not end the file: its note is
/// skipped (logged with "Skipped note " and its title, or its position and
/// line) and reading resumes at the next note element, so the notes after it
/// still arrive. Resuming needs a device that can seek; on a sequential one
/// the first fault ends the reading. No external entity, DTD or network
/// resource is ever loaded, and entity expansion is bounded.
class ONDRIX_EXCHANGE_EXPORT ENEXStreamReader {
public:
    struct Result {
        std::optional<QString> application;
        std::optional<QString> version;
        std::optional<QString> date;
        /// How each skipped note was named in the log.
        QStringList skippedNotes;
    };

    /// Reads the whole device. Throws ImportError (`invalidFormat`) when it
    /// holds no export root element, so that an unrelated file is not taken
    /// for an empty export.
    static Result read(QIODevice &device, const std::function<void(ENEXNote &&)> &onNote,
                       qint64 chunkSize = 256 * 1024);
};

} // namespace ondrix
