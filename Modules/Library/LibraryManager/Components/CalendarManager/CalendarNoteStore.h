#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "Platform/Dates/Date.h"

namespace ondrix {

class CalendarManagerEvent;
class CalendarManagerReminder;
class Document;
class LibraryManager;
class Paragraph;
class Section;
class Tag;

/// The notes of the library as the calendar manager reads and writes them:
/// the library's UI database, which supplies this view of itself (the
/// manager is a component and does not reach into services). Reads are of
/// notes without paragraphs; every call runs on the main context's queue.
class ONDRIX_LIBRARY_EXPORT CalendarNoteStore {
public:
    virtual ~CalendarNoteStore();

    /// Notes of [start, end) linked to events, by start, end, title, identifier.
    [[nodiscard]] virtual QList<Section> sectionsLinkedToEvents(platform::Date start, platform::Date end) = 0;
    /// The notes linked to the event.
    [[nodiscard]] virtual QList<Section> sectionsLinkedTo(const CalendarManagerEvent &event) = 0;
    /// The projects with their notes; only those found.
    [[nodiscard]] virtual QHash<QString, Document> documents(const QStringList &identifiers) = 0;
    /// The latest note before `before` linked to an occurrence of the series
    /// whose event identifiers begin with `seriesIdentifier`.
    [[nodiscard]] virtual std::optional<Section> previousOccurrenceSection(const QString &seriesIdentifier,
                                                                          platform::Date before) = 0;
    /// Reminder tags dated in [start, end).
    [[nodiscard]] virtual QList<Tag> reminderTagsBetween(platform::Date start, platform::Date end) = 0;
    /// The tags that carry the reminder.
    [[nodiscard]] virtual QList<Tag> reminderTagsFor(const CalendarManagerReminder &reminder) = 0;
    /// Paragraphs (without their children) by identifier; only those found.
    [[nodiscard]] virtual QHash<QString, Paragraph> paragraphs(const QStringList &identifiers) = 0;
    /// The paragraph that holds the tag; none for a tag of its note itself.
    [[nodiscard]] virtual std::optional<Paragraph> paragraphOf(const Tag &tag) = 0;
    /// Writes the tag (removes it when marked deleted); nothing is saved yet.
    virtual void writeTag(const Tag &tag) = 0;
    virtual void deleteTag(const Tag &tag) = 0;
    virtual void writeParagraph(const Paragraph &paragraph) = 0;
    // The legacy mirror of calendars and events that older versions kept,
    // as stored (records synced from other devices are outside input).
    [[nodiscard]] virtual QList<QVariantMap> legacyCalendarDictionaries() = 0;
    [[nodiscard]] virtual QList<QVariantMap> legacyEventDictionaries() = 0;
    /// Every note linked to an event, without paragraphs.
    [[nodiscard]] virtual QList<Section> sectionsLinkedToAnyEvent() = 0;
    /// Writes the note's own record (and its paragraphs when it carries any).
    virtual void writeSection(const Section &section) = 0;
    virtual void deleteSection(const Section &section) = 0;
    virtual void deleteLegacyEvents(const QStringList &identifiers) = 0;
    /// Writes the project and its notes; nothing is saved yet.
    virtual void writeDocument(const Document &document) = 0;
    /// Saves what was written, with the source as the save's source.
    virtual void save(const std::shared_ptr<const void> &source) = 0;
    /// Whether anything written is not saved yet.
    [[nodiscard]] virtual bool hasChanges() = 0;
    /// Forgets everything written and not saved.
    virtual void discardChanges() = 0;

    using Factory = std::function<std::unique_ptr<CalendarNoteStore>(LibraryManager &library)>;
    /// Set once by the UI database; a library without one gives none.
    static void setFactory(Factory factory);
    [[nodiscard]] static Factory factory();
    [[nodiscard]] static std::unique_ptr<CalendarNoteStore> make(LibraryManager &library);
};

} // namespace ondrix
