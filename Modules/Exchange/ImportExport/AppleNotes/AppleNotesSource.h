#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace ondrix {

/// The notes application an import reads: its folders by position, each
/// with its name and its notes (name and HTML body). Reading is live, so a
/// folder can be gone by the time it is asked for.
class ONDRIX_EXCHANGE_EXPORT AppleNotesSource {
public:
    struct Note {
        QString name;
        QString body;
    };
    struct Folder {
        QString name;
        QList<Note> notes;
    };

    virtual ~AppleNotesSource();
    /// How many folders the application has now.
    virtual qsizetype folderCount() = 0;
    /// The folder at that position, or none when there is no such folder now.
    virtual std::optional<Folder> folder(qsizetype index) = 0;
};

/// The source on this system: there is no notes application to read, so
/// opening it fails with ImportError (`applicationUnavailable`) for the
/// bundle identifier it was asked for.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::unique_ptr<AppleNotesSource> makeDefaultAppleNotesSource(const QString &bundleIdentifier);

} // namespace ondrix
