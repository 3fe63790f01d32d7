#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/EnvironmentValues.h"
#include "OndrixWidgetKit/Display/Runtime/View.h"
#include "OndrixWidgetKit/Model/WidgetColor.h"
#include "OndrixWidgetKit/Model/WidgetNote.h"

namespace ondrix {

/// The notes as a list, for the medium and large families: a title row with
/// the application icon, then as many note rows as the family has room for,
/// each a link to its note. Without notes: the empty state.
///
/// Roles: "noteList", "titleRow", "applicationIcon", "listTitle", "noteRow"
/// (the link of one note), "onTheOndrixDot", "noteTitle", "calendarLinkIcon",
/// "dateText", "projectTitle".
class ONDRIX_WIDGET_KIT_EXPORT MultipleWidgetNoteView {
public:
    MultipleWidgetNoteView(QList<WidgetNote> notes, const WidgetColor &accentColor, std::optional<QString> title)
        : m_notes(std::move(notes)), m_accentColor(accentColor), m_title(std::move(title)) {}

    /// The leading notes shown in a view of `size` points: three in the
    /// medium family; in the large one seven when the height is over 360
    /// points, else six; all of them in any other family.
    [[nodiscard]] static QList<WidgetNote> visibleNotes(const QList<WidgetNote> &notes, WidgetFamily family, QSizeF size);

    [[nodiscard]] widgetui::View body(const widgetui::EnvironmentValues &environment) const;

private:
    QList<WidgetNote> m_notes;
    WidgetColor m_accentColor;
    std::optional<QString> m_title;
};

} // namespace ondrix
