/*
 * Offers an importer under the evernote type; exporter() is not overridden, so it returns null as
 * in the base class.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <memory>
#include "ImportExport/IOComponent.h"

namespace ondrix {

// Enough for the unique_ptr member, as the constructor and destructor are defined out of line.
class EvernoteImporter;

/// Note-service exports: an importer only.
class ONDRIX_EXCHANGE_EXPORT IOComponentEvernote : public IOComponent {
public:
    static constexpr IOComponentType type = IOComponentType::evernote;

    explicit IOComponentEvernote(LibraryManager &libraryManager);
    ~IOComponentEvernote() override;

    [[nodiscard]] IOComponentType ioComponentType() const override { return type; }
    [[nodiscard]] Importer *importer() const override;

private:
    std::unique_ptr<EvernoteImporter> m_importer;
};

} // namespace ondrix
