/*
 * Ties the importer's lifetime to the component; construction and destruction sit here because
 * unique_ptr needs the complete importer type for both.
 */
#include "ImportExport/Simplenote/IOComponentSimplenote.h"
#include "ImportExport/Simplenote/SimplenoteImporter.h"

namespace ondrix {

IOComponentSimplenote::IOComponentSimplenote(LibraryManager &libraryManager)
    : IOComponent(libraryManager), m_importer(std::make_unique<SimplenoteImporter>()) {}

IOComponentSimplenote::~IOComponentSimplenote() = default;

Importer *IOComponentSimplenote::importer() const { return m_importer.get(); }

} // namespace ondrix
