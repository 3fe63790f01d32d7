/*
 * Keeps a calendar event's values in one shared block and converts them to a property dictionary
 * and back. Copies of an event use the same block until a setter or setPropertyValues reaches it
 * through the non-const pointer, which first makes a private copy. The key names from rawValue
 * link what propertyDictionary writes to what setPropertyValues reads. Equality ends in a
 * comparison of two such dictionaries, while ordering and hashing work on the fields directly.
 */
#include "LibraryManager/Models/SystemParts/CalendarEvent.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QSharedData>
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SystemParts/SystemPart.h"
#include "Models/CalendarEventFields.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

// The switch has no default, so a compiler can warn when a new enumerator lacks its case. The
// texts are dictionary keys: after a rename, values written under the old key no longer match.
QString rawValue(CalendarEventProperty key) {
    switch (key) {
    case CalendarEventProperty::identifier: return QStringLiteral("identifier");
    case CalendarEventProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case CalendarEventProperty::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case CalendarEventProperty::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case CalendarEventProperty::localIdentifier: return QStringLiteral("localIdentifier");
    case CalendarEventProperty::externalIdentifier: return QStringLiteral("externalIdentifier");
    case CalendarEventProperty::title: return QStringLiteral("title");
    case CalendarEventProperty::startDate: return QStringLiteral("startDate");
    case CalendarEventProperty::endDate: return QStringLiteral("endDate");
    case CalendarEventProperty::timeZoneIdentifier: return QStringLiteral("timeZoneIdentifier");
    case CalendarEventProperty::isAllDay: return QStringLiteral("isAllDay");
    case CalendarEventProperty::isRecurrent: return QStringLiteral("isRecurrent");
    case CalendarEventProperty::location: return QStringLiteral("location");
    case CalendarEventProperty::url: return QStringLiteral("url");
    case CalendarEventProperty::markedDeleted: return QStringLiteral("markedDeleted");
    case CalendarEventProperty::isHidden: return QStringLiteral("isHidden");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

// The type_identity argument carries no data. It selects this overload, since C++ functions cannot
// be overloaded by return type alone.
std::optional<CalendarEventProperty> fromRawValue(std::type_identity<CalendarEventProperty>, const QString &rawValue) {
    using P = CalendarEventProperty;
    // Must list the same cases as the enum: one left out here would not be recognised, although
    // rawValue still gives its text.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::calendarIdentifier,
                                              P::deviceIdentifier, P::localIdentifier, P::externalIdentifier,
                                              P::title, P::startDate, P::endDate, P::timeZoneIdentifier, P::isAllDay,
                                              P::isRecurrent, P::location, P::url, P::markedDeleted, P::isHidden});
}

// QSharedData adds the reference count, CalendarEventFields the fields not declared here, such as
// title and dates. Detaching uses the implicit copy constructor, so a new member is copied without
// further work. It still needs a key, a rawValue case, an entry in the fromRawValue list and a
// line in both dictionary methods; without the line in propertyDictionary, operator== would ignore
// it.
class CalendarEventProperties : public QSharedData, public CalendarEventFields {
public:
    QString storeIdentifier = systemStoreIdentifier();
    std::optional<QString> localIdentifier;
    std::optional<QString> location;
    std::optional<QUrl> url;
    bool markedDeleted = false;
    bool isHidden = false;
};

CalendarEvent::CalendarEvent() : d(new CalendarEventProperties) {}
CalendarEvent::CalendarEvent(const std::optional<QString> &identifier, const QString &title, platform::Date startDate,
                             platform::Date endDate, const std::optional<platform::TimeZone> &timezone)
    : d(new CalendarEventProperties) {
    // Without an identifier the fresh one from the new block stays. An empty string counts as
    // given and replaces it.
    if (identifier)
        d->identifier = *identifier;
    d->title = title;
    d->startDate = startDate;
    d->endDate = endDate;
    setTimeZone(timezone);
}
// The special members are defaulted here, not in the header, because copying and releasing the
// pointer needs the complete CalendarEventProperties, which the header only declares.
CalendarEvent::CalendarEvent(const CalendarEvent &) = default;
// Moving empties the source's pointer, so a moved-from event may only be assigned to or destroyed;
// its getters would dereference null.
CalendarEvent::CalendarEvent(CalendarEvent &&) noexcept = default;
CalendarEvent &CalendarEvent::operator=(const CalendarEvent &) = default;
CalendarEvent &CalendarEvent::operator=(CalendarEvent &&) noexcept = default;
CalendarEvent::~CalendarEvent() = default;

