#pragma once
#include "OndrixListsExport.h"
#include <memory>
#include <optional>
#include "Automation/Automation.h"

namespace ondrix {

class AutomationEventCalendar;
class Category;
class DataSourceStack;
class Document;
class Section;

// The automations that write to the library. Each builds or changes its
// records in memory, writes them into the UI database, saves it under a
// context whose source is the stack, and, when asked, selects the result in
// the window. Nothing written is undone when a later step fails.

/// A new category, named by a title or category target, else untitled.
ONDRIX_LISTS_EXPORT Category createCategory(const std::shared_ptr<DataSourceStack> &stack, const std::optional<Automation::Target> &target);
/// A new project titled by the last non-empty title change, filed under
/// the category the target names (none when it names none).
ONDRIX_LISTS_EXPORT Document createProject(const std::shared_ptr<DataSourceStack> &stack, const std::optional<Automation::Target> &target,
                       const Automation::DocumentUpdate &content, bool select);
/// A new note in the project the target names: a regular note, or the note
/// the template makes (on the Ondrix list), then the content applied.
ONDRIX_LISTS_EXPORT Section createNote(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &in,
                   const Automation::SectionUpdate &content, const std::optional<Automation::Target> &templateTarget,
                   bool select, AutomationEventCalendar *eventCalendar);
/// The note the target names with the content added after its paragraphs,
/// moved to its place by date when its days changed.
ONDRIX_LISTS_EXPORT Section appendToNote(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target,
                     const Automation::SectionUpdate &content, bool select, AutomationEventCalendar *eventCalendar);
/// The same with the content's text replacing the note's (the old
/// paragraphs are kept, marked deleted).
ONDRIX_LISTS_EXPORT Section replaceNote(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target,
                    const Automation::SectionUpdate &content, bool select, AutomationEventCalendar *eventCalendar);

} // namespace ondrix
