/*
 * Gives Markdown reading and writing one component with a fixed type, which can be asked for
 * either side.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <memory>
#include "ImportExport/IOComponent.h"

namespace ondrix {

class MarkdownExporter;
class MarkdownImporter;

/// Markdown files: its exporter and its importer.
class ONDRIX_EXCHANGE_EXPORT IOComponentMarkdown : public IOComponent {
public:
    static constexpr IOComponentType type = IOComponentType::markdown;

    explicit IOComponentMarkdown(LibraryManager &libraryManager);
    // Defined in the source file, where both classes are complete: a unique_ptr cannot delete a
    // type that is only forward-declared.
    ~IOComponentMarkdown() override;

    [[nodiscard]] IOComponentType ioComponentType() const override { return type; }
    [[nodiscard]] Exporter *exporter() const override;
    [[nodiscard]] Importer *importer() const override;

private:
    std::unique_ptr<MarkdownExporter> m_markdownExporter;
    std::unique_ptr<MarkdownImporter> m_markdownImporter;
};

} // namespace ondrix
