#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <memory>

namespace platform {

/// Plays sound files through the desktop's event sound service, without
/// waiting for them to end. The player brings libcanberra and the sound
/// server's client, so it lives in a module of its own (OndrixSound) that is
/// loaded the first time a sound is played: a program that never clicks never
/// loads them. Where the module is missing, sounds are silent.
class ONDRIX_PLATFORM_EXPORT SoundFilePlayer {
public:
    SoundFilePlayer() = default;
    SoundFilePlayer(const SoundFilePlayer &) = delete;
    SoundFilePlayer &operator=(const SoundFilePlayer &) = delete;
    virtual ~SoundFilePlayer();

    /// Plays the file at `volume`, from 0 (silent) to 1 (as recorded). A
    /// sound that cannot be heard (no sound server) is no error.
    virtual void play(const QString &filePath, float volume) const = 0;

    /// The installed player, the module's unless another was installed; null
    /// when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const SoundFilePlayer> installed();
    /// Installs a player (null removes it) and returns the one it replaces,
    /// the module's if none was installed before.
    static std::shared_ptr<const SoundFilePlayer> install(std::shared_ptr<const SoundFilePlayer> player);
};

} // namespace platform
