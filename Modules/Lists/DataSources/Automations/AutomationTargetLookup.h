#pragma once
#include "OndrixListsExport.h"
#include <optional>
#include "Automation/Automation.h"

namespace ondrix {

class Category;
class Document;
class Section;
class SmartOverview;
class UIDatabase;

// Finding the record an automation names. A lookup never fails: it gives
// the record or none, and the caller decides which error that is. Titles
// and names are compared exactly (letter case included) and reach the
// database only as bound values. When several records carry one title, the
// first the database yields is taken; no order is asked for.

/// The project of an identifier, title or project target; for a note
/// target, the project it names. Fetched with its notes, or without them
/// when `withNotes` is false.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<Document> projectFor(UIDatabase &database, const Automation::Target &target,
                                                                  bool withNotes = true);
/// The smart overview of an identifier, title or project target.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<SmartOverview> smartOverviewFor(UIDatabase &database, const Automation::Target &target);
/// The note of an identifier (template notes included), title (never a
/// template note), note-in-project or template target, with its paragraphs,
/// people, tags and attachments.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<Section> noteFor(UIDatabase &database, const Automation::Target &target);
/// The category of an identifier, title or category target; for a project
/// or note target, the category the named project is filed under.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<Category> categoryMatching(UIDatabase &database, const Automation::Target &target);

} // namespace ondrix
