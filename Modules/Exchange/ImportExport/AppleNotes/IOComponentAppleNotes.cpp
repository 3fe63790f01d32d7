/*
 * Creates the importer together with the component and lends out a plain pointer to it.
 */
#include "ImportExport/AppleNotes/IOComponentAppleNotes.h"
#include "ImportExport/AppleNotes/AppleNotesImporter.h"

namespace ondrix {

IOComponentAppleNotes::IOComponentAppleNotes(LibraryManager &libraryManager)
    : IOComponent(libraryManager), m_importer(std::make_unique<AppleNotesImporter>()) {}

// Defined here because destroying the unique_ptr needs the complete importer type.
IOComponentAppleNotes::~IOComponentAppleNotes() = default;

Importer *IOComponentAppleNotes::importer() const { return m_importer.get(); }

} // namespace ondrix
