#pragma once
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace ondrix {

class SaveContext;
class ViewStateSnapshot;

/// The data sources of one window, as far as undo needs them: what the
/// window shows now, and putting back a view it showed earlier. The window
/// implements it; undo only captures and restores through it.
class DataSourceStack {
public:
    virtual ~DataSourceStack();

    /// The identifiers of the sidebar items selected in the window.
    [[nodiscard]] virtual QStringList selectedSidebarItemIdentifiers() const = 0;
    /// The property dictionaries of the document content's search and
    /// content filters, and of the note list's view state; none when absent.
    [[nodiscard]] virtual std::optional<QVariantMap> searchFilterProperties() const = 0;
    [[nodiscard]] virtual std::optional<QVariantMap> contentFilterProperties() const = 0;
    [[nodiscard]] virtual std::optional<QVariantMap> sectionListViewStateProperties() const = 0;

    /// Shows the snapshot again: filters, sidebar selection, note list and
    /// the note text selection (the one from when the edit began when
    /// `usingTextSelectionAtBeginningOfEdit`); each change signalled with `with`.
    virtual void restore(const ViewStateSnapshot &snapshot, bool usingTextSelectionAtBeginningOfEdit,
                         const SaveContext &with) = 0;
};

} // namespace ondrix
