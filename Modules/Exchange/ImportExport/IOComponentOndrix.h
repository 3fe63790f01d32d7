/*
 * Pairs the exporter and importer of one format family in a component that owns both and hands
 * them out as plain base pointers.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <memory>
#include "ImportExport/IOComponent.h"

namespace ondrix {

class OndrixFileExporter;
class OndrixFileImporter;

/// The own archive: its exporter and its importer (reidentifying).
class ONDRIX_EXCHANGE_EXPORT IOComponentOndrix : public IOComponent {
public:
    static constexpr IOComponentType type = IOComponentType::ondrix;

    explicit IOComponentOndrix(LibraryManager &libraryManager);
    // Defined out of line because deleting through the unique_ptr members needs the complete
    // exporter and importer types, which are only forward declared here.
    ~IOComponentOndrix() override;

    [[nodiscard]] IOComponentType ioComponentType() const override { return type; }
    [[nodiscard]] Exporter *exporter() const override;
    [[nodiscard]] Importer *importer() const override;

private:
    std::unique_ptr<OndrixFileExporter> m_ondrixExporter;
    std::unique_ptr<OndrixFileImporter> m_ondrixImporter;
};

} // namespace ondrix
