#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <random>

namespace ondrix {

/// One falling-and-drifting parachute source of the welcome overlay, in the
/// coordinates of the scene with y growing upwards (the scene's bottom is 0),
/// as the overlay's emitters were designed.
struct ONDRIX_SHARE_KIT_EXPORT ParachuteEmitterSource {
    QString imageName;
    QPointF position;
    double beginTime = 0;  // seconds after the overlay appeared
    double lifetime = 0;   // seconds a parachute lives
};

/// One parachute at a moment.
struct ONDRIX_SHARE_KIT_EXPORT ParachuteParticle {
    QString imageName;
    QPointF position;  // y upwards
    double scale = 0;
    double alpha = 0;
    double rotation = 0;
};

/// The parachute emitters of the welcome overlay: three groups of images,
/// each group released together from a random spot with random spacing,
/// and the particles they give off. Every random value comes from one
/// seeded generator, so a seed gives the same sky every time.
class ONDRIX_SHARE_KIT_EXPORT ParachuteEmitter {
public:
    // The fixed cell of every emitter.
    static constexpr double birthRate = 0.025;  // per second
    static constexpr double velocity = 35;
    static constexpr double velocityRange = 10;
    static constexpr double emissionLongitude = 1.5707963267948966;  // straight up
    static constexpr double emissionRange = 0.2617993877991494;      // π / 12
    static constexpr double spinRange = 0.01;
    static constexpr double yAcceleration = -0.02;
    static constexpr double alphaSpeed = -0.01;
    static constexpr double scale = 0.75;
    static constexpr double scaleSpeed = -0.022;
    static constexpr double scaleRange = 0.025;

    /// The three image groups, light names; the dark scene adds "_dark".
    [[nodiscard]] static QList<QStringList> imageGroups(bool dark);

    /// Lays out the emitters over a scene whose horizontal middle is `midX`;
    /// images `imageExists` denies are left out without moving the others.
    ParachuteEmitter(std::uint32_t seed, double midX, bool dark, const std::function<bool(const QString &)> &imageExists);

    [[nodiscard]] const QList<ParachuteEmitterSource> &sources() const { return m_sources; }
    /// Every live parachute `time` seconds after the overlay appeared.
    [[nodiscard]] QList<ParachuteParticle> particles(double time) const;

private:
    std::uint32_t m_seed;
    QList<ParachuteEmitterSource> m_sources;
};

} // namespace ondrix
