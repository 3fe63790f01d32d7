#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include "Models/DocumentParts.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseTypedFamily.h"

namespace platform {
class Date;
}

namespace orvex {
class DayRange;
}

namespace ondrix {

class Attachment;
class CalendarManagerReminder;
class Document;
class Paragraph;
class Person;
class Section;
class Tag;
class TagValue;
class UIDatabase;

// People, tags and attachments in the UI database: the children of
// paragraphs (or, for a tag or person whose parent is its note, of notes).
// Reads never throw: an error is logged and the result is empty. `update`
// writes through the generic write and throws (UIDatabaseTypedFamily.h).

ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Person, person, people)
/// By alias (digit runs by value), then identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Person> peopleOfDocument(UIDatabase &database, const QString &withIdentifier);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Person> peopleWithAlias(UIDatabase &database, const QString &alias);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Person> peopleIdentifiedAsContact(UIDatabase &database, const QString &contactIdentifier);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QString> parentIdentifiersOfPeople(UIDatabase &database, const QStringList &withIdentifiers);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QSet<QString> uniquePeopleAliases(UIDatabase &database);

ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Tag, tag, tags)
/// By name (digit runs by value), then identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Tag> tagsOfDocument(UIDatabase &database, const QString &withIdentifier);
/// Tags of the name; with a value, those that hold it (a date or relative
/// day: any time on that calendar day in the current time zone).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Tag> tagsNamed(UIDatabase &database, const QString &name, const std::optional<TagValue> &value);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QString> parentIdentifiersOfTags(UIDatabase &database, const QStringList &withIdentifiers);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QSet<QString> uniqueTagNames(UIDatabase &database);
/// Tags named "reminder" dated in [start, end).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Tag> reminderTagsBetween(UIDatabase &database, platform::Date between, platform::Date and_);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Tag> reminderTagsIn(UIDatabase &database, const orvex::DayRange &in);
/// The tags that carry the reminder.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Tag> reminderTagsFor(UIDatabase &database, const CalendarManagerReminder &reminder);

ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Attachment, attachment, attachments)
/// By identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Attachment> attachmentsOfDocument(UIDatabase &database, const QString &withIdentifier);
/// Deletes the attachment's file from its store (not the UI database's
/// object). An attachment without a store, or of a store that does not
/// exist, is logged and left; a file name that is not a single plain name
/// is refused by the store.
ONDRIX_LIBRARY_EXPORT void deleteBlob(UIDatabase &database, const Attachment &attachment);

[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> documentOf(UIDatabase &database, const Person &child, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> documentOf(UIDatabase &database, const Tag &child, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> documentOf(UIDatabase &database, const Attachment &child, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Section> sectionOf(UIDatabase &database, const Person &child, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Section> sectionOf(UIDatabase &database, const Tag &child, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Section> sectionOf(UIDatabase &database, const Attachment &child, DocumentParts including);
/// None for a child of its note (parent and note identifiers equal).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Paragraph> paragraphOf(UIDatabase &database, const Person &child, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Paragraph> paragraphOf(UIDatabase &database, const Tag &child, DocumentParts including);

} // namespace ondrix
