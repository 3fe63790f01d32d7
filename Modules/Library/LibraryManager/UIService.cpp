/*
 * Asks the library manager for the UI database on each call, so no pointer is kept here.
 */
#include "LibraryManager/UIService.h"

#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"

namespace ondrix {

UIService::~UIService() = default;

std::shared_ptr<UIDatabase> UIService::uiDatabase() const {
    return libraryManager().uiDatabase();
}

} // namespace ondrix
