#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <QUrl>
#include <optional>

namespace ondrix {

class WidgetListSource;
class WidgetNoteList;

// Where the main application publishes the widget's lists, and the reading
// and writing of one list file.

/// "Widgets" under the library's application root in the app-group
/// container; none when there is no container (the widget then finds no
/// file and shows its empty state rather than stopping).
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<QUrl> standardWidgetsFolder();

/// The lists in `source`'s file in `folder`, read whole and decoded strictly.
/// Throws platform::Error (or one of the decoding errors) when the source has
/// no safe file name, or the file is missing, unreadable or undecodable.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QList<WidgetNoteList> readWidgetNoteLists(const QUrl &folder, const WidgetListSource &source);
/// Whether the source's file is in the folder; a library whose main
/// application has not written it yet has none. Throws as reading does for a
/// source that cannot name a file.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT bool widgetNoteListsExist(const QUrl &folder, const WidgetListSource &source);

/// Replaces `source`'s file in `folder` atomically with the lists. Throws
/// platform::Error when the source has no safe file name or the file cannot
/// be written; the folder is created when missing.
ONDRIX_WIDGET_KIT_EXPORT void writeWidgetNoteLists(const QList<WidgetNoteList> &lists, const WidgetListSource &source, const QUrl &folder);

} // namespace ondrix
