/*
 * Holds the life states of a project and their text forms: `rawValue` and `fromRawValue` convert
 * to and from the raw word, while `description` gives a separate wording for reading.
 */
#pragma once
#include <QString>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

/// The life state of a project. Any change between the states is allowed.
enum class DocumentStatus { ongoing, archived, hidden, markedDeleted };

[[nodiscard]] inline QString rawValue(DocumentStatus status) {
    switch (status) {
    case DocumentStatus::ongoing: return QStringLiteral("ongoing");
    case DocumentStatus::archived: return QStringLiteral("archived");
    case DocumentStatus::hidden: return QStringLiteral("hidden");
    case DocumentStatus::markedDeleted: return QStringLiteral("markedDeleted");
    }
    // Reached only by a value cast from outside the enumerators; the result is then a null string.
    return {};
}

[[nodiscard]] inline std::optional<DocumentStatus> fromRawValue(std::type_identity<DocumentStatus>,
                                                                const QString &rawValue) {
    // The candidates are listed by hand, so a new state has to be added here as well as to the
    // switch above.
    return orvex::caseWithRawValue(rawValue, {DocumentStatus::ongoing, DocumentStatus::archived, DocumentStatus::hidden,
                                              DocumentStatus::markedDeleted});
}

/// "ongoing", "archived", "hidden" or "deleted" (not localised).
[[nodiscard]] inline QString description(DocumentStatus status) {
    // Only this state differs from its raw value: "deleted" here, "markedDeleted" there.
    return status == DocumentStatus::markedDeleted ? QStringLiteral("deleted") : rawValue(status);
}

} // namespace ondrix
