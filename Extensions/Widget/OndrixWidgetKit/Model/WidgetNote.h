#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include "OndrixWidgetKit/Model/WidgetColor.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

class WidgetNoteProperties;

/// One note as the widget shows it, as the main application publishes it.
class ONDRIX_WIDGET_KIT_EXPORT WidgetNote {
public:
    /// The project colour `WidgetColor::defaultProjectColor()`, every flag
    /// false, no dates and empty identifiers.
    WidgetNote(const QString &title, const QString &sampleContentText, const QString &projectTitle);
    WidgetNote(const WidgetNote &);
    WidgetNote(WidgetNote &&) noexcept;
    WidgetNote &operator=(const WidgetNote &);
    WidgetNote &operator=(WidgetNote &&) noexcept;
    ~WidgetNote();

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] QString sampleContentText() const;
    void setSampleContentText(const QString &sampleContentText);
    [[nodiscard]] QString projectTitle() const;
    void setProjectTitle(const QString &projectTitle);
    [[nodiscard]] WidgetColor projectColor() const;
    void setProjectColor(const WidgetColor &projectColor);
    [[nodiscard]] bool isOnTheOndrix() const;
    void setIsOnTheOndrix(bool isOnTheOndrix);
    [[nodiscard]] bool isCompleted() const;
    void setIsCompleted(bool isCompleted);
    [[nodiscard]] bool isLinkedToCalendarEvent() const;
    void setIsLinkedToCalendarEvent(bool isLinkedToCalendarEvent);
    [[nodiscard]] std::optional<platform::Date> startDate() const;
    void setStartDate(const std::optional<platform::Date> &startDate);
    [[nodiscard]] std::optional<platform::Date> endDate() const;
    void setEndDate(const std::optional<platform::Date> &endDate);
    [[nodiscard]] std::optional<platform::Date> lastEditedDate() const;
    void setLastEditedDate(const std::optional<platform::Date> &lastEditedDate);
    [[nodiscard]] QString sectionIdentifier() const;
    void setSectionIdentifier(const QString &sectionIdentifier);
    [[nodiscard]] QString documentIdentifier() const;
    void setDocumentIdentifier(const QString &documentIdentifier);
    [[nodiscard]] QString categoryIdentifier() const;
    void setCategoryIdentifier(const QString &categoryIdentifier);

    /// The note's identity in lists: its section identifier.
    [[nodiscard]] QString id() const { return sectionIdentifier(); }

    /// "ondrix://note/" followed by the section identifier, which opens the
    /// note in the main application. The identifier comes from synced data
    /// and the link is acted on by another program, so only identifiers made
    /// of the characters a URL carries unescaped (letters, digits, "-", ".",
    /// "_", "~"; every UUID) form a link: any other could add a path, query
    /// or fragment of its own. Such a note has no link.
    [[nodiscard]] std::optional<QUrl> deepLinkURL() const;

    /// How relevant the note is at `reference`, in single precision as the
    /// timeline's relevance needs it: higher while it is under way or about
    /// to start, fading once it ended or the longer ago it was edited.
    [[nodiscard]] float relevanceScore(platform::Date reference) const;

    /// The eight notes the widget shows as its placeholder. Made once per
    /// process; two of them start at (and a day after) the moment they are made.
    [[nodiscard]] static const QList<WidgetNote> &sampleNotes();

    /// Equal when all thirteen fields are.
    friend ONDRIX_WIDGET_KIT_EXPORT bool operator==(const WidgetNote &, const WidgetNote &);

private:
    QSharedDataPointer<WidgetNoteProperties> d;
};

[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT size_t qHash(const WidgetNote &note, size_t seed = 0);

} // namespace ondrix
