#pragma once
#include "OndrixPlatformExport.h"
#include <QFlags>
#include <QMetaType>
#include <QString>

namespace platform {

enum class FontTrait : unsigned {
    bold = 1u << 1,
    italic = 1u << 0,
    monospace = 1u << 10,
};
Q_DECLARE_FLAGS(FontTraits, FontTrait)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontTraits)

/// A font as text attributes carry it: a family (empty for the system
/// font), a size in points, traits and a weight from -1 (thinnest) to 1
/// (heaviest), 0 being regular. A plain value; drawing code turns it into
/// the drawing library's font at paint time.
class ONDRIX_PLATFORM_EXPORT Font {
public:
    /// The weights of the platform's named weights.
    static constexpr double regularWeight = 0.0;
    static constexpr double mediumWeight = 0.23;
    static constexpr double semiboldWeight = 0.3;
    static constexpr double boldWeight = 0.4;

    Font() = default;
    Font(QString family, double size, FontTraits traits = {}, double weight = regularWeight);

    /// The system's user-interface font.
    static Font systemFont(double size, double weight = regularWeight);
    /// The system's fixed-pitch font.
    static Font monospacedSystemFont(double size, double weight = regularWeight);

    [[nodiscard]] QString family() const { return m_family; }
    [[nodiscard]] bool isSystemFont() const { return m_family.isEmpty(); }
    [[nodiscard]] double pointSize() const { return m_size; }
    [[nodiscard]] FontTraits traits() const { return m_traits; }
    [[nodiscard]] double weight() const { return m_weight; }

    [[nodiscard]] Font withSize(double size) const;
    /// The same font with traits added (bold also raises the weight to bold).
    [[nodiscard]] Font addingTraits(FontTraits traits) const;
    /// The same font without the traits (without bold the weight is regular).
    [[nodiscard]] Font removingTraits(FontTraits traits) const;

    [[nodiscard]] QString description() const;

    friend bool operator==(const Font &, const Font &) = default;

private:
    QString m_family;
    double m_size = 12;
    FontTraits m_traits;
    double m_weight = regularWeight;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Font)
