#include "Platform/Sound/InterfaceSound.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <canberra.h>
#include <cmath>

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

/// One context for the process, made on first use; it lives as long as the
/// process, like the desktop service connection it holds.
ca_context *interfaceSoundContext() {
    static ca_context *context = [] {
        ca_context *made = nullptr;
        if (ca_context_create(&made) != CA_SUCCESS)
            return static_cast<ca_context *>(nullptr);
        return made;
    }();
    return context;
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
    ca_context *context = interfaceSoundContext();
    if (!context || volume() <= 0)
        return;
    // The service takes its volume in decibels.
    const QByteArray decibels = QByteArray::number(20.0 * std::log10(double(volume())), 'f', 2);
    const QByteArray path = QFile::encodeName(m_filePath);
    // Without a sound server there is nothing to hear; that is no error here.
    (void)ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_CANBERRA_VOLUME,
                          decibels.constData(), CA_PROP_MEDIA_ROLE, "event", nullptr);
}

} // namespace platform
