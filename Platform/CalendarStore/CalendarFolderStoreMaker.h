#pragma once
#include "OndrixCalendarStoreExport.h"
#include <memory>

namespace platform {

class CalendarAccess;
class CalendarStore;
class UserDefaults;

/// Makes the calendar store over the user's calendar folders: those the
/// settings list, else the default folder, watched for changes by other
/// programs. That store reads and writes iCalendar files with libical, so it
/// lives in a library of its own (OndrixVdirCalendarStore) that is loaded the
/// first time a maker is asked for: a program that never reads a calendar,
/// such as an automation link that writes notes, never loads it. Where the
/// library is missing there is no maker, and so no calendar store.
class ONDRIX_CALENDAR_STORE_EXPORT CalendarFolderStoreMaker {
public:
    CalendarFolderStoreMaker() = default;
    CalendarFolderStoreMaker(const CalendarFolderStoreMaker &) = delete;
    CalendarFolderStoreMaker &operator=(const CalendarFolderStoreMaker &) = delete;
    virtual ~CalendarFolderStoreMaker();

    /// A new store over the folders `settings` name, with `access` holding
    /// the user's answers.
    [[nodiscard]] virtual std::shared_ptr<CalendarStore> makeStore(const UserDefaults &settings,
                                                                   std::shared_ptr<CalendarAccess> access) const = 0;

    /// The installed maker, the library's unless another was installed; null
    /// when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const CalendarFolderStoreMaker> installed();
    /// Installs a maker (null removes it) and returns the one it replaces,
    /// the library's if none was installed before.
    static std::shared_ptr<const CalendarFolderStoreMaker> install(std::shared_ptr<const CalendarFolderStoreMaker> maker);
};

} // namespace platform
