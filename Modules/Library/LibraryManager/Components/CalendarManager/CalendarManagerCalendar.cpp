/*
 * Keeps the values of a calendar in one implicitly shared block: copies point at the same block,
 * and the first write through a setter gives the written copy a block of its own. A calendar
 * starts from defaults, from a store calendar or from a property dictionary, and goes back out
 * through propertyDictionary(). That dictionary is also what equality compares and what events and
 * reminders embed, so a field left out of it is neither stored nor seen as a difference. Ordering
 * uses title and identifier, hashing the identifier alone.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"

#include <QHash>
#include <QSharedData>
#include <QUuid>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/Text/StringComparison.h"
#include "Platform/Values/Value.h"

namespace ondrix {

using CalendarKey = CalendarManagerCalendarProperty;

// These strings are part of the stored dictionary format. Renaming one means that caches and
// embedded calendars written earlier no longer supply that field. The switch has no default label,
// so a compiler can warn when a new key has no string.
QString rawValue(CalendarManagerCalendarProperty key) {
    switch (key) {
    case CalendarKey::identifier: return QStringLiteral("identifier");
    case CalendarKey::title: return QStringLiteral("title");
    case CalendarKey::color: return QStringLiteral("color");
    case CalendarKey::type: return QStringLiteral("type");
    case CalendarKey::sourceTitle: return QStringLiteral("sourceTitle");
    case CalendarKey::sourceIdentifier: return QStringLiteral("sourceIdentifier");
    case CalendarKey::isEnabled: return QStringLiteral("isEnabled");
    case CalendarKey::canContainEvents: return QStringLiteral("canContainEvents");
    case CalendarKey::canContainReminders: return QStringLiteral("canContainReminders");
    case CalendarKey::allowsEventModification: return QStringLiteral("allowsEventModification");
    case CalendarKey::allowsReminderModification: return QStringLiteral("allowsReminderModification");
    }
    return {};
}

// The first parameter carries no data; its type picks this overload, since functions cannot be
// overloaded on their return type. The candidates are listed by hand, so a new key must be added
// here as well as in rawValue().
std::optional<CalendarManagerCalendarProperty> fromRawValue(std::type_identity<CalendarManagerCalendarProperty>,
                                                          const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {CalendarKey::identifier, CalendarKey::title, CalendarKey::color, CalendarKey::type, CalendarKey::sourceTitle,
                                              CalendarKey::sourceIdentifier, CalendarKey::isEnabled, CalendarKey::canContainEvents,
                                              CalendarKey::canContainReminders, CalendarKey::allowsEventModification,
                                              CalendarKey::allowsReminderModification});
}

namespace {

QString localizedText(const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); }

} // namespace

QString name(platform::StoredCalendarType type) {
    switch (type) {
    case platform::StoredCalendarType::local: return localizedText("calendarManager.calendarTypeNameLocal");
    // CalDAV calendars are labelled with the iCloud text, whatever account they come from.
    case platform::StoredCalendarType::calDAV: return localizedText("calendarManager.calendarTypeNameiCloud");
    case platform::StoredCalendarType::exchange: return localizedText("calendarManager.calendarTypeNameExchange");
    case platform::StoredCalendarType::subscription:
        return localizedText("calendarManager.calendarTypeNameSubscription");
    case platform::StoredCalendarType::birthday: return localizedText("calendarManager.calendarTypeNameBirthday");
    }
    // Reached when the type holds a number with no case above, which setPropertyValues() permits:
    // a stored 99 ends up here.
    return localizedText("calendarManager.calendarTypeNameUnknown");
}

// The initialisers run for each new block, so the identifier and the localised title are made at
// construction, not once for the program. The class must be complete before the copy operations
// and destructor further down, because QSharedDataPointer clones and deletes it there.
class CalendarManagerCalendarProperties : public QSharedData {
public:
    // An upper-case UUID without braces. Two default-constructed calendars therefore get different
    // identifiers and compare unequal even though their other fields agree.
    QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    platform::StoredCalendarType type = platform::StoredCalendarType::local;
    QString title = localizedText("calendarManager.untitledCalendar");
    std::optional<QString> color;
    std::optional<QString> sourceTitle;
    std::optional<QString> sourceIdentifier;
    bool isEnabled = true;
    bool canContainEvents = true;
    bool canContainReminders = true;
    bool allowsEventModification = true;
    bool allowsReminderModification = true;
};

using Calendar = CalendarManagerCalendar;

Calendar::CalendarManagerCalendar() : d(new CalendarManagerCalendarProperties) {}

// Delegates to the default constructor first, so isEnabled stays true: the store has no such
// choice. The generated identifier and the untitled title are then overwritten with the store's.
Calendar::CalendarManagerCalendar(const platform::StoredCalendar &calendar) : CalendarManagerCalendar() {
    d->identifier = calendar.calendarIdentifier;
    d->type = calendar.type;
    d->title = calendar.title;
    // The colour is parsed and written out again, so the field holds the form hexString()
    // produces, and text that is not a colour leaves the field unset.
    const std::optional<orvex::Color> color = orvex::Color::withHexString(calendar.color);
    d->color = color ? std::optional<QString>(color->hexString()) : std::nullopt;
    // Every store calendar has a source; an empty one stands for none.
    if (!calendar.source.sourceIdentifier.isEmpty() || !calendar.source.title.isEmpty()) {
        // Both fields are set as soon as either part has text, so a source with only a title
        // yields an empty identifier rather than an unset one.
        d->sourceTitle = calendar.source.title;
        d->sourceIdentifier = calendar.source.sourceIdentifier;
        // Only a local calendar has its "Default" source renamed to the localised on-this-device
        // text; a calendar of another type keeps a source title of "Default".
        if (calendar.source.title == QLatin1String("Default") && calendar.type == platform::StoredCalendarType::local)
            d->sourceTitle = localizedText("calendarManager.onThisDeviceSourceTitle");
    }
    d->canContainEvents = calendar.allowedEntityTypes.testFlag(platform::CalendarEntityMask::event);
    d->canContainReminders = calendar.allowedEntityTypes.testFlag(platform::CalendarEntityMask::reminder);
    // The store has one modification flag for both kinds of entry, so it is combined with what the
    // calendar can hold. A modifiable calendar for reminders only gets false here and true on the
    // next line.
    d->allowsEventModification = d->canContainEvents && calendar.allowsContentModifications;
    d->allowsReminderModification = d->canContainReminders && calendar.allowsContentModifications;
}

// The copy and move operations are defaulted here and not in the header, which only
// forward-declares the shared block. Copying shares the block and raises its reference count.
Calendar::CalendarManagerCalendar(const Calendar &) = default;
Calendar::CalendarManagerCalendar(Calendar &&) noexcept = default;
Calendar &Calendar::operator=(const Calendar &) = default;
Calendar &Calendar::operator=(Calendar &&) noexcept = default;
Calendar::~CalendarManagerCalendar() = default;

Calendar Calendar::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Calendar>(dictionary);
}

QString Calendar::identifier() const { return d->identifier; }
// Non-const access to d detaches, so this setter and the ones below first clone a block that is
// shared. Other copies keep their old values, and sharesStorage() with them turns false.
void Calendar::setIdentifier(const QString &identifier) { d->identifier = identifier; }
platform::StoredCalendarType Calendar::type() const { return d->type; }
void Calendar::setType(platform::StoredCalendarType type) { d->type = type; }
QString Calendar::title() const { return d->title; }
void Calendar::setTitle(const QString &title) { d->title = title; }
std::optional<QString> Calendar::color() const { return d->color; }
void Calendar::setColor(const std::optional<QString> &color) { d->color = color; }
std::optional<QString> Calendar::sourceTitle() const { return d->sourceTitle; }
void Calendar::setSourceTitle(const std::optional<QString> &sourceTitle) { d->sourceTitle = sourceTitle; }
std::optional<QString> Calendar::sourceIdentifier() const { return d->sourceIdentifier; }
void Calendar::setSourceIdentifier(const std::optional<QString> &sourceIdentifier) {
    d->sourceIdentifier = sourceIdentifier;
}
bool Calendar::isEnabled() const { return d->isEnabled; }
void Calendar::setIsEnabled(bool isEnabled) { d->isEnabled = isEnabled; }
bool Calendar::canContainEvents() const { return d->canContainEvents; }
// Changes this flag alone. The tie between holding events and allowing their modification is made
// in the store constructor, not in the setters, so a caller who wants both to agree must set both.
void Calendar::setCanContainEvents(bool canContainEvents) { d->canContainEvents = canContainEvents; }
bool Calendar::canContainReminders() const { return d->canContainReminders; }
void Calendar::setCanContainReminders(bool canContainReminders) { d->canContainReminders = canContainReminders; }
bool Calendar::allowsEventModification() const { return d->allowsEventModification; }
void Calendar::setAllowsEventModification(bool allows) { d->allowsEventModification = allows; }
bool Calendar::allowsReminderModification() const { return d->allowsReminderModification; }
void Calendar::setAllowsReminderModification(bool allows) { d->allowsReminderModification = allows; }

// Parsed on each call, because setColor() and a dictionary can store text that is not a colour.
std::optional<orvex::Color> Calendar::colorValue() const {
    return d->color ? orvex::Color::withHexString(*d->color) : std::nullopt;
}

// A new field needs a key, a line here and a line in setPropertyValues(); without the line here
// operator== ignores it too.
QVariantMap Calendar::propertyDictionary() const {
    orvex::DictionaryBuilder<CalendarKey> builder;
    builder.add(CalendarKey::identifier, d->identifier);
    builder.add(CalendarKey::type, qint64(d->type));
    builder.add(CalendarKey::title, d->title);
    builder.add(CalendarKey::color, d->color);
    builder.add(CalendarKey::sourceTitle, d->sourceTitle);
    builder.add(CalendarKey::sourceIdentifier, d->sourceIdentifier);
    builder.add(CalendarKey::isEnabled, d->isEnabled);
    builder.add(CalendarKey::canContainEvents, d->canContainEvents);
    builder.add(CalendarKey::canContainReminders, d->canContainReminders);
    builder.add(CalendarKey::allowsEventModification, d->allowsEventModification);
    builder.add(CalendarKey::allowsReminderModification, d->allowsReminderModification);
    // The builder is cast to an rvalue because it is finished with and its result can be taken
    // out.
    return std::move(builder).dictionary();
}

void Calendar::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<CalendarKey> extractor(dictionary);
    extractor.read(CalendarKey::identifier, d->identifier);
    // Any integer is taken: a kind added later stays what it was.
    qint64 type = qint64(d->type);
    // The local starts as the current type, so a dictionary without this key writes the same type
    // back on the next line.
    extractor.read(CalendarKey::type, type);
    d->type = platform::StoredCalendarType(type);
    extractor.read(CalendarKey::title, d->title);
    extractor.read(CalendarKey::color, d->color);
    extractor.read(CalendarKey::sourceTitle, d->sourceTitle);
    extractor.read(CalendarKey::sourceIdentifier, d->sourceIdentifier);
    extractor.read(CalendarKey::isEnabled, d->isEnabled);
    extractor.read(CalendarKey::canContainEvents, d->canContainEvents);
    extractor.read(CalendarKey::canContainReminders, d->canContainReminders);
    extractor.read(CalendarKey::allowsEventModification, d->allowsEventModification);
    extractor.read(CalendarKey::allowsReminderModification, d->allowsReminderModification);
}

QString Calendar::description() const {
    return QStringLiteral("Calendar - ") + d->identifier + QStringLiteral(": '") + d->title + QStringLiteral("'.");
}

QString Calendar::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("Calendar"), propertyDictionary());
}

bool operator==(const Calendar &a, const Calendar &b) {
    // Two copies that share a block are equal without looking at a field.
    if (a.d == b.d)
        return true;
    // Comparing identifiers first settles different calendars cheaply; only two versions of one
    // calendar go on to build both dictionaries.
    if (a.d->identifier != b.d->identifier)
        return false;
    return platform::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

namespace {

// Shared by calendars and store calendars, so both sort alike. Identifiers decide when the titles
// compare the same: of two calendars titled "Work", A1 precedes B2, and the reverse question gives
// false.
bool precedes(const QString &titleA, const QString &identifierA, const QString &titleB, const QString &identifierB) {
    switch (platform::localizedStandardCompare(titleA, titleB)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    case platform::ComparisonResult::orderedSame: break;
    }
    return identifierA < identifierB;
}

} // namespace

// Coarser than operator==: two versions of one calendar that differ only in colour are unequal,
// yet neither precedes the other, so an ordered set would hold just one of them.
bool operator<(const Calendar &a, const Calendar &b) {
    return precedes(a.d->title, a.d->identifier, b.d->title, b.d->identifier);
}

// Equal calendars have equal identifiers, so they hash alike as QHash requires. Two versions of
// one calendar also share a hash and are told apart by operator==.
size_t qHash(const Calendar &calendar, size_t seed) { return qHash(calendar.identifier(), seed); }

bool storedCalendarPrecedes(const platform::StoredCalendar &a, const platform::StoredCalendar &b) {
    return precedes(a.title, a.calendarIdentifier, b.title, b.calendarIdentifier);
}

std::optional<CalendarManagerCalendar> calendar(const CalendarManagerEvent &event) {
    const std::optional<QVariantMap> properties = event.calendarProperties();
    if (!properties)
        return std::nullopt;
    // Builds a separate calendar; changing it does not touch the event until setCalendar() writes
    // it back.
    return CalendarManagerCalendar::withPropertyDictionary(*properties);
}

void setCalendar(CalendarManagerEvent &event, const std::optional<CalendarManagerCalendar> &calendar) {
    if (!calendar) {
        event.setCalendarProperties(std::nullopt);
        return;
    }
    // Dictionary and identifier are written from the same calendar, so the name the event carries
    // agrees with the calendar embedded in it.
    event.setCalendarProperties(calendar->propertyDictionary());
    event.setCalendarIdentifier(calendar->identifier());
}

std::optional<CalendarManagerCalendar> calendar(const CalendarManagerReminder &reminder) {
    const std::optional<QVariantMap> properties = reminder.calendarProperties();
    if (!properties)
        return std::nullopt;
    return CalendarManagerCalendar::withPropertyDictionary(*properties);
}

void setCalendar(CalendarManagerReminder &reminder, const std::optional<CalendarManagerCalendar> &calendar) {
    if (!calendar) {
        reminder.setCalendarProperties(std::nullopt);
        return;
    }
    // The reminder receives a snapshot: later changes to the calendar reach it only through
    // another call.
    reminder.setCalendarProperties(calendar->propertyDictionary());
    reminder.setCalendarIdentifier(calendar->identifier());
}

} // namespace ondrix
