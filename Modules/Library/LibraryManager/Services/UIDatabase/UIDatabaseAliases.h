#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/DocumentParts.h"

namespace ondrix {

class Alias;
class Section;
class Template;
class UIDatabase;

// Finding notes by former identifiers and through their templates. Reads
// never throw: an error is logged and counts as nothing found.

/// The aliases whose `originalIdentifier` is the identifier, in fetch order.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Alias> aliases(UIDatabase &database, const QString &forIdentifier);
/// The target of the first alias of the identifier; one step only.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QString> resolveAlias(UIDatabase &database, const QString &withIdentifier);
/// The note of the identifier, or the one its aliases lead to. Aliases
/// arrive from other devices, so a chain that comes back to an identifier
/// already visited ends the walk with nothing.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Section> resolvedSection(UIDatabase &database, const QString &withIdentifier,
                                                     DocumentParts including);
/// The template the note was made from.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Template> templateOf(UIDatabase &database, const Section &section);
/// The new notes that follow the note in its template; none without one.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> nextTemplateSections(UIDatabase &database, const Section &section, DocumentParts including);

} // namespace ondrix
