#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "Models/SearchTerm.h"

namespace ondrix {

/// A change a window's note list must perform.
class ONDRIX_LISTS_EXPORT SectionListUpdate {
public:
    struct ReloadAll { bool animated = false; };
    struct Reload { QStringList sectionIdentifiers; bool animated = false; };
    struct Move { QStringList sectionIdentifiers; };
    struct Merge { QStringList sectionIdentifiers; };
    struct Edit { QString sectionIdentifier; bool startingAtTitle = false; };
    struct Select { QStringList sectionIdentifiers; bool scrollToVisible = false; bool animated = false; };
    struct SelectText { SectionTextSelectionState selectionState; };
    struct Show { SearchMatch match; };
    struct Scroll { SectionListScrollLocation location; bool animated = false; };
    using Value = std::variant<ReloadAll, Reload, Move, Merge, Edit, Select, SelectText, Show, Scroll>;

    /// An update is its case: `SectionListUpdate(SectionListUpdate::Move{identifiers})`.
    template <typename Case>
        requires std::is_constructible_v<Value, Case>
    SectionListUpdate(Case update) : m_value(std::move(update)) {}   // NOLINT(google-explicit-constructor)

    [[nodiscard]] const Value &value() const { return m_value; }
    template <typename Case>
    [[nodiscard]] const Case *as() const { return std::get_if<Case>(&m_value); }

    [[nodiscard]] bool isAnimated() const;
    /// reloadAll 1000, reload 900, move 800, merge 700, edit 500, select 400
    /// when scrolling to the selection else 100, scroll 200, show 150,
    /// selectText 50.
    [[nodiscard]] int priority() const;

private:
    Value m_value;
};

/// An update with what to run once the list has performed it.
struct ONDRIX_LISTS_EXPORT DeferredSectionListUpdate {
    DeferredSectionListUpdate(SectionListUpdate update, std::function<void()> completionHandler = {})
        : update(std::move(update)), completionHandler(std::move(completionHandler)) {}
    SectionListUpdate update;
    std::function<void()> completionHandler;
};

/// Coalesces the queue (oldest first) into at most one update of each kind
/// (reload-all, reload, move, merge, select, and the rest together), takes
/// out the one to perform next and leaves in the queue what must still
/// follow it. Merged updates hold the identifiers of both, each once, in the
/// order they were first queued, and the newer completion handler when it
/// has one; handlers of dropped updates are released without running.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<DeferredSectionListUpdate> nextUpdateToPerform(QList<DeferredSectionListUpdate> &queue);

} // namespace ondrix
