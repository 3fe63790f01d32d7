/*
 * Computes where a set of drifting images stands at a given time, from a seed alone. The
 * constructor draws the sources, each with a place, a start time and a lifetime; particles() then
 * works out from these which births are alive and how each one looks. Nothing is carried from one
 * call to the next, so times can be asked for in any order and the same time gives the same
 * picture.
 */
#include "Sources/Overlay/ParachuteEmitter.h"

#include <cmath>

namespace ondrix {

namespace {

double parachuteUniform(std::mt19937 &generator, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(generator);
}

} // namespace

QList<QStringList> ParachuteEmitter::imageGroups(bool dark) {
    QList<QStringList> groups{
        {QStringLiteral("parachute_audio"), QStringLiteral("parachute_file"), QStringLiteral("parachute_image")},
        {QStringLiteral("parachute_presentation"), QStringLiteral("parachute_table")},
        {QStringLiteral("parachute_text"), QStringLiteral("parachute_url"), QStringLiteral("parachute_video")},
    };
    if (dark)
        for (auto &group : groups)
            for (auto &name : group)
                name += QStringLiteral("_dark");
    return groups;
}

ParachuteEmitter::ParachuteEmitter(std::uint32_t seed, double midX, bool dark, const std::function<bool(const QString &)> &imageExists)
    : m_seed(seed) {
    // One generator serves the whole layout, so adding, removing or reordering a draw changes
    // everything placed after it.
    std::mt19937 generator(seed);
    double t = 0;
    for (const QStringList &group : imageGroups(dark)) {
        // The whole group starts from one spot and lives equally long.
        double x = -parachuteUniform(generator, 30, 40);
        const double y = -parachuteUniform(generator, 200, 350);
        const double lifetime = parachuteUniform(generator, 40, 55);
        for (const QString &name : group) {
            // Skipped before any draw or step, so a missing image leaves no gap in its group.
            if (!imageExists(name))
                continue;
            m_sources.append(ParachuteEmitterSource{name, QPointF(midX + x, y), t, lifetime});
            // Steps to the right for the next image: offsets of -35, then 15, then 65 when both
            // steps are 50.
            x += parachuteUniform(generator, 40, 60);
            t += parachuteUniform(generator, 1, 5);
        }
        // Comes on top of the step after the group's last image, so the next group starts 16 to 25
        // later than that image.
        t += parachuteUniform(generator, 15, 20);
    }
}

QList<ParachuteParticle> ParachuteEmitter::particles(double time) const {
    QList<ParachuteParticle> result;
    const double interval = 1 / birthRate;
    for (int index = 0; index < m_sources.size(); ++index) {
        const auto &source = m_sources.at(index);
        if (time < source.beginTime)
            continue;
        // Births come at a steady rate from the emitter's start; each
        // particle draws its own variations from the seed and its number.
        const int lastBirth = int(std::floor((time - source.beginTime) / interval));
        // Starts near the oldest birth that can still be alive. With an interval of 10, a lifetime
        // of 45 and 100 elapsed, the loop runs from 5 to 10; birth 5 has age 50 and is dropped by
        // the test below, and births 6 to 10 remain.
        for (int birth = std::max(0, int(std::floor((time - source.beginTime - source.lifetime) / interval))); birth <= lastBirth;
             ++birth) {
            const double age = time - source.beginTime - birth * interval;
            if (age < 0 || age >= source.lifetime)
                continue;
            // Seeded afresh for each particle, so it gets the same speed, angle, spin and scale at
            // every time asked for and moves smoothly instead of jumping.
            std::mt19937 generator(m_seed ^ std::uint32_t(index * 7919 + birth * 104729 + 1));
            const double speed = velocity + parachuteUniform(generator, -velocityRange / 2, velocityRange / 2);
            const double angle = emissionLongitude + parachuteUniform(generator, -emissionRange / 2, emissionRange / 2);
            const double spin = parachuteUniform(generator, -spinRange / 2, spinRange / 2);
            const double startScale = scale + parachuteUniform(generator, -scaleRange / 2, scaleRange / 2);
            ParachuteParticle particle;
            particle.imageName = source.imageName;
            particle.position = QPointF(source.position.x() + speed * std::cos(angle) * age,
                                        source.position.y() + speed * std::sin(angle) * age + 0.5 * yAcceleration * age * age);
            // Clamped because a shrinking particle would otherwise reach a negative scale before
            // its lifetime ends.
            particle.scale = std::max(0.0, startScale + scaleSpeed * age);
            particle.alpha = std::clamp(1 + alphaSpeed * age, 0.0, 1.0);
            particle.rotation = spin * age;
            result.append(particle);
        }
    }
    return result;
}

} // namespace ondrix
