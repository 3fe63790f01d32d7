#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QString>
#include <functional>
#include <memory>
#include "Platform/CalendarStore/CalendarStoreTypes.h"

namespace platform {

class UserDefaults;

/// Whether the user let the program at events and at reminders. The answer
/// is kept in the settings given (in memory without them), starts out not
/// determined, and is asked for once through the host's prompt; without a
/// prompt a request answers the status already kept.
class ONDRIX_CALENDAR_STORE_EXPORT CalendarAccess {
public:
    /// Asks the user; calls `answer` once, on any thread.
    using Prompt = std::function<void(CalendarEntityType entityType, std::function<void(bool granted)> answer)>;

    explicit CalendarAccess(std::shared_ptr<UserDefaults> settings = nullptr);
    ~CalendarAccess();
    CalendarAccess(const CalendarAccess &) = delete;
    CalendarAccess &operator=(const CalendarAccess &) = delete;

    static QString settingsKey(CalendarEntityType entityType);

    [[nodiscard]] CalendarAuthorizationStatus status(CalendarEntityType entityType) const;
    void setStatus(CalendarEntityType entityType, CalendarAuthorizationStatus status);
    [[nodiscard]] bool isAuthorized(CalendarEntityType entityType) const {
        return status(entityType) == CalendarAuthorizationStatus::authorized;
    }

    void setPrompt(Prompt prompt);
    /// A status already determined answers without asking.
    void requestAccess(CalendarEntityType entityType, std::function<void(bool granted)> completion);

private:
    // Shared with a prompt's pending answer, which may come after the
    // access object is gone.
    struct State;
    std::shared_ptr<State> d;
};

} // namespace platform
