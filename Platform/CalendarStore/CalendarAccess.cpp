#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/Defaults/UserDefaults.h"

#include <mutex>

namespace platform {

struct CalendarAccess::State {
    std::shared_ptr<UserDefaults> settings;
    std::mutex mutex;
    CalendarAuthorizationStatus inMemory[2] = {CalendarAuthorizationStatus::notDetermined,
                                               CalendarAuthorizationStatus::notDetermined};
    std::shared_ptr<const Prompt> prompt;

    CalendarAuthorizationStatus status(CalendarEntityType entityType) {
        std::lock_guard lock(mutex);
        if (!settings)
            return inMemory[static_cast<int>(entityType)];
        // A value out of range (a hand-edited file) reads as not determined,
        // so the user is asked again rather than let in.
        const qint64 raw = settings->integer(settingsKey(entityType));
        if (raw < 0 || raw > static_cast<qint64>(CalendarAuthorizationStatus::authorized))
            return CalendarAuthorizationStatus::notDetermined;
        return static_cast<CalendarAuthorizationStatus>(raw);
    }

    void setStatus(CalendarEntityType entityType, CalendarAuthorizationStatus status) {
        std::lock_guard lock(mutex);
        if (settings)
            settings->set(static_cast<qint64>(status), settingsKey(entityType));
        else
            inMemory[static_cast<int>(entityType)] = status;
    }
};

CalendarAccess::CalendarAccess(std::shared_ptr<UserDefaults> settings) : d(std::make_shared<State>()) {
    d->settings = std::move(settings);
}

CalendarAccess::~CalendarAccess() = default;

QString CalendarAccess::settingsKey(CalendarEntityType entityType) {
    return entityType == CalendarEntityType::event ? QStringLiteral("calendarStoreEventAccess")
                                                   : QStringLiteral("calendarStoreReminderAccess");
}

CalendarAuthorizationStatus CalendarAccess::status(CalendarEntityType entityType) const {
    return d->status(entityType);
}

void CalendarAccess::setStatus(CalendarEntityType entityType, CalendarAuthorizationStatus status) {
    d->setStatus(entityType, status);
}

void CalendarAccess::setPrompt(Prompt prompt) {
    std::lock_guard lock(d->mutex);
    d->prompt = prompt ? std::make_shared<const Prompt>(std::move(prompt)) : nullptr;
}

void CalendarAccess::requestAccess(CalendarEntityType entityType, std::function<void(bool granted)> completion) {
    const CalendarAuthorizationStatus current = d->status(entityType);
    std::shared_ptr<const Prompt> prompt;
    {
        std::lock_guard lock(d->mutex);
        prompt = d->prompt;
    }
    if (current != CalendarAuthorizationStatus::notDetermined || !prompt) {
        completion(current == CalendarAuthorizationStatus::authorized);
        return;
    }
    (*prompt)(entityType, [state = d, entityType, completion = std::move(completion)](bool granted) {
        state->setStatus(entityType,
                         granted ? CalendarAuthorizationStatus::authorized : CalendarAuthorizationStatus::denied);
        completion(granted);
    });
}

} // namespace platform
