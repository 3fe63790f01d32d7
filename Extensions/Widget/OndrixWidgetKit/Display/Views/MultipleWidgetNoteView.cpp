/*
 * Draws the note list: a title row, the note rows and a spacer in one column. `body` picks the
 * measures for the family and defers the column to a geometry reader, because the number of rows
 * can depend on the height. `visibleNotes` then cuts the list and `noteView` builds each row.
 */
#include "OndrixWidgetKit/Display/Views/MultipleWidgetNoteView.h"

#include "OndrixWidgetKit/Display/Views/NoNotesView.h"
#include "OndrixWidgetKit/Display/Views/WidgetAssets.h"
#include "OndrixWidgetKit/Display/Views/WidgetViewPieces.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

using widgetui::FontSpec;
using widgetui::FontWeight;
using widgetui::View;

namespace {

/// The sizes that differ between the large family and the others.
struct FamilyMetrics {
    double titleRowBottomPadding;
    double noteRowBottomPadding;
    double iconSide;
    double iconOffset;
    double titleSpacing;
    double titleFontSize;
    double noteTitleFontSize;
    double calendarIconSide;
    double dateFontSize;
    double projectTitleFontSize;
};

// The values are positional and follow the field order of `FamilyMetrics`, so a new field needs
// its value at the same place in both tables.
const FamilyMetrics &metrics(WidgetFamily family) {
    static const FamilyMetrics large{12.0, 8.0, 26.0, -4.0, 5.0, 22.0, 14.0, 14.0, 12.0, 12.0};
    static const FamilyMetrics other{4.0, 4.0, 17.0, -2.0, 3.0, 16.0, 13.0, 12.0, 11.0, 11.0};
    return family == WidgetFamily::systemLarge ? large : other;
}

View titleView(const QString &title, const FamilyMetrics &m) {
    // The icon's role is set before its frame and offset, so it names the image node itself and
    // not the wrappers. The closing spacer takes up the width left beside the title.
    return View::hStack(widgetui::VerticalAlignment::center, m.titleSpacing,
                        {View::image(widgetassets::applicationIcon())
                             .resizable()
                             .role(QStringLiteral("applicationIcon"))
                             .frame(m.iconSide, m.iconSide)
                             .offset(m.iconOffset, 0.0),
                         View::text(title)
                             .font(FontSpec::system(m.titleFontSize))
                             .fontWeight(FontWeight::light)
                             .truncationMode(widgetui::TruncationMode::middle)
                             .lineLimit(1)
                             .role(QStringLiteral("listTitle")),
                         View::spacer()})
        .role(QStringLiteral("titleRow"));
}

View noteView(const WidgetNote &note, const WidgetColor &accentColor, const FamilyMetrics &m) {
    // The title's priority of 0.9 ranks below the date's 1.0, and a long title is cut in the
    // middle. The spacer may shrink to zero; it separates the title from the icon and date
    // appended after it.
    QList<View> firstLine{View::text(note.title())
                              .font(FontSpec::system(m.noteTitleFontSize))
                              .fontWeight(FontWeight::regular)
                              .truncationMode(widgetui::TruncationMode::middle)
                              .lineLimit(1)
                              .layoutPriority(0.9)
                              .role(QStringLiteral("noteTitle")),
                          View::spacer(0.0)};
    if (note.isLinkedToCalendarEvent())
        firstLine.append(calendarLinkIcon(accentColor).frame(m.calendarIconSide, m.calendarIconSide));
    // Without a date text nothing is appended, and the line ends with the spacer or the calendar
    // icon.
    if (const std::optional<QString> text = dateText(note))
        firstLine.append(View::text(*text)
                             .font(FontSpec::system(m.dateFontSize))
                             .foregroundColor(viewColor(accentColor))
                             .fontWeight(FontWeight::semibold)
                             .lineLimit(1)
                             .layoutPriority(1.0)
                             .role(QStringLiteral("dateText")));
    const View lines = View::vStack(
        widgetui::HorizontalAlignment::leading, 0.0,
        {View::hStack(widgetui::VerticalAlignment::center, 4.0, firstLine),
         View::text(note.projectTitle())
             .font(FontSpec::system(m.projectTitleFontSize))
             .fontWeight(FontWeight::regular)
             .foregroundColor(widgetui::ViewColor::secondary())
             .lineLimit(1)
             .role(QStringLiteral("projectTitle"))});
    const View label = View::hStack(
        widgetui::VerticalAlignment::top, 6.0,
        {onTheOndrixDot(note.isOnTheOndrix(), note.isCompleted(), viewColor(accentColor), 15.0), lines});
    // A note without a link is shown all the same, only not clickable.
    if (const std::optional<QUrl> url = note.deepLinkURL())
        return label.link(*url).role(QStringLiteral("noteRow"));
    // Here the role sits on the stack itself, while above it sits on the link node, so a "noteRow"
    // is not necessarily a link.
    return label.role(QStringLiteral("noteRow"));
}

} // namespace

QList<WidgetNote> MultipleWidgetNoteView::visibleNotes(const QList<WidgetNote> &notes, WidgetFamily family, QSizeF size) {
    switch (family) {
    case WidgetFamily::systemMedium: return notes.mid(0, 3);
    // A height of exactly 360 still gives six rows. `mid` returns what there is when the list is
    // shorter than the count.
    case WidgetFamily::systemLarge: return notes.mid(0, size.height() > 360.0 ? 7 : 6);
    case WidgetFamily::systemSmall: return notes;
    }
    return notes;
}

View MultipleWidgetNoteView::body(const widgetui::EnvironmentValues &environment) const {
    // The empty state returns before the geometry reader is made, so it carries no "noteList"
    // role.
    if (m_notes.isEmpty())
        return NoNotesView(60.0, FontSpec::system(17.0)).body(environment);
    const WidgetFamily family = environment.family;
    const FamilyMetrics &m = metrics(family);
    // Only a missing title falls back to the localized one; a title that is present but empty is
    // kept.
    const QString title = m_title.value_or(orvex::localized(QStringLiteral("widgetextension.upcomingWidgetTitle")));
    // Locals are copied out of the members so that the `[=]` closure below does not depend on this
    // view object, which may be gone when the reader calls it.
    const QList<WidgetNote> notes = m_notes;
    const WidgetColor accentColor = m_accentColor;
    return View::geometryReader([=](QSizeF size) {
               // The bottom paddings add to the column's spacing of 6: in the large family the
               // title is followed by 12 + 6 = 18 points and each note by 8 + 6 = 14; in the
               // others both gaps are 4 + 6 = 10.
               QList<View> column{titleView(title, m).padding(QMarginsF(0.0, 0.0, 0.0, m.titleRowBottomPadding))};
               for (const WidgetNote &note : visibleNotes(notes, family, size))
                   column.append(noteView(note, accentColor, m).padding(QMarginsF(0.0, 0.0, 0.0, m.noteRowBottomPadding)));
               // Takes up the height left over, which keeps the rows at the top although the
               // filling frame centres its content.
               column.append(View::spacer(0.0));
               // The order matters: the frame fills what remains inside the standard padding, and
               // the background comes last so that its colour also covers that padding.
               return View::vStack(widgetui::HorizontalAlignment::center, 6.0, column)
                   .frameFilling()
                   .padding()
                   .background(widgetassets::noteBackground());
           })
        .role(QStringLiteral("noteList"));
}

} // namespace ondrix
