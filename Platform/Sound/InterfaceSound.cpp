#include "Platform/Sound/InterfaceSound.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include "Platform/Sound/SoundFilePlayer.h"

namespace platform {

namespace {

/// The desktop sound theme's names for the interface sounds callers
/// ask for by their short names, in order of preference; the last is the
/// short click every freedesktop theme ships.
QStringList soundNamesFor(const QString &name) {
    static const QHash<QString, QStringList> equivalents{
        {QStringLiteral("Tink"), {QStringLiteral("button-toggle-on"), QStringLiteral("audio-volume-change")}},
        {QStringLiteral("Pop"), {QStringLiteral("button-pressed"), QStringLiteral("audio-volume-change")}},
    };
    QStringList names{name};
    names.append(equivalents.value(name));
    return names;
}

QString soundThemeFile(const QString &soundName) {
    // Only plain sound names: nothing that leaves the theme folder.
    if (soundName.isEmpty() || soundName.contains(u'/') || soundName.startsWith(u'.'))
        return {};
    // The XDG data folders (XDG_DATA_HOME, then XDG_DATA_DIRS), most personal first.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        for (const char *extension : {".oga", ".ogg", ".wav"}) {
            const QString path = folder + QStringLiteral("/sounds/freedesktop/stereo/") + soundName +
                                 QLatin1String(extension);
            if (QFileInfo(path).isFile())
                return path;
        }
    return {};
}

} // namespace

InterfaceSound::~InterfaceSound() = default;

void InterfaceSound::setVolume(float volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

SystemSound::SystemSound(QString filePath) : m_filePath(std::move(filePath)) {}

std::shared_ptr<SystemSound> SystemSound::named(const QString &name) {
    for (const QString &soundName : soundNamesFor(name)) {
        const QString path = soundThemeFile(soundName);
        if (!path.isEmpty())
            return std::make_shared<SystemSound>(path);
    }
    return nullptr;
}

void SystemSound::play() {
    if (volume() <= 0)
        return;
    if (const std::shared_ptr<const SoundFilePlayer> player = SoundFilePlayer::installed())
        player->play(m_filePath, volume());
}

} // namespace platform
