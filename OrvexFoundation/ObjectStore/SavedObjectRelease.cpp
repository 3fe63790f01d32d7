#include "OrvexFoundation/ObjectStore/SavedObjectRelease.h"
#include <system_error>
#include "OrvexFoundation/ObjectStore/ManagedObject.h"

namespace orvex {

void SavedObjectRelease::release(std::vector<std::shared_ptr<ManagedObject>> &&objects, QVariantList &&lists) {
    wait();
    struct Held {
        std::vector<std::shared_ptr<ManagedObject>> objects;
        QVariantList lists;
    };
    auto held = std::make_unique<Held>(Held{std::move(objects), std::move(lists)});
    try {
        m_thread = std::thread([held = std::move(held)]() mutable { held.reset(); });
    } catch (const std::system_error &) {
        // No thread to be had: the references go here, as after any save.
    }
}

} // namespace orvex
