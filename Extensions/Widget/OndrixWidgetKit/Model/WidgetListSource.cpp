/*
 * Derives the list file's name from the source's case and, for notes and projects, its identifier.
 */
#include "OndrixWidgetKit/Model/WidgetListSource.h"

#include "Core/FileURL.h"

namespace ondrix {

std::optional<QString> WidgetListSource::fileName() const {
    const QLatin1String extension(".json");
    switch (m_case) {
    case Case::upcoming: return QStringLiteral("Upcoming") + extension;
    case Case::note:
    case Case::project:
        // Tests the bare identifier, since a prefix would hide a name such as "..".
        if (!isSafePathComponent(m_identifier))
            return std::nullopt;
        return (m_case == Case::note ? QStringLiteral("Note_") : QStringLiteral("Project_")) + m_identifier + extension;
    }
    return std::nullopt;
}

} // namespace ondrix
