/*
 * Keeps one process-wide provider function behind a mutex; each format lookup calls whichever
 * provider is installed at that moment.
 */
#include "LibraryManager/Services/MirrorService/MirrorFormat.h"

#include <mutex>

namespace ondrix {

namespace {

std::mutex &mirrorFormatProviderMutex() {
    static std::mutex mutex;
    return mutex;
}

// The returned reference may be used only while the mutex is held.
MirrorFormatProvider &installedMirrorFormatProvider() {
    static MirrorFormatProvider provider;
    return provider;
}

} // namespace

MirrorFormat::~MirrorFormat() = default;

void setMirrorFormatProvider(MirrorFormatProvider provider) {
    const std::lock_guard lock(mirrorFormatProviderMutex());
    installedMirrorFormatProvider() = std::move(provider);
}

std::shared_ptr<MirrorFormat> mirrorFormat(LibraryManager &libraryManager, IOComponentType type) {
    MirrorFormatProvider provider;
    {
        // Copied under the lock but called after its release, so a provider that calls back into
        // these functions does not deadlock.
        const std::lock_guard lock(mirrorFormatProviderMutex());
        provider = installedMirrorFormatProvider();
    }
    return provider ? provider(libraryManager, type) : nullptr;
}

} // namespace ondrix
