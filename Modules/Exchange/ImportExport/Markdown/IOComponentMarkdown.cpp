/*
 * Creates one Markdown exporter and one importer together with the component and lends them out as
 * plain pointers, which the component keeps owning and which end with it.
 */
#include "ImportExport/Markdown/IOComponentMarkdown.h"

#include "ImportExport/Markdown/MarkdownExporter.h"
#include "ImportExport/Markdown/MarkdownImporter.h"

namespace ondrix {

IOComponentMarkdown::IOComponentMarkdown(LibraryManager &libraryManager)
    : IOComponent(libraryManager), m_markdownExporter(std::make_unique<MarkdownExporter>()),
      m_markdownImporter(std::make_unique<MarkdownImporter>()) {}

IOComponentMarkdown::~IOComponentMarkdown() = default;

Exporter *IOComponentMarkdown::exporter() const { return m_markdownExporter.get(); }
Importer *IOComponentMarkdown::importer() const { return m_markdownImporter.get(); }

} // namespace ondrix
