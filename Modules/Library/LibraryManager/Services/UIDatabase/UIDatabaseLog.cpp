/*
 * Creates the uiDatabase log channel on the first call and returns that same object afterwards.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseLog.h"

namespace ondrix {

const orvex::Logger::Channel &uiDatabaseLogChannel() {
    static const orvex::Logger::Channel uiDatabase(QStringLiteral("uiDatabase"));
    return uiDatabase;
}

} // namespace ondrix
