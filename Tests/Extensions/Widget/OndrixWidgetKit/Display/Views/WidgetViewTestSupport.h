/*
 * Shared fixtures for the widget tests: a fixed present, sample notes, and a way to lay a list out
 * through the real WidgetView. A test first creates a PinnedClock, then builds its notes and list,
 * and then calls laidOut. The clock has to come first because listOf reads the current date.
 */
#pragma once
#include "OndrixWidgetKit/Display/Runtime/Layout.h"
#include "OndrixWidgetKit/Display/Views/WidgetView.h"
#include "OndrixWidgetKit/Display/Views/WidgetViewPieces.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include "Support/TestSupport.h"

namespace widgetviewtests {

/// Pins the present, the zone and the locale for date texts, and restores them.
class PinnedClock {
public:
    PinnedClock(const QString &isoNow, const char *zone = "Europe/Berlin", const char *locale = "en_US") {
        platform::TimeZone::setDefault(platform::TimeZone::withIdentifier(QString::fromLatin1(zone)));
        platform::Locale::setCurrent(platform::Locale(QString::fromLatin1(locale)));
        // The string must parse, as the result is used without a check.
        m_now = *orvex_now(isoNow);
        // The provider keeps its own copy of the date and does not refer back to this object.
        platform::Date::setNowProvider([now = m_now] { return now; });
    }
    ~PinnedClock() {
        // Clears the settings instead of putting earlier values back, so a second clock created
        // while a first one lives would end the pinning for both.
        platform::Date::setNowProvider({});
        platform::TimeZone::setDefault(std::nullopt);
        platform::Locale::setCurrent(std::nullopt);
    }
    [[nodiscard]] platform::Date now() const { return m_now; }

private:
    static std::optional<platform::Date> orvex_now(const QString &iso);
    platform::Date m_now;
};

inline ondrix::WidgetNote note(const QString &identifier, const QString &title = QStringLiteral("A note")) {
    ondrix::WidgetNote made(title, QStringLiteral("Some words of the note."), QStringLiteral("Project"));
    made.setSectionIdentifier(identifier);
    return made;
}

inline QList<ondrix::WidgetNote> notes(int count) {
    QList<ondrix::WidgetNote> made;
    // Numbering starts at 1, so the note at index 0 is N1 with the title "Note 1". A count of 0
    // gives an empty list.
    for (int index = 1; index <= count; ++index)
        made.append(note(QStringLiteral("N%1").arg(index), QStringLiteral("Note %1").arg(index)));
    return made;
}

inline ondrix::WidgetNoteList listOf(const QList<ondrix::WidgetNote> &notes) {
    ondrix::WidgetNoteList list(platform::Date::now(), ondrix::WidgetListSource::upcoming());
    list.setNotes(notes);
    return list;
}

/// The entry laid out as the widget shows it in a family.
inline ondrix::widgetui::LaidOutView laidOut(const ondrix::WidgetNoteList &list, ondrix::WidgetFamily family,
                                             std::optional<QSizeF> size = std::nullopt,
                                             const ondrix::WidgetListSource &source = ondrix::WidgetListSource::upcoming()) {
    ondrix::widgetui::EnvironmentValues environment;
    environment.family = family;
    environment.setValue<ondrix::WidgetListSourceKey>(source);
    // A list without its own accent is drawn in the default one.
    const ondrix::WidgetView view(list, list.accentColor().value_or(ondrix::WidgetColor::defaultAccent()));
    return ondrix::widgetui::layout(view.body(environment), size.value_or(ondrix::displaySize(family)));
}

} // namespace widgetviewtests
