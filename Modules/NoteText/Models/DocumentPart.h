#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QStringList>
#include <concepts>
#include <optional>
#include "OrvexFoundation/Core/Identifiable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

/// A part of a project tree: `Document`, `Section`, `Paragraph`, `Tag`,
/// `Person` or `Attachment`. Besides its identifier and property dictionary
/// it names the store that holds it: a project answers with its own
/// identifier, every part inside a project with that project's identifier.
template <typename T>
concept DocumentPart = orvex::Identifiable<T> && orvex::PropertyDictionaryTransformable<T> &&
                       requires(const T &part) {
                           { part.storeIdentifier() } -> std::convertible_to<std::optional<QString>>;
                       };

/// A fresh record identifier: the text of a new random UUID, 36 characters of
/// upper-case hexadecimal in groups of 8, 4, 4, 4 and 12 joined by hyphens.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString newRecordIdentifier();

/// A list of texts as record descriptions show it: in square brackets, each
/// text in double quotes (with quotes and backslashes escaped), separated by
/// a comma and a blank: ["a", "b"].
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString describedTextList(const QStringList &texts);

} // namespace ondrix
