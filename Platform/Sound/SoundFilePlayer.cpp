#include "Platform/Sound/SoundFilePlayer.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

namespace {

/// Never destroyed: a sound may still be asked for while the process ends.
OptionalModuleInstallation<SoundFilePlayer> &installedSoundFilePlayer() {
    static auto *installation = new OptionalModuleInstallation<SoundFilePlayer>("OndrixSound", "ondrixMakeSoundFilePlayer");
    return *installation;
}

} // namespace

SoundFilePlayer::~SoundFilePlayer() = default;

std::shared_ptr<const SoundFilePlayer> SoundFilePlayer::installed() {
    return installedSoundFilePlayer().installed();
}

std::shared_ptr<const SoundFilePlayer> SoundFilePlayer::install(std::shared_ptr<const SoundFilePlayer> player) {
    return installedSoundFilePlayer().install(std::move(player));
}

} // namespace platform
