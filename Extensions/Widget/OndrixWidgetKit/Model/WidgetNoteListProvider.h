#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include "OndrixWidgetKit/Model/Timeline.h"
#include "OndrixWidgetKit/Model/WidgetFamily.h"
#include "OndrixWidgetKit/Model/WidgetListSource.h"
#include "OndrixWidgetKit/Model/WidgetNoteList.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

class SelectRelevantNotesFilterIntent;

/// The four ways the filter narrows a list's notes.
enum class NoteSelection {
    allNotes = 0,
    onTheOndrix = 1,
    today = 2,    ///< start and end both given; the range overlaps the list's day
    shortly = 3,  ///< an end not earlier than the list's date
};

/// Filters 0 and 1 and every value outside 0 to 4 (which no configuration
/// should hold, and which must not stop the widget) show all notes.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT NoteSelection noteSelection(int filterRawValue);
/// The localisation key of the title lists get under the selection.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QString titleKey(NoteSelection selection);
/// Whether a list dated `listDate` keeps the note, day boundaries taken in `timeZone`.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT bool selects(NoteSelection selection, const WidgetNote &note, platform::Date listDate,
                           const platform::TimeZone &timeZone);

/// What the provider takes from its surroundings; tests pin each of them.
struct ONDRIX_WIDGET_KIT_EXPORT WidgetProviderEnvironment {
    /// The present; empty means `platform::Date::now()`.
    std::function<platform::Date()> now;
    /// Where day boundaries fall; none means the current zone at each request.
    std::optional<platform::TimeZone> timeZone;
    /// The folder of the list files; empty means `standardWidgetsFolder()`.
    std::function<std::optional<QUrl>()> widgetsFolder;
};

/// Hands the host the lists the main application published for the widget:
/// read afresh from the source's file at every request, narrowed by the
/// configuration's filter and titled after it. Keeps no state between calls;
/// every call completes exactly once before it returns, on the caller's thread.
class ONDRIX_WIDGET_KIT_EXPORT WidgetNoteListProvider {
public:
    explicit WidgetNoteListProvider(WidgetListSource source, WidgetProviderEnvironment environment = {});

    [[nodiscard]] const WidgetListSource &source() const { return m_source; }

    /// The sample notes, dated now; reads no file.
    [[nodiscard]] WidgetNoteList placeholder(const TimelineProviderContext &context) const;
    /// The current list (filtered and titled) dated now, or an empty list of
    /// the source when no list is current.
    void getSnapshot(const SelectRelevantNotesFilterIntent &configuration, const TimelineProviderContext &context,
                     const std::function<void(const WidgetNoteList &)> &completion) const;
    /// The filtered lists from the current one on, reloaded at the end; no
    /// entries and no reload when no list is current.
    void getTimeline(const SelectRelevantNotesFilterIntent &configuration, const TimelineProviderContext &context,
                     const std::function<void(const Timeline<WidgetNoteList> &)> &completion) const;

    /// The decoded lists of the source's file; none, with one error line in
    /// the log, when the file is missing, unreadable or undecodable.
    [[nodiscard]] QList<WidgetNoteList> loadNoteLists() const;
    /// Every list, in order, titled after the selection and keeping only the
    /// notes it selects; lists left without notes stay.
    [[nodiscard]] QList<WidgetNoteList> filteredNoteLists(NoteSelection selection,
                                                          const QList<WidgetNoteList> &lists) const;

    /// The last list dated at or before `now`, searched from the end (the
    /// lists stand in ascending date order); none when every list is later.
    [[nodiscard]] static std::optional<qsizetype> currentListIndex(const QList<WidgetNoteList> &lists,
                                                                   platform::Date now);

private:
    [[nodiscard]] platform::Date now() const;
    [[nodiscard]] platform::TimeZone timeZone() const;

    WidgetListSource m_source;
    WidgetProviderEnvironment m_environment;
};

} // namespace ondrix
