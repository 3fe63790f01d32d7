#pragma once
#include <QString>

namespace ondrix {

/// The top-level keys of an own archive's data file.
enum class OndrixFileKey { exportContext, sections, document };

[[nodiscard]] inline QString rawValue(OndrixFileKey key) {
    switch (key) {
    case OndrixFileKey::exportContext: return QStringLiteral("exportContext");
    case OndrixFileKey::sections: return QStringLiteral("sections");
    case OndrixFileKey::document: return QStringLiteral("document");
    }
    return {};
}

/// Entry names of the own archive.
namespace OndrixArchiveLayout {
inline const QString root = QStringLiteral("Archive/");
inline const QString attachments = QStringLiteral("Archive/Attachments/");
inline const QString dataFile = QStringLiteral("Archive/Data.json");
} // namespace OndrixArchiveLayout

} // namespace ondrix
