// The calendar manager takes an event's notes into a note as HTML: plain
// notes read as paragraphs, and the markup invitations carry keeps its form.
#include "ImportExport/Markup/HTMLSectionConverter.h"
#include "LibraryManager/Components/CalendarManager/EventSectionFilling.h"
#include "Models/Section.h"

namespace ondrix {

namespace {

const bool eventNotesReaderRegistered = [] {
    setEventNotesReader([](const QString &notes) {
        HTMLSectionConverter converter;
        return converter.convert(notes);
    });
    return true;
}();

} // namespace

} // namespace ondrix
