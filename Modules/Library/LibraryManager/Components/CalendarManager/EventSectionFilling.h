#pragma once
#include "OndrixLibraryExport.h"
#include <QStringList>
#include <functional>

namespace platform {
struct StoredEvent;
}

namespace ondrix {

class Section;
class CalendarNoteStore;

/// Reads an event's notes (HTML, or plain text) into a note's paragraphs.
/// The import and export layer supplies it; until then an event's notes are
/// not taken into notes.
using EventNotesReader = std::function<Section(const QString &notes)>;
ONDRIX_LIBRARY_EXPORT void setEventNotesReader(EventNotesReader reader);

/// Fills the note from a store event: a first paragraph naming organizer,
/// invitees and location; after the note's own paragraphs the event's link,
/// a link to the note of the series' previous occurrence (with the
/// library's notes), and the event's cleaned notes under a heading. The note then
/// goes through the editor text once. Answers the paragraphs added or changed.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QStringList populate(Section &section, const platform::StoredEvent &event, CalendarNoteStore *notes);

} // namespace ondrix
