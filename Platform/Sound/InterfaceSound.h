#pragma once
#include "OndrixSoundExport.h"
#include <QString>
#include <memory>

namespace platform {

/// A short sound of the user interface (a click, a tick), played without
/// waiting for it to end. Main thread only.
class ONDRIX_SOUND_EXPORT InterfaceSound {
public:
    InterfaceSound() = default;
    InterfaceSound(const InterfaceSound &) = delete;
    InterfaceSound &operator=(const InterfaceSound &) = delete;
    virtual ~InterfaceSound();

    /// From 0 (silent) to 1 (as recorded).
    [[nodiscard]] float volume() const { return m_volume; }
    void setVolume(float volume);

    virtual void play() = 0;

private:
    float m_volume = 1;
};

/// A sound of the desktop's sound theme, played through the desktop's event
/// sound service.
class ONDRIX_SOUND_EXPORT SystemSound : public InterfaceSound {
public:
    explicit SystemSound(QString filePath);

    /// The theme's sound of that name, or of the name the desktop gives the
    /// same sound ("Tink" is a toggle's click); none when the theme has no
    /// such sound.
    [[nodiscard]] static std::shared_ptr<SystemSound> named(const QString &name);

    [[nodiscard]] const QString &filePath() const { return m_filePath; }
    void play() override;

private:
    QString m_filePath;
};

} // namespace platform
