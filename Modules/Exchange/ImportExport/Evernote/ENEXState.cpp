/*
 * Passes accepted notes on, to the handler if one is set and otherwise to the list, and records
 * the skipped ones.
 */
#include "ImportExport/Evernote/ENEXState.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

void ENEXState::accept(ENEXNote &&note) {
    if (noteHandler)
        noteHandler(std::move(note));
    else
        notes.append(std::move(note));
}

void ENEXState::skip(const QString &name, const QString &reason) {
    // Done outside the log callback, so the name is kept whether or not the logger runs it.
    skippedNotes.append(name);
    orvex::Log().warning([&] { return QStringLiteral("Skipped note ") + name + QStringLiteral(": ") + reason + QLatin1Char('.'); });
}

} // namespace ondrix
