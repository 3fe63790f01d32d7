/*
 * Creates one EvernoteImporter with the component and lends out a non-owning pointer to it.
 */
#include "ImportExport/Evernote/IOComponentEvernote.h"
#include "ImportExport/Evernote/EvernoteImporter.h"

namespace ondrix {

IOComponentEvernote::IOComponentEvernote(LibraryManager &libraryManager)
    : IOComponent(libraryManager), m_importer(std::make_unique<EvernoteImporter>()) {}

// Defaulted here because m_importer can delete only a complete EvernoteImporter.
IOComponentEvernote::~IOComponentEvernote() = default;

Importer *IOComponentEvernote::importer() const { return m_importer.get(); }

} // namespace ondrix