CalendarEvent CalendarEvent::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<CalendarEvent>(dictionary);
}

QString CalendarEvent::defaultTitle() { return CalendarManagerEvent::defaultTitle(); }

QString CalendarEvent::identifier() const { return d->identifier; }
// As in the other setters, the non-const access to d detaches first if the block is shared. This
// happens even when the new value equals the old one, and sharesStorage is false afterwards.
void CalendarEvent::setIdentifier(const QString &identifier) { d->identifier = identifier; }
QString CalendarEvent::storeIdentifier() const { return d->storeIdentifier; }
void CalendarEvent::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
std::optional<QString> CalendarEvent::calendarIdentifier() const { return d->calendarIdentifier; }
void CalendarEvent::setCalendarIdentifier(const std::optional<QString> &calendarIdentifier) {
    d->calendarIdentifier = calendarIdentifier;
}
std::optional<QString> CalendarEvent::deviceIdentifier() const { return d->deviceIdentifier; }
void CalendarEvent::setDeviceIdentifier(const std::optional<QString> &deviceIdentifier) {
    d->deviceIdentifier = deviceIdentifier;
}
std::optional<QString> CalendarEvent::localIdentifier() const { return d->localIdentifier; }
void CalendarEvent::setLocalIdentifier(const std::optional<QString> &localIdentifier) {
    d->localIdentifier = localIdentifier;
}
std::optional<QString> CalendarEvent::externalIdentifier() const { return d->externalIdentifier; }
void CalendarEvent::setExternalIdentifier(const std::optional<QString> &externalIdentifier) {
    d->externalIdentifier = externalIdentifier;
}
QString CalendarEvent::title() const { return d->title; }
void CalendarEvent::setTitle(const QString &title) { d->title = title; }
platform::Date CalendarEvent::startDate() const { return d->startDate; }
void CalendarEvent::setStartDate(platform::Date startDate) { d->startDate = startDate; }
std::optional<platform::Date> CalendarEvent::endDate() const { return d->endDate; }
void CalendarEvent::setEndDate(const std::optional<platform::Date> &endDate) { d->endDate = endDate; }
std::optional<QString> CalendarEvent::timeZoneIdentifier() const { return d->timeZoneIdentifier; }
void CalendarEvent::setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier) {
    d->timeZoneIdentifier = timeZoneIdentifier;
}
bool CalendarEvent::isAllDay() const { return d->isAllDay; }
void CalendarEvent::setIsAllDay(bool isAllDay) { d->isAllDay = isAllDay; }
bool CalendarEvent::isRecurrent() const { return d->isRecurrent; }
void CalendarEvent::setIsRecurrent(bool isRecurrent) { d->isRecurrent = isRecurrent; }
std::optional<QString> CalendarEvent::location() const { return d->location; }
void CalendarEvent::setLocation(const std::optional<QString> &location) { d->location = location; }
std::optional<QUrl> CalendarEvent::url() const { return d->url; }
void CalendarEvent::setUrl(const std::optional<QUrl> &url) { d->url = url; }
bool CalendarEvent::markedDeleted() const { return d->markedDeleted; }
void CalendarEvent::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }
bool CalendarEvent::isHidden() const { return d->isHidden; }
void CalendarEvent::setIsHidden(bool isHidden) { d->isHidden = isHidden; }

std::optional<platform::TimeZone> CalendarEvent::timeZone() const { return d->timeZone(); }
void CalendarEvent::setTimeZone(const std::optional<platform::TimeZone> &timeZone) { d->setTimeZone(timeZone); }

