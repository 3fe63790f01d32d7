/*
 * Holds the kinds of a project and converts them to and from their raw words, which are spelled
 * like the enumerators.
 */
#pragma once
#include <QString>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

/// The kind of a project.
enum class DocumentType { generic, meeting, project, event };

[[nodiscard]] inline QString rawValue(DocumentType type) {
    switch (type) {
    case DocumentType::generic: return QStringLiteral("generic");
    case DocumentType::meeting: return QStringLiteral("meeting");
    case DocumentType::project: return QStringLiteral("project");
    case DocumentType::event: return QStringLiteral("event");
    }
    // A value cast from outside the enumerators ends here as a null string.
    return {};
}

[[nodiscard]] inline std::optional<DocumentType> fromRawValue(std::type_identity<DocumentType>, const QString &rawValue) {
    // A kind left out of this list would still be written by `rawValue` but would not be a
    // candidate when read back.
    return orvex::caseWithRawValue(rawValue,
                                   {DocumentType::generic, DocumentType::meeting, DocumentType::project, DocumentType::event});
}

} // namespace ondrix
