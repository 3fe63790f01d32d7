/*
 * Looks up the people, tags and attachments that belong to documents, and leads from such a child
 * back to its document, section or paragraph. Child queries build a predicate, pass it to the
 * typed fetch functions and, where an order is wanted, sort the result in memory. The way back
 * relies on identifiers stored in the child itself, so a missing identifier ends the search
 * without a fetch. Tags for reminders are found either by a prefixed text value or by name and
 * date, and deleting a blob goes through a document's store instead of the database context.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include <QDateTime>
#include <algorithm>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseQuerySupport.h"
#include "Models/Attachment.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

// Joined with a reminder's identifier to form the text value searched for. It has to match what
// stored tags contain, so changing it would stop existing reminder tags from being found.
const QString childQueriesReminderPrefix = QStringLiteral("reminder-identifier:");
const QString childQueriesReminderName = QStringLiteral("reminder");

orvex::Predicate childEqualTo(const QString &key, const QVariant &value) {
    return orvex::Predicate::withFormat(QStringLiteral("%K == %@"), {key, value});
}

/// Name (or alias) in the file-browser order, then identifier.
template <typename T, typename Key>
QList<T> sortedByKeyThenIdentifier(QList<T> values, Key key) {
    std::stable_sort(values.begin(), values.end(), [&](const T &a, const T &b) {
        // An empty result means that the keys tie. The identifiers then decide by code unit, where
        // "B" (66) precedes "a" (97), so equal names still come out in the same order each time.
        if (const std::optional<bool> byKey = ordering::localizedStandardPrecedes(key(a), key(b)))
            return *byKey;
        return ordering::identifierPrecedesByCodeUnits(a.identifier(), b.identifier());
    });
    return values;
}

// Collects the different values of one attribute by fetching dictionaries that hold just that
// attribute, which avoids building a typed value for each record.
QSet<QString> distinctStrings(UIDatabase &database, const QString &entity, const QString &attribute,
                              const QString &message) {
    return UIDatabaseQuerySupport::readOrLog<QSet<QString>>(database, message, [] { return QString(); }, [&] {
        orvex::FetchRequest request;
        request.entityName = entity;
        request.resultType = orvex::FetchRequest::ResultType::dictionaries;
        request.propertiesToFetch = {attribute};
        request.returnsDistinctResults = true;
        QSet<QString> result;
        for (const QVariantMap &row : database.managedObjectContext()->fetchDictionaries(request)) {
            const QVariant value = row.value(attribute);
            // A record without the attribute gives a value that is not a string, and this test
            // keeps it from entering the set as an empty name.
            if (value.typeId() == QMetaType::QString)
                result.insert(value.toString());
        }
        return result;
    });
}

QHash<QString, QString> childParentIdentifiers(UIDatabase &database, const QString &entity, const QStringList &identifiers,
                                          const QString &message) {
    // The identifiers are described by a function rather than a finished string, so the text is
    // built only if it is asked for.
    return UIDatabaseQuerySupport::readOrLog<QHash<QString, QString>>(database, message, [&] { return UIDatabaseQuerySupport::describe(identifiers); }, [&] {
        return UIDatabaseFetching::fetchParentIdentifiersByIdentifier(*database.managedObjectContext(), entity, identifiers);
    });
}

template <typename T>
std::optional<Document> projectOfChild(UIDatabase &database, const T &child, DocumentParts including) {
    // The child's store identifier doubles as the identifier of its document, so it can be used
    // directly for the lookup.
    const std::optional<QString> store = child.storeIdentifier();
    return store ? document(database, *store, including) : std::nullopt;
}

template <typename T>
std::optional<Section> noteOfChild(UIDatabase &database, const T &child, DocumentParts including) {
    // This is the section's identifier and not the parent's, so a child placed in a paragraph can
    // still lead to its section.
    const std::optional<QString> note = child.sectionIdentifier();
    return note ? section(database, *note, including) : std::nullopt;
}

template <typename T>
std::optional<Paragraph> paragraphOfChild(UIDatabase &database, const T &child, DocumentParts including) {
    const std::optional<QString> parent = child.parentIdentifier();
    // The parent is either a paragraph or the section itself, and comparing the two identifiers
    // tells which. With section S1, a parent of P1 leads to paragraph P1, while a parent of S1
    // gives no paragraph.
    if (!parent || parent == child.sectionIdentifier())
        return std::nullopt;   // the child belongs to its note
    return paragraph(database, *parent, including);
}

/// A tag date value's day, [start, start of the next day), in the current
/// zone and calendar.
std::pair<platform::Date, platform::Date> tagDayBounds(platform::Date date) {
    const platform::TimeZone zone = platform::TimeZone::current();
    const platform::Calendar calendar = orvex::Day::calendar(orvex::Day::currentCalendarIdentifier(), zone,
                                                             platform::Locale::current());
    // The end is found by moving to the next day and taking its start, not by adding 24 hours, so
    // days lengthened or shortened by a clock change are covered exactly. A time of 14:30 on 5
    // March gives 5 March 00:00 to 6 March 00:00.
    return {orvex::startOfDay(date, calendar, zone), orvex::startOfDay(orvex::nextDay(date, calendar, zone), calendar, zone)};
}

} // namespace

// MARK: People

ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Person, person, people)

QList<Person> peopleOfDocument(UIDatabase &database, const QString &withIdentifier) {
    // People are ordered by alias here, with the identifier settling equal aliases.
    return sortedByKeyThenIdentifier(people(database, childEqualTo(QStringLiteral("storeIdentifier"), withIdentifier)),
                                     [](const Person &p) { return p.alias(); });
}

QList<Person> peopleWithAlias(UIDatabase &database, const QString &alias) {
    // Compares the whole alias for equality and asks for no order, so several people can come back
    // in whatever sequence the store gives.
    return people(database, childEqualTo(QStringLiteral("alias"), alias));
}

QList<Person> peopleIdentifiedAsContact(UIDatabase &database, const QString &contactIdentifier) {
    return people(database, childEqualTo(QStringLiteral("contactIdentifier"), contactIdentifier));
}

QHash<QString, QString> parentIdentifiersOfPeople(UIDatabase &database, const QStringList &withIdentifiers) {
    return childParentIdentifiers(database, UIDatabaseModel::person, withIdentifiers,
                                  QStringLiteral("Failed to fetch the parent identifiers for person identifiers "));
}

QSet<QString> uniquePeopleAliases(UIDatabase &database) {
    // People who share an alias contribute one entry, and people without one contribute none.
    return distinctStrings(database, UIDatabaseModel::person, QStringLiteral("alias"),
                           QStringLiteral("Failed to fetch all people names"));
}

// MARK: Tags

ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Tag, tag, tags)

QList<Tag> tagsOfDocument(UIDatabase &database, const QString &withIdentifier) {
    return sortedByKeyThenIdentifier(tags(database, childEqualTo(QStringLiteral("storeIdentifier"), withIdentifier)),
                                     [](const Tag &t) { return t.name(); });
}

// Without a value the name alone decides, whatever the tags hold. With one, its case selects the
// attribute to compare: text and reminders use the text value, numbers the number value, and both
// kinds of day the date value.
QList<Tag> tagsNamed(UIDatabase &database, const QString &name, const std::optional<TagValue> &value) {
    const QString nameKey = QStringLiteral("name");
    if (!value)
        return tags(database, childEqualTo(nameKey, name));
    const QString equalBoth = QStringLiteral("%K == %@ && %K == %@");
    // The end is excluded, so a tag dated exactly at midnight belongs to the day that begins then
    // and never to two days.
    const QString inDay = QStringLiteral("%K == %@ && %K >= %@ && %K < %@");
    const QString dateKey = QStringLiteral("dateValue");
    switch (value->valueCase()) {
    case TagValue::Case::text:
        return tags(database, orvex::Predicate::withFormat(
                                  equalBoth, {nameKey, name, QStringLiteral("textValue"), value->textValue().value_or(QString())}));
    case TagValue::Case::number:
        return tags(database, orvex::Predicate::withFormat(
                                  equalBoth, {nameKey, name, QStringLiteral("numberValue"), value->numberValue().value_or(0)}));
    case TagValue::Case::reminder:
        // Reminders are stored as text, so the search text is built the same way: a reminder with
        // identifier abc is looked up as "reminder-identifier:abc".
        return tags(database, orvex::Predicate::withFormat(
                                  equalBoth, {nameKey, name, QStringLiteral("textValue"),
                                              childQueriesReminderPrefix + value->reminderValue()->identifier()}));
    case TagValue::Case::date: {
        // Dates match by day rather than by instant: a value of 17:00 also finds a tag dated 09:00
        // on the same day.
        const auto [start, end] = tagDayBounds(*value->dateValue());
        return tags(database, orvex::Predicate::withFormat(
                                  inDay, {nameKey, name, dateKey, start.toQDateTime(), dateKey, end.toQDateTime()}));
    }
    case TagValue::Case::relativeDay: {
        // The offset is resolved against today on every call, so the same value finds other tags
        // tomorrow. On 5 March an offset of 1 searches from 6 March 00:00 up to 7 March 00:00.
        const orvex::Day day = orvex::Day::relativeDaysFromToday(int(*value->relativeDayValue()));
        const platform::TimeZone zone = platform::TimeZone::current();
        return tags(database, orvex::Predicate::withFormat(inDay, {nameKey, name, dateKey, day.start(zone).toQDateTime(),
                                                                   dateKey, day.end(zone).toQDateTime()}));
    }
    }
    // All five cases above return, so this is reached only with a case value outside them.
    return {};
}

QHash<QString, QString> parentIdentifiersOfTags(UIDatabase &database, const QStringList &withIdentifiers) {
    return childParentIdentifiers(database, UIDatabaseModel::tag, withIdentifiers,
                                  QStringLiteral("Failed to fetch the parent identifiers for tag identifiers "));
}

QSet<QString> uniqueTagNames(UIDatabase &database) {
    return distinctStrings(database, UIDatabaseModel::tag, QStringLiteral("name"),
                           QStringLiteral("Failed to fetch all unique tag names"));
}

// The range includes its start and excludes its end, so adjoining ranges share no tag. The
// trailing underscore is needed because "and" is a reserved operator word in C++.
QList<Tag> reminderTagsBetween(UIDatabase &database, platform::Date between, platform::Date and_) {
    const QString dateKey = QStringLiteral("dateValue");
    return tags(database, orvex::Predicate::withFormat(QStringLiteral("%K == %@ && %K >= %@ && %K < %@"),
                                                       {QStringLiteral("name"), childQueriesReminderName, dateKey,
                                                        between.toQDateTime(), dateKey, and_.toQDateTime()}));
}

QList<Tag> reminderTagsIn(UIDatabase &database, const orvex::DayRange &in) {
    const platform::TimeZone zone = platform::TimeZone::current();
    // The days become instants in the current time zone, so the same range can select different
    // tags after the zone changes. The end date passed on is itself excluded.
    return reminderTagsBetween(database, in.startDate(zone), in.endDate(zone));
}

QList<Tag> reminderTagsFor(UIDatabase &database, const CalendarManagerReminder &reminder) {
    // Only the text value is compared, not the name, so a tag is found by the reminder it refers
    // to even if it is called something else.
    return tags(database, orvex::Predicate::withFormat(QStringLiteral("%K = %@"), {QStringLiteral("textValue"),
                                                                                   childQueriesReminderPrefix + reminder.identifier()}));
}

// MARK: Attachments

ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Attachment, attachment, attachments)

QList<Attachment> attachmentsOfDocument(UIDatabase &database, const QString &withIdentifier) {
    QList<Attachment> result = attachments(database, childEqualTo(QStringLiteral("storeIdentifier"), withIdentifier));
    // Attachments are ordered by identifier alone, which gives a repeatable order but not one by
    // file name.
    std::stable_sort(result.begin(), result.end(), [](const Attachment &a, const Attachment &b) {
        return ordering::identifierPrecedesByCodeUnits(a.identifier(), b.identifier());
    });
    return result;
}

// Removes only the blob, through the store of the attachment's document. The attachment's database
// object is left as it is and has to be deleted separately.
void deleteBlob(UIDatabase &database, const Attachment &attachment) {
    std::shared_ptr<Store> store;
    if (const std::optional<QString> identifier = attachment.storeIdentifier())
        store = database.store(*identifier, false);
    // Covers both an attachment without a store identifier and a store that could not be obtained.
    // Either way the failure is logged and the caller is not told.
    if (!store) {
        orvex::Log().error([&] { return QStringLiteral("Failed to retrieve store for attachment: ") + attachment.description(); });
        return;
    }
    store->deleteBlobAtPath(attachment.blobFilename());
}

// MARK: Parents

std::optional<Document> documentOf(UIDatabase &database, const Person &child, DocumentParts including) {
    // The shared template is local to this file, so each child type needs an overload that callers
    // elsewhere can link to.
    return projectOfChild(database, child, including);
}
std::optional<Document> documentOf(UIDatabase &database, const Tag &child, DocumentParts including) {
    return projectOfChild(database, child, including);
}
std::optional<Document> documentOf(UIDatabase &database, const Attachment &child, DocumentParts including) {
    return projectOfChild(database, child, including);
}
std::optional<Section> sectionOf(UIDatabase &database, const Person &child, DocumentParts including) {
    return noteOfChild(database, child, including);
}
std::optional<Section> sectionOf(UIDatabase &database, const Tag &child, DocumentParts including) {
    return noteOfChild(database, child, including);
}
std::optional<Section> sectionOf(UIDatabase &database, const Attachment &child, DocumentParts including) {
    return noteOfChild(database, child, including);
}
std::optional<Paragraph> paragraphOf(UIDatabase &database, const Person &child, DocumentParts including) {
    // An empty result has several meanings: the child has no parent, sits directly in its section,
    // or names a paragraph that was not found.
    return paragraphOfChild(database, child, including);
}
std::optional<Paragraph> paragraphOf(UIDatabase &database, const Tag &child, DocumentParts including) {
    return paragraphOfChild(database, child, including);
}

} // namespace ondrix
