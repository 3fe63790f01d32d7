#pragma once
#include "OndrixLibraryExport.h"
#include <memory>
#include "LibraryManager/LibraryService.h"

namespace ondrix {

class UIDatabase;

/// A service that works on top of the UI database (full-text search, undo,
/// the mirror): its update runs come after the UI database processed the
/// same update without error.
class ONDRIX_LIBRARY_EXPORT UIService : public LibraryService {
public:
    ~UIService() override;

    /// The UI database service of the library (`LibraryManager::uiDatabase()`);
    /// null when the library runs without one, which a UI service cannot work
    /// with.
    [[nodiscard]] virtual std::shared_ptr<UIDatabase> uiDatabase() const;

protected:
    UIService() = default;
};

} // namespace ondrix
