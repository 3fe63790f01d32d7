#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include "Models/DocumentParts.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"

namespace platform {
class Date;
}

namespace orvex {
class DayRange;
}

namespace ondrix {

class CalendarManagerEvent;
class Document;
class Paragraph;
class Section;
class UIDatabase;

// Reading projects and notes out of the UI database. `including` says which
// parts each result carries: a project has its notes only with `sections`,
// a note its paragraphs only with `paragraphs`, and so on. Reads never
// throw: an error is logged and the result is empty. Maps hold only the
// identifiers found; lists keep the fetch order.

/// The project identifier of template notes.
inline const QString templatesDocumentIdentifier = QStringLiteral("Templates");

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Document> documents(UIDatabase &database, const QStringList &withIdentifiers,
                                                 DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> document(UIDatabase &database, const QString &withIdentifier,
                                               DocumentParts including);
/// The project with every part, as `document(database, withIdentifier,
/// DocumentParts::all)` reads it, its paragraphs made `paragraphsPerSlice`
/// at a time as their rows are read: no more than one slice's dictionaries
/// are held beside the paragraphs made of them, and their decoded values
/// are not kept for later reads. For a project that may be very large and
/// is read once (a mirror reading its file back into it or writing it).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> documentReadInSlices(UIDatabase &database, const QString &withIdentifier,
                                                                                qsizetype paragraphsPerSlice = 4096);
/// The project with its notes but none of their paragraphs, handed to
/// `begin` before its paragraphs are read; then each paragraph of it
/// (without its tags, people and attachments) is handed to `visit` as its
/// row is read, in no particular order, and not kept. For a reader that
/// needs little of each paragraph of a project that may be very large (a
/// mirror pairing a file's notes with the stored ones).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> documentVisitingParagraphs(
    UIDatabase &database, const QString &withIdentifier, const std::function<void(const Document &project)> &begin,
    const std::function<void(const Paragraph &paragraph)> &visit);
/// `including` must contain `document`.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Document> documents(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                                        const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo,
                                        DocumentParts including);
/// The note's project; none without a store identifier or project.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> documentOf(UIDatabase &database, const Section &section, DocumentParts including);

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Section> sections(UIDatabase &database, const QStringList &withIdentifiers,
                                               DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Section> section(UIDatabase &database, const QString &withIdentifier, DocumentParts including);
/// `including` must contain `sections`.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> sections(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                                      const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo,
                                      DocumentParts including);
/// The notes of one project by priority.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> sectionsOfDocument(UIDatabase &database, const QString &withIdentifier,
                                                DocumentParts including);
/// The notes of the "Templates" project, by template identifier (or title)
/// compared case-insensitively, then priority, then identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> templateSections(UIDatabase &database, DocumentParts including);
/// Project identifier → its note identifiers by priority; read from two
/// attributes, no values built.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QStringList> sectionIdentifiersOfDocuments(UIDatabase &database,
                                                                        const QStringList &withIdentifiers);
/// How many notes the project holds when their priorities are 0, 1, 2, …
/// without gap or repeat, as placing notes with `Document::add` leaves them;
/// none otherwise (or when the read fails). Read from one attribute, no
/// values built: a new undated note then takes the next number, and no
/// other note moves.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<qsizetype> consecutivelyNumberedSectionCount(UIDatabase &database,
                                                                                           const QString &documentIdentifier);
/// The notes linked to a calendar event.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> sectionsLinkedTo(UIDatabase &database, const CalendarManagerEvent &event,
                                              DocumentParts including);

/// Notes that start in [start, end), end in (start, end], or span the whole
/// range; with `linkedToEventsOnly` only those with an event.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT orvex::Predicate predicateForSections(platform::Date between, platform::Date and_,
                                                    bool linkedToEventsOnly);
/// Start date ascending, end date descending, title, identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<orvex::SortDescriptor> defaultDateSortDescriptorsForSections();
/// The notes whose dates meet the days of the range in the current time
/// zone; the default date order when `sortedBy` is none.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> sectionsIn(UIDatabase &database, const orvex::DayRange &in,
                                        const std::optional<QList<orvex::SortDescriptor>> &sortedBy, qsizetype limitedTo,
                                        bool linkedToEventsOnly, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> sectionsBetween(UIDatabase &database, platform::Date between, platform::Date and_,
                                             const std::optional<QList<orvex::SortDescriptor>> &sortedBy,
                                             qsizetype limitedTo, bool linkedToEventsOnly, DocumentParts including);
/// Attribute rows of notes, for counts, groupings and distinct values. Keys
/// and values are checked and bound by the predicate layer, never spliced.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<QVariantMap> sectionProperties(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                                                   const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo,
                                                   const QStringList &propertiesToFetch, const QStringList &groupedBy,
                                                   bool distinctResults);

} // namespace ondrix
