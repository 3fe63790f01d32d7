#include "LibraryManager/Services/Undo/UndoService.h"

namespace ondrix {

UndoService::~UndoService() = default;

void UndoService::changeActiveUndoDisableCount(int by) {
    const std::lock_guard lock(m_disableCountMutex);
    setActiveUndoDisableCount(activeUndoDisableCount() + by);
}

} // namespace ondrix
