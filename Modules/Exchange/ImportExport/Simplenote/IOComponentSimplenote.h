/*
 * Declares the component that offers the importer to the import and export machinery; it owns the
 * importer and lends it out as a raw pointer.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <memory>
#include "ImportExport/IOComponent.h"

namespace ondrix {

class SimplenoteImporter;

/// Plain-text note exports: an importer only.
class ONDRIX_EXCHANGE_EXPORT IOComponentSimplenote : public IOComponent {
public:
    // Usable without an instance, and ioComponentType() returns the same value.
    static constexpr IOComponentType type = IOComponentType::simplenote;

    explicit IOComponentSimplenote(LibraryManager &libraryManager);
    ~IOComponentSimplenote() override;

    [[nodiscard]] IOComponentType ioComponentType() const override { return type; }
    [[nodiscard]] Importer *importer() const override;

private:
    std::unique_ptr<SimplenoteImporter> m_importer;
};

} // namespace ondrix
