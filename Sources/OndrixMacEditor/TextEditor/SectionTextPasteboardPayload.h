#pragma once
#include "OndrixMacEditorExport.h"
#include <QVariant>
#include <optional>

namespace ondrix {

class Section;

/// The note-text payload as a property list: a note's property dictionary
/// with its paragraphs, where each paragraph's formatted text (which no
/// property list can hold) travels as its keyed archive.
namespace SectionTextPasteboardPayload {

/// None when the dictionary holds a value with no stored form.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<QVariant> propertyList(const QVariantMap &sectionDictionary);

/// The note property dictionary of a payload from any program: a
/// dictionary whose paragraphs, when present, are a list of dictionaries
/// with readable texts (through the closed keyed-archive reader). None for
/// anything else.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<QVariantMap> sectionDictionary(const QVariant &propertyList);

/// The note of a payload from any program; none when it is no note.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<Section> section(const QVariant &propertyList);

} // namespace SectionTextPasteboardPayload

} // namespace ondrix
