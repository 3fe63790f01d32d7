#include "TextTransformation/Attachments/NoteTextPainting.h"

#include "Platform/Core/OptionalModule.h"

namespace ondrix {

namespace {

/// Never destroyed: a worker thread may still draw while the process ends.
platform::OptionalModuleInstallation<NoteTextPainting> &installedNoteTextPainting() {
    static auto *installation = new platform::OptionalModuleInstallation<NoteTextPainting>(
        "OndrixNoteTextPainting", "ondrixMakeNoteTextPainting");
    return *installation;
}

} // namespace

NoteTextPainting::~NoteTextPainting() = default;

std::shared_ptr<const NoteTextPainting> NoteTextPainting::installed() {
    return installedNoteTextPainting().installed();
}

std::shared_ptr<const NoteTextPainting> NoteTextPainting::install(std::shared_ptr<const NoteTextPainting> painting) {
    return installedNoteTextPainting().install(std::move(painting));
}

} // namespace ondrix
