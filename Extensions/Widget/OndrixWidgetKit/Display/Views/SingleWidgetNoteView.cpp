/*
 * Lays out one note as a column: project row, title, sample text, spacer and date row. `body` is
 * the entry point, and the file-local helpers each build one part from the note and, where a part
 * is tinted with it, the accent colour. Without a note the helpers are not reached and the empty
 * state takes over.
 */
#include "OndrixWidgetKit/Display/Views/SingleWidgetNoteView.h"

#include "OndrixWidgetKit/Display/Views/NoNotesView.h"
#include "OndrixWidgetKit/Display/Views/WidgetAssets.h"
#include "OndrixWidgetKit/Display/Views/WidgetViewPieces.h"

namespace ondrix {

using widgetui::FontSpec;
using widgetui::FontWeight;
using widgetui::View;

namespace {

// Each font here is a function-local static: built at the first call, then returned by reference,
// so views built later share it.
const FontSpec &emptyStateFont() {
    static const FontSpec font = FontSpec::system(15.0);
    return font;
}
const FontSpec &projectTitleFont() {
    static const FontSpec font = FontSpec::system(11.0);
    return font;
}
const FontSpec &noteTitleFont() {
    static const FontSpec font = FontSpec::custom(QStringLiteral("Avenir Next"), 15.0);
    return font;
}
const FontSpec &sampleTextFont() {
    static const FontSpec font = FontSpec::custom(QStringLiteral("Avenir Next"), 12.0);
    return font;
}
const FontSpec &dateFont() {
    static const FontSpec font = FontSpec::system(11.0);
    return font;
}

View projectInfo(const WidgetNote &note, const WidgetColor &accentColor) {
    // Two tints meet in this row: the dot takes the widget's accent colour, the bookmark the
    // note's own project colour.
    return View::hStack(widgetui::VerticalAlignment::center, 4.0,
                        {onTheOndrixDot(note.isOnTheOndrix(), note.isCompleted(), viewColor(accentColor), 15.0),
                         bookmarkIcon(viewColor(note.projectColor()), QSizeF(11.0, 13.0)),
                         View::text(note.projectTitle())
                             .font(projectTitleFont())
                             .fontWeight(FontWeight::semibold)
                             .foregroundColor(widgetui::ViewColor::secondary())
                             .lineLimit(1)
                             .role(QStringLiteral("projectTitle"))})
        .role(QStringLiteral("projectInfo"));
}

// Returns a list rather than a stack, so both texts become direct children of the card's column.
QList<View> noteContent(const WidgetNote &note) {
    return {View::text(note.title())
                .font(noteTitleFont())
                .fontWeight(FontWeight::semibold)
                .truncationMode(widgetui::TruncationMode::middle)
                .lineLimit(3)
                .layoutPriority(1.0)
                .role(QStringLiteral("noteTitle")),
            View::text(note.sampleContentText())
                .font(sampleTextFont())
                .truncationMode(widgetui::TruncationMode::tail)
                .lineLimit(4)
                .role(QStringLiteral("sampleText"))};
}

View dateInfo(const WidgetNote &note, const WidgetColor &accentColor) {
    // The spacer stands ahead of the date and icon, and keeps the row from being empty for a note
    // that has neither.
    QList<View> row{View::spacer(0.0)};
    if (const std::optional<QString> text = dateText(note))
        row.append(View::text(*text)
                       .font(dateFont())
                       .foregroundColor(viewColor(accentColor))
                       .fontWeight(FontWeight::semibold)
                       .lineLimit(2)
                       .role(QStringLiteral("dateText")));
    // Tested apart from the date, so a linked note without a start date still shows its icon. The
    // frame sets the size, as the icon is resizable and 30 × 30 points by itself.
    if (note.isLinkedToCalendarEvent())
        row.append(calendarLinkIcon(accentColor).frame(14.0, 14.0).offset(0.0, -1.0));
    return View::hStack(widgetui::VerticalAlignment::center, 4.0, row).role(QStringLiteral("dateInfo"));
}

} // namespace

View SingleWidgetNoteView::body(const widgetui::EnvironmentValues &environment) const {
    // Has to come before the dereference below, which is undefined for an empty optional.
    if (!m_note)
        return NoNotesView(50.0, emptyStateFont()).body(environment);
    const WidgetNote &note = *m_note;
    QList<View> column{projectInfo(note, m_accentColor)};
    // Appending a list adds its elements one by one, so the finished column has five children: one
    // project row, two texts, one spacer and one date row.
    column.append(noteContent(note));
    column.append(View::spacer(4.0));
    column.append(dateInfo(note, m_accentColor));
    View card = View::vStack(widgetui::HorizontalAlignment::leading, std::nullopt, column)
                    .frameFilling()
                    .padding(12.0)
                    .background(widgetassets::noteBackground());
    // A note that yields no URL keeps its card, but no click target is set on it.
    if (const std::optional<QUrl> url = note.deepLinkURL())
        card = card.widgetURL(*url);
    return card.role(QStringLiteral("noteCard"));
}

} // namespace ondrix
