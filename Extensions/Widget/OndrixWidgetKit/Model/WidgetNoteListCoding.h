#pragma once
#include "OndrixWidgetKitExport.h"
#include <QByteArray>
#include <QList>

namespace ondrix {

class WidgetNoteList;

// The JSON form of the widget files: a top-level array of lists.
//
// Reading is strict in the way the files' writer relies on: a required key
// that is missing, null or of another JSON kind fails the whole file, as does
// a source label other than "upcoming", "note" and "project"; flags must be
// JSON booleans and texts JSON strings; an optional key holding null counts
// as absent; keys no record knows are ignored. Dates are numbers of seconds
// since 2001-01-01 00:00:00 UTC.

/// Throws platform::JsonError for text that is not JSON, ondrix::DecodingError
/// for a missing or mistyped value (its key is the path to it, such as
/// "[0].notes[1].isOnTheOndrix"), and WidgetListSourceError for an unknown label.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QList<WidgetNoteList> decodeWidgetNoteLists(const QByteArray &data);

/// The file content for the lists: absent optionals are left out, never
/// written as null. Reading it back gives the same lists.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QByteArray encodeWidgetNoteLists(const QList<WidgetNoteList> &lists);

} // namespace ondrix