orvex::DayRange CalendarEvent::dayRange() const {
    return orvex::DayRange::withDates(d->startDate, d->endDate, platform::TimeZone::current());
}

// Writes in the event's zone, whereas dayRange reads in the current one, so the two need not
// mirror each other. With an event in Tokyo and a current zone of UTC, a range starting on 5 March
// begins at 4 March 15:00 UTC, and dayRange then starts on 4 March.
void CalendarEvent::setDayRange(const orvex::DayRange &dayRange) {
    const platform::TimeZone zone = timeZone().value_or(platform::TimeZone::current());
    setStartDate(dayRange.startDate(zone));
    setEndDate(dayRange.endDate(zone));
}

QVariantMap CalendarEvent::propertyDictionary() const {
    using P = CalendarEventProperty;
    orvex::DictionaryBuilder<P> builder;
    // The inherited fields are added by their base class; the lines below add the six members
    // declared in CalendarEventProperties.
    d->addTo(builder);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::localIdentifier, d->localIdentifier);
    builder.add(P::location, d->location);
    builder.addURL(P::url, d->url);
    builder.add(P::markedDeleted, d->markedDeleted);
    builder.add(P::isHidden, d->isHidden);
    // The builder gives up its contents here and must not be used afterwards.
    return std::move(builder).dictionary();
}

void CalendarEvent::setPropertyValues(const QVariantMap &dictionary) {
    using P = CalendarEventProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Dereferencing once detaches once; the reads below then fill this event's own block and leave
    // other copies untouched.
    CalendarEventProperties &p = *d;
    p.readFrom(extractor);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::localIdentifier, p.localIdentifier);
    extractor.read(P::location, p.location);
    // URLs have their own pair of calls, readURL here and addURL in propertyDictionary, so a
    // change to one side needs the other.
    extractor.readURL(P::url, p.url);
    extractor.read(P::isHidden, p.isHidden);
    extractor.read(P::markedDeleted, p.markedDeleted);
}

QString CalendarEvent::description() const {
    return QStringLiteral("CalendarEvent - ") + d->identifier + QStringLiteral(": '") + d->title +
           QStringLiteral("' - ") + d->startDate.description() + QStringLiteral(".");
}

QString CalendarEvent::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const CalendarEvent &a, const CalendarEvent &b) {
    if (a.d == b.d)
        return true;
    // Plain field comparisons come first, because building two dictionaries costs far more. An
    // absent local or external identifier equals another absent one, but not an empty string.
    if (a.d->identifier != b.d->identifier || a.d->localIdentifier != b.d->localIdentifier ||
        a.d->externalIdentifier != b.d->externalIdentifier)
        return false;
    // Dates are compared as the dictionary keeps them (whole milliseconds), so
    // this shortcut never disagrees with the dictionary comparison and an
    // event equals itself read back from its dictionary.
    if (a.d->startDate.toQDateTime() != b.d->startDate.toQDateTime())
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Events that agree in start, title and identifier but differ in, say, location precede each other
// in neither direction. Then <= and >= both hold while == is false.
bool operator<(const CalendarEvent &a, const CalendarEvent &b) {
    if (a.d->startDate != b.d->startDate)
        return a.d->startDate < b.d->startDate;
    // An empty result means the titles do not decide, and the identifier breaks the tie. With
    // equal starts, "Meeting 2" comes before "Meeting 10".
    if (const std::optional<bool> byTitle = ordering::localizedStandardPrecedes(a.d->title, b.d->title))
        return *byTitle;
    return ordering::identifierPrecedesByCodeUnits(a.d->identifier, b.d->identifier);
}

// Hashing the identifier alone agrees with operator==, since equal events have equal identifiers.
// Versions of one event with different titles share a hash and are told apart by ==.
size_t qHash(const CalendarEvent &event, size_t seed) { return ::qHash(event.identifier(), seed); }

} // namespace ondrix
