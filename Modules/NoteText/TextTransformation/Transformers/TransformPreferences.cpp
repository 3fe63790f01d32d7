/*
 * Keeps one process-wide preferences provider behind a mutex, so it can be installed on one thread
 * and fetched on another.
 */
#include "TextTransformation/Transformers/TransformPreferences.h"

#include <mutex>

namespace ondrix {

namespace {

struct StandardTransformPreferences {
    std::mutex mutex;
    std::shared_ptr<TransformPreferences> preferences;
};

StandardTransformPreferences &standardTransformPreferences() {
    // Built on the first call, so a provider can be installed during static initialisation,
    // whatever the order of the units.
    static StandardTransformPreferences state;
    return state;
}

} // namespace

TransformPreferences::~TransformPreferences() = default;

std::shared_ptr<TransformPreferences> TransformPreferences::standard() {
    StandardTransformPreferences &state = standardTransformPreferences();
    std::lock_guard lock(state.mutex);
    // The copy is made under the lock and keeps the provider alive if another is installed
    // meanwhile.
    return state.preferences;
}

void TransformPreferences::setStandard(std::shared_ptr<TransformPreferences> preferences) {
    StandardTransformPreferences &state = standardTransformPreferences();
    std::lock_guard lock(state.mutex);
    state.preferences = std::move(preferences);
}

} // namespace ondrix
