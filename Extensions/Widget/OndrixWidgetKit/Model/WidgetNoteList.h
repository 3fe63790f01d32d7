#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <optional>
#include "OndrixWidgetKit/Model/Timeline.h"
#include "OndrixWidgetKit/Model/WidgetColor.h"
#include "OndrixWidgetKit/Model/WidgetListSource.h"
#include "OndrixWidgetKit/Model/WidgetNote.h"

namespace ondrix {

class WidgetNoteListProperties;

/// One list of notes, current from its date on: a record of the widget
/// files and the widget's timeline entry.
class ONDRIX_WIDGET_KIT_EXPORT WidgetNoteList {
public:
    /// A list made now (`creationDate` is the present), without notes,
    /// accent or title.
    WidgetNoteList(platform::Date date, const WidgetListSource &source);
    WidgetNoteList(const WidgetNoteList &);
    WidgetNoteList(WidgetNoteList &&) noexcept;
    WidgetNoteList &operator=(const WidgetNoteList &);
    WidgetNoteList &operator=(WidgetNoteList &&) noexcept;
    ~WidgetNoteList();

    [[nodiscard]] platform::Date creationDate() const;
    void setCreationDate(platform::Date creationDate);
    /// From when the list is current; the timeline entry's date.
    [[nodiscard]] platform::Date date() const;
    void setDate(platform::Date date);
    [[nodiscard]] WidgetListSource source() const;
    void setSource(const WidgetListSource &source);
    /// In display order.
    [[nodiscard]] QList<WidgetNote> notes() const;
    void setNotes(const QList<WidgetNote> &notes);
    /// None means `WidgetColor::defaultAccent()`.
    [[nodiscard]] std::optional<WidgetColor> accentColor() const;
    void setAccentColor(const std::optional<WidgetColor> &accentColor);
    [[nodiscard]] std::optional<QString> title() const;
    void setTitle(const std::optional<QString> &title);

    /// Score 0 for 0 seconds without notes; otherwise the first note's score
    /// at the list's date, held for 20 minutes.
    [[nodiscard]] TimelineEntryRelevance relevance() const;

    friend ONDRIX_WIDGET_KIT_EXPORT bool operator==(const WidgetNoteList &, const WidgetNoteList &);

private:
    QSharedDataPointer<WidgetNoteListProperties> d;
};

} // namespace ondrix
