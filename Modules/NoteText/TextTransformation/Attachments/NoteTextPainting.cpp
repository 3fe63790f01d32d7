/*
 * Names the module and factory function through which a NoteTextPainting can be supplied.
 */
#include "TextTransformation/Attachments/NoteTextPainting.h"

#include "Platform/Core/OptionalModule.h"

namespace ondrix {

ONDRIX_OPTIONAL_MODULE_INTERFACE(NoteTextPainting, "OndrixNoteTextPainting", "ondrixMakeNoteTextPainting")

} // namespace ondrix
