// The entry through which the calendar store's interface makes stores of
// this library once it has loaded it.
#include <QtGlobal>
#include "Platform/CalendarStore/CalendarFolderStoreMaker.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"

namespace platform {

namespace {

class VdirCalendarStoreMaker final : public CalendarFolderStoreMaker {
public:
    std::shared_ptr<CalendarStore> makeStore(const UserDefaults &settings,
                                             std::shared_ptr<CalendarAccess> access) const override {
        VdirCalendarStoreConfiguration configuration;
        configuration.roots = VdirCalendarStore::configuredRoots(settings);
        auto store = std::make_shared<VdirCalendarStore>(std::move(configuration), std::move(access));
        // Without a folder yet nothing is watched; every read then looks at
        // the folders again, so a folder made later is still seen.
        (void)store->startWatching();
        return store;
    }
};

} // namespace

} // namespace platform

extern "C" Q_DECL_EXPORT platform::CalendarFolderStoreMaker *ondrixMakeCalendarFolderStoreMaker() {
    return new platform::VdirCalendarStoreMaker();
}
