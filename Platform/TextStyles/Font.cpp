/*
 * Builds fonts as plain values and derives changed copies, leaving the original untouched. Its
 * methods keep the bold trait and the numeric weight in step.
 */
#include "Platform/TextStyles/Font.h"

namespace platform {

Font::Font(QString family, double size, FontTraits traits, double weight)
    : m_family(std::move(family)), m_size(size), m_traits(traits), m_weight(weight) {}

Font Font::systemFont(double size, double weight) {
    // The empty family marks the system font; weight 0.4 sets the bold trait, 0.3 does not.
    return Font(QString(), size, weight >= boldWeight ? FontTraits(FontTrait::bold) : FontTraits(), weight);
}

Font Font::monospacedSystemFont(double size, double weight) {
    Font font = systemFont(size, weight);
    font.m_family = QStringLiteral("monospace");
    font.m_traits |= FontTrait::monospace;
    return font;
}

Font Font::withSize(double size) const {
    Font font = *this;
    font.m_size = size;
    return font;
}

Font Font::addingTraits(FontTraits traits) const {
    Font font = *this;
    font.m_traits |= traits;
    // Raises a lighter weight but never lowers a heavier one: 0.23 becomes 0.4, 0.6 stays.
    if (traits.testFlag(FontTrait::bold) && font.m_weight < boldWeight)
        font.m_weight = boldWeight;
    return font;
}

Font Font::removingTraits(FontTraits traits) const {
    Font font = *this;
    font.m_traits &= ~traits;
    // Any weight is dropped here, not just the bold one.
    if (traits.testFlag(FontTrait::bold))
        font.m_weight = regularWeight;
    return font;
}

QString Font::description() const {
    return QStringLiteral("Font(%1 %2pt traits %3 weight %4)")
        .arg(isSystemFont() ? QStringLiteral("system") : m_family)
        .arg(m_size)
        .arg(m_traits.toInt())
        .arg(m_weight);
}

} // namespace platform
