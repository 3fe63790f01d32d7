#include "LibraryManager/Services/Undo/UndoService.h"

namespace ondrix {

UndoService::~UndoService() = default;

} // namespace ondrix
