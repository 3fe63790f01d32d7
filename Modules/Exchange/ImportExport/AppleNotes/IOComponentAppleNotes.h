/*
 * Presents the notes importer as a component that owns it from construction to destruction.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <memory>
#include "ImportExport/IOComponent.h"

namespace ondrix {

// A declaration is enough here because the constructor and destructor are defined in the source
// file.
class AppleNotesImporter;

/// The notes application: an importer only.
class ONDRIX_EXCHANGE_EXPORT IOComponentAppleNotes : public IOComponent {
public:
    static constexpr IOComponentType type = IOComponentType::appleNotes;

    explicit IOComponentAppleNotes(LibraryManager &libraryManager);
    ~IOComponentAppleNotes() override;

    [[nodiscard]] IOComponentType ioComponentType() const override { return type; }
    // The component keeps ownership, so the pointer must not outlive it or be deleted by the
    // caller.
    [[nodiscard]] Importer *importer() const override;

private:
    std::unique_ptr<AppleNotesImporter> m_importer;
};

} // namespace ondrix
