/*
 * Keeps the one installed factory behind a mutex; make copies it under the lock but runs the copy
 * after releasing it, so a factory may itself call setFactory without deadlock, and returns null
 * when none is set.
 */
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"

#include <mutex>

namespace ondrix {

namespace {

struct FactorySlot {
    std::mutex mutex;
    CalendarNoteStore::Factory factory;
};

FactorySlot &factorySlot() {
    static FactorySlot slot;
    return slot;
}

} // namespace

CalendarNoteStore::~CalendarNoteStore() = default;

void CalendarNoteStore::setFactory(Factory factory) {
    std::lock_guard lock(factorySlot().mutex);
    factorySlot().factory = std::move(factory);
}

CalendarNoteStore::Factory CalendarNoteStore::factory() {
    std::lock_guard lock(factorySlot().mutex);
    return factorySlot().factory;
}

std::unique_ptr<CalendarNoteStore> CalendarNoteStore::make(LibraryManager &library) {
    const Factory made = factory();
    return made ? made(library) : nullptr;
}

} // namespace ondrix
