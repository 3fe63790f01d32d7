/*
 * Formats a colour's components as text, alpha last.
 */
#include "Platform/TextStyles/Color.h"

namespace platform {

QString Color::description() const {
    return QStringLiteral("Color(%1, %2, %3, %4)").arg(m_red).arg(m_green).arg(m_blue).arg(m_alpha);
}

} // namespace platform
