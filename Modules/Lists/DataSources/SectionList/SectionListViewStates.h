#pragma once
#include "OndrixListsExport.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"

namespace ondrix {

/// How a window's note list looked for every sidebar selection it showed:
/// the selected notes and the scroll position, restored when the user comes
/// back to that selection. Kept across launches in
/// "SectionListViewStatesCache-<id>.keyedarchive" in the user's cache folder,
/// read once and then deleted. Entries are never removed. Main thread only;
/// the window's data-source stack owns one and feeds it its current state.
class ONDRIX_LISTS_EXPORT SectionListViewStates {
public:
    /// What a restore hands back to the stack.
    struct Restored {
        QStringList selectedSectionIdentifiers;
        std::optional<SectionListScrollLocation> scrollLocation;
        /// The selection differs from the one before the restore (order counts).
        bool selectionChanged = false;
    };

    /// Reads and deletes the file of the identifier, if any; none keeps the
    /// states in memory only.
    explicit SectionListViewStates(std::optional<QString> cacheIdentifier);

    /// The entry key of a selection: the sidebar items' identifiers in
    /// selection order joined with "_"; none for an empty selection.
    [[nodiscard]] static std::optional<QString> sidebarItemSelectionCacheKey(const QStringList &selectedSidebarItemIdentifiers);

    /// The view state of the stack's current state; notes are stored
    /// without their text selection mark.
    [[nodiscard]] static SectionListViewState
    viewState(const QStringList &selectedSectionIdentifiers, const std::optional<SectionListScrollLocation> &scrollLocation,
              const std::optional<SectionTextSelectionState> &textSelectionState,
              const std::optional<SectionTextSelectionState> &textSelectionStateBeginningEdit);

    [[nodiscard]] const QHash<QString, SectionListViewState> &statesBySidebarItemIdentifier() const { return m_states; }

    /// Replaces the entry of the selection (nothing for an empty selection),
    /// in memory only.
    void update(const QStringList &selectedSidebarItemIdentifiers, const SectionListViewState &current);
    /// The selection and scroll position stored for the selection, the notes
    /// limited by `validated` to those the list shows now; an empty selection
    /// and no scroll position when nothing is stored.
    [[nodiscard]] Restored restore(const QStringList &selectedSidebarItemIdentifiers,
                                   const QStringList &currentSelectedSectionIdentifiers,
                                   const std::function<QStringList(const QStringList &)> &validated) const;

    /// The cache file; none without a cache identifier.
    [[nodiscard]] std::optional<QString> urlForSectionListViewStatesCache() const;
    /// Writes every entry to the file; failures go unreported.
    void save() const;
    /// Replaces the entries with the file's and deletes it; a file of another
    /// shape is left alone and changes nothing.
    void load();
    /// Deletes the file; the entries in memory stay.
    void clear() const;

private:
    std::optional<QString> m_cacheIdentifier;
    QHash<QString, SectionListViewState> m_states;
};

} // namespace ondrix
