#pragma once
#include <QHash>
#include <QList>
#include <QStringList>
#include <exception>
#include <optional>
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "OrvexFoundation/Core/SoftDeletable.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"
#include "Platform/Values/Value.h"

namespace ondrix {

class Alias;
class Attachment;
class CalendarEvent;
class Category;
class CategoryRelationship;
class Contact;
class Device;
class Document;
class Paragraph;
class Person;
class Reminder;
class Section;
class SmartOverview;
class SystemCalendar;
class Tag;
class Template;

/// The entity of a model type, its document-part kind with children
/// included (none for settings and system parts), and whether a value marked
/// deleted is deleted when written (aliases, devices and templates are
/// always written, whatever they carry).
template <typename T>
struct UIDatabaseEntity;

#define ONDRIX_UIDATABASE_ENTITY(Type, entityConstant, partsWithChildren, deletesWhenMarked) \
    template <>                                                                            \
    struct UIDatabaseEntity<Type> {                                                        \
        static QString name() { return UIDatabaseModel::entityConstant; }                  \
        static DocumentParts parts() { return partsWithChildren; }                         \
        static constexpr bool softDeletes = deletesWhenMarked;                             \
    };
ONDRIX_UIDATABASE_ENTITY(Document, document, DocumentParts::document, false)
ONDRIX_UIDATABASE_ENTITY(Section, section, DocumentParts::forSections, false)
ONDRIX_UIDATABASE_ENTITY(Paragraph, paragraph, DocumentParts::forParagraphs, false)
ONDRIX_UIDATABASE_ENTITY(Person, person, DocumentParts::people, true)
ONDRIX_UIDATABASE_ENTITY(Tag, tag, DocumentParts::tags, true)
ONDRIX_UIDATABASE_ENTITY(Attachment, attachment, DocumentParts::attachments, true)
ONDRIX_UIDATABASE_ENTITY(Alias, alias, DocumentParts::none, false)
ONDRIX_UIDATABASE_ENTITY(Category, category, DocumentParts::none, true)
ONDRIX_UIDATABASE_ENTITY(CategoryRelationship, categoryRelationship, DocumentParts::none, true)
ONDRIX_UIDATABASE_ENTITY(Device, device, DocumentParts::none, false)
ONDRIX_UIDATABASE_ENTITY(SmartOverview, smartOverview, DocumentParts::none, true)
ONDRIX_UIDATABASE_ENTITY(Template, templateEntity, DocumentParts::none, false)
ONDRIX_UIDATABASE_ENTITY(Contact, contact, DocumentParts::none, false)
ONDRIX_UIDATABASE_ENTITY(CalendarEvent, calendarEvent, DocumentParts::none, false)
ONDRIX_UIDATABASE_ENTITY(Reminder, reminder, DocumentParts::none, false)
ONDRIX_UIDATABASE_ENTITY(SystemCalendar, calendar, DocumentParts::none, false)
#undef ONDRIX_UIDATABASE_ENTITY

namespace detail {
[[nodiscard]] inline QString describeError(const std::exception &error) { return QString::fromUtf8(error.what()); }
} // namespace detail

// Typed reads and writes of the UI database. Reads return values rebuilt
// from the stored dictionaries and never throw: an error is logged and the
// result is empty. Writes change the main context and throw its errors.

/// Identifier → value; identifiers without an object are absent.
template <typename T>
QHash<QString, T> objects(UIDatabase &database, const QStringList &withIdentifiers) {
    QHash<QString, T> result;
    try {
        database.performAndWaitThrowingError([&] {
            const auto dictionaries = database.propertyDictionaries(UIDatabaseEntity<T>::name(), withIdentifiers);
            for (auto it = dictionaries.cbegin(); it != dictionaries.cend(); ++it)
                result.insert(it.key(), T::withPropertyDictionary(it.value()));
        });
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to create the object with identifiers ") + platform::valueDescription(withIdentifiers) +
                   QStringLiteral(" due to error: ") + detail::describeError(error);
        });
        return {};
    }
    return result;
}

template <typename T>
std::optional<T> object(UIDatabase &database, const QString &withIdentifier) {
    const QHash<QString, T> found = objects<T>(database, {withIdentifier});
    const auto it = found.constFind(withIdentifier);
    return it == found.constEnd() ? std::nullopt : std::optional<T>(*it);
}

/// Values matching (all without a predicate), sorted, at most `limitedTo` (0: all).
template <typename T>
QList<T> objects(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                 const QList<orvex::SortDescriptor> &sortedBy = {}, qsizetype limitedTo = 0) {
    QList<T> result;
    try {
        database.performAndWaitThrowingError([&] {
            for (const QVariantMap &dictionary : database.propertyDictionaries(
                     UIDatabaseEntity<T>::name(), matching ? &*matching : nullptr, sortedBy, limitedTo))
                result.append(T::withPropertyDictionary(dictionary));
        });
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to fetch the objects for predicate ") +
                   (matching ? matching->description() : QStringLiteral("nil")) + QStringLiteral(" due to error: ") +
                   detail::describeError(error);
        });
        return {};
    }
    return result;
}

/// Deletes the value's object, with its child parts for document parts.
template <typename T>
void deleteObject(UIDatabase &database, const T &value) {
    database.deleteObject(UIDatabaseEntity<T>::name(), value.identifier(), UIDatabaseEntity<T>::parts(),
                          platform::valueDescription(value.propertyDictionary()));
}

/// Deletes the value's object when it is soft-deletable and marked deleted
/// (without further children); inserts or updates it otherwise.
template <typename T>
void upsertOrDelete(UIDatabase &database, const T &value) {
    if constexpr (UIDatabaseEntity<T>::softDeletes && orvex::SoftDeletable<T>) {
        if (value.markedDeleted()) {
            database.deleteObject(UIDatabaseEntity<T>::name(), value.identifier(),
                                  UIDatabaseEntity<T>::parts().intersection(DocumentParts::all).isEmpty()
                                      ? DocumentParts::none
                                      : UIDatabaseEntity<T>::parts(),
                                  platform::valueDescription(value.propertyDictionary()));
            return;
        }
    }
    database.upsert(UIDatabaseEntity<T>::name(), value.propertyDictionary());
}

} // namespace ondrix
