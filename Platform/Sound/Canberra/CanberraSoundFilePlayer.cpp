#include <QByteArray>
#include <QFile>
#include <canberra.h>
#include <cmath>
#include "Platform/Sound/SoundFilePlayer.h"

namespace platform {

namespace {

/// One context for the process, made on first use; it lives as long as the
/// process, like the desktop service connection it holds.
ca_context *canberraSoundContext() {
    static ca_context *context = [] {
        ca_context *made = nullptr;
        if (ca_context_create(&made) != CA_SUCCESS)
            return static_cast<ca_context *>(nullptr);
        return made;
    }();
    return context;
}

/// Sounds through libcanberra.
class CanberraSoundFilePlayer final : public SoundFilePlayer {
public:
    void play(const QString &filePath, float volume) const override {
        ca_context *context = canberraSoundContext();
        if (!context || !(volume > 0))
            return;
        // The service takes its volume in decibels.
        const QByteArray decibels = QByteArray::number(20.0 * std::log10(double(volume)), 'f', 2);
        const QByteArray path = QFile::encodeName(filePath);
        // Without a sound server there is nothing to hear; that is no error here.
        (void)ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_CANBERRA_VOLUME,
                              decibels.constData(), CA_PROP_MEDIA_ROLE, "event", nullptr);
    }
};

} // namespace

} // namespace platform

/// What the platform calls when it loads this module, the first time a sound
/// is played.
extern "C" Q_DECL_EXPORT platform::SoundFilePlayer *ondrixMakeSoundFilePlayer() {
    return new platform::CanberraSoundFilePlayer;
}
