#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace ondrix {

/// One attached file of an exported note: its decoded bytes, their digest
/// (lower-case hexadecimal MD5, the form note markup refers to it by) and
/// every other value of the resource element.
struct ONDRIX_EXCHANGE_EXPORT ENEXResource {
    QString mime;
    QByteArray data;
    QString hash;
    QVariantMap metadata;
};

/// One accepted note of an export: its title, its body (the note markup,
/// byte for byte), its resources by digest and its tag names in order.
struct ONDRIX_EXCHANGE_EXPORT ENEXNote {
    QString title;
    std::optional<QByteArray> content;
    QHash<QString, ENEXResource> resources;
    QStringList tags;
};

/// What reading an export gathers: the root's attributes, as written, and
/// the accepted notes in the order their elements end. With a note handler
/// set, each accepted note goes to the handler instead, so a reader that
/// streams a file never holds more than one note.
class ONDRIX_EXCHANGE_EXPORT ENEXState {
public:
    std::optional<QString> application;
    std::optional<QString> version;
    std::optional<QString> date;
    QList<ENEXNote> notes;

    std::function<void(ENEXNote &&)> noteHandler;
    /// How every skipped note was named in the log, in order.
    QStringList skippedNotes;
    /// How many note elements have started; names a note without a title.
    int notePosition = 0;
    /// The line of the element being started, when the reader knows it (0 otherwise).
    int currentLine = 0;

    /// Hands an accepted note on.
    void accept(ENEXNote &&note);
    /// Logs "Skipped note " naming the note and remembers the name.
    void skip(const QString &name, const QString &reason);
};

} // namespace ondrix

Q_DECLARE_METATYPE(ondrix::ENEXResource)
