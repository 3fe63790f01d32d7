/*
 * Keeps a note in reference-counted storage that copies share until one of them is written through
 * its non-const pointer, which first gives that note its own copy. Setters for the dates and the
 * time zone also drop the day ranges and all-day flag derived from them, while const reads refill
 * those under a mutex. Paragraphs pass through a stamping step that writes the note's identifiers
 * into them. Dictionaries carry the fields in and out, and equality compares notes through the
 * same dictionary form. A new field therefore has to join the key enum and its two mappings, the
 * storage's copy constructor, and both dictionary methods.
 */
#include "Models/Section.h"

#include <QHashFunctions>
#include <QSharedData>
#include <mutex>
#include "Core/FoundationBundle.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/KeyValuePairs.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineMetadataText.h"

namespace ondrix {

QString rawValue(SectionProperty key) {
    switch (key) {
    case SectionProperty::identifier: return QStringLiteral("identifier");
    case SectionProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case SectionProperty::templateIdentifier: return QStringLiteral("templateIdentifier");
    case SectionProperty::type: return QStringLiteral("type");
    case SectionProperty::status: return QStringLiteral("status");
    case SectionProperty::title: return QStringLiteral("title");
    case SectionProperty::priority: return QStringLiteral("priority");
    case SectionProperty::startDate: return QStringLiteral("startDate");
    case SectionProperty::endDate: return QStringLiteral("endDate");
    case SectionProperty::timeZoneIdentifier: return QStringLiteral("timeZoneIdentifier");
    case SectionProperty::editedDate: return QStringLiteral("editedDate");
    case SectionProperty::isBuiltIn: return QStringLiteral("isBuiltIn");
    case SectionProperty::isHidden: return QStringLiteral("isHidden");
    case SectionProperty::isCollapsed: return QStringLiteral("isCollapsed");
    case SectionProperty::markedDeleted: return QStringLiteral("markedDeleted");
    case SectionProperty::eventIdentifier: return QStringLiteral("eventIdentifier");
    case SectionProperty::eventProperties: return QStringLiteral("eventProperties");
    case SectionProperty::paragraphs: return QStringLiteral("paragraphs");
    }
    // Reached only by a value outside the enum. With no default label, a compiler can still warn
    // when a new key has no case above.
    return {};
}

std::optional<SectionProperty> fromRawValue(std::type_identity<SectionProperty>, const QString &rawValue) {
    using P = SectionProperty;
    // The candidates are listed by hand, so a new key has to be added here as well as to the
    // switch in rawValue.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::templateIdentifier, P::type,
                                              P::status, P::title, P::priority, P::startDate, P::endDate,
                                              P::timeZoneIdentifier, P::editedDate, P::isBuiltIn, P::isHidden,
                                              P::isCollapsed, P::markedDeleted, P::eventIdentifier,
                                              P::eventProperties, P::paragraphs});
}

// The shared storage behind a note. Apart from the mutable caches, fields change only after the
// owning note has detached, so threads reading copies of a note need no lock for them.
class SectionProperties : public QSharedData {
public:
    SectionProperties() = default;
    // Written out because a mutex cannot be copied, which rules out a generated copy constructor.
    // It runs when a note that shares its storage is written. A field left out of the list would
    // silently fall back to its default in the copy: without title, changing the priority of a
    // copied note would also reset its title. The mutex itself is deliberately not listed, so the
    // copy starts with a fresh, unlocked one.
    SectionProperties(const SectionProperties &other)
        : QSharedData(other), identifier(other.identifier), storeIdentifier(other.storeIdentifier),
          templateIdentifier(other.templateIdentifier), type(other.type), status(other.status), title(other.title),
          priority(other.priority), startDate(other.startDate), endDate(other.endDate),
          timeZoneIdentifier(other.timeZoneIdentifier), editedDate(other.editedDate),
          eventIdentifier(other.eventIdentifier), eventProperties(other.eventProperties), isBuiltIn(other.isBuiltIn),
          isHidden(other.isHidden), isCollapsed(other.isCollapsed), markedDeleted(other.markedDeleted),
          paragraphs(other.paragraphs) {
        // Another copy may be filling the caches of the storage being copied.
        const std::lock_guard lock(other.cacheMutex);
        // The copy has the same dates and zone, so the derived values still hold. If the write
        // that caused the copy is to a date or the zone, its setter clears them right afterwards;
        // a title change keeps them.
        cachedIsAllDay = other.cachedIsAllDay;
        cachedDayRangeInCurrentTimeZone = other.cachedDayRangeInCurrentTimeZone;
        cachedDayRangeInRecordedTimeZone = other.cachedDayRangeInRecordedTimeZone;
    }
    SectionProperties &operator=(const SectionProperties &) = delete;

    // Makes a new identifier for a default-constructed note only. The copy constructor initialises
    // this member itself, so detaching keeps the note's identity.
    QString identifier = newRecordIdentifier();
    std::optional<QString> storeIdentifier;
    std::optional<QString> templateIdentifier;
    SectionType type = SectionType::onTheOndrix;
    SectionStatus status;
    QString title = Section::defaultTitle();
    float priority = 0;
    std::optional<platform::Date> startDate;
    std::optional<platform::Date> endDate;
    std::optional<QString> timeZoneIdentifier;
    std::optional<platform::Date> editedDate;
    std::optional<QString> eventIdentifier;
    std::optional<QVariantMap> eventProperties;
    bool isBuiltIn = false;
    bool isHidden = false;
    bool isCollapsed = false;
    bool markedDeleted = false;
    QList<Paragraph> paragraphs;

    // Derived from the dates and the time zone. Filled by const reads into
    // storage that copies share, hence the lock; emptied by the setters.
    mutable std::mutex cacheMutex;
    // Empty means not computed yet, which differs from a computed false.
    mutable std::optional<bool> cachedIsAllDay;
    mutable std::optional<orvex::DayRange> cachedDayRangeInCurrentTimeZone;
    mutable std::optional<orvex::DayRange> cachedDayRangeInRecordedTimeZone;

    // Unlike Section::timeZone, this always yields a zone: an absent or unknown identifier falls
    // back to the current one. It reads no cache, so it can be called with or without the lock.
    platform::TimeZone recordedTimeZone() const {
        if (timeZoneIdentifier) {
            if (std::optional<platform::TimeZone> zone = platform::TimeZone::withIdentifier(*timeZoneIdentifier))
                return *zone;
        }
        return platform::TimeZone::current();
    }

    // The three below expect cacheMutex to be held.
    std::optional<orvex::DayRange> dayRangeInCurrentTimeZoneLocked() const {
        if (cachedDayRangeInCurrentTimeZone)
            return cachedDayRangeInCurrentTimeZone;
        // The missing range is not cached, as finding it again costs one check. It also means that
        // a range in the cache implies a start date, which isAllDayLocked relies on.
        if (!startDate)
            return std::nullopt;
        cachedDayRangeInCurrentTimeZone = orvex::DayRange::withDates(*startDate, endDate, platform::TimeZone::current());
        return cachedDayRangeInCurrentTimeZone;
    }

    std::optional<orvex::DayRange> dayRangeInRecordedTimeZoneLocked() const {
        if (cachedDayRangeInRecordedTimeZone)
            return cachedDayRangeInRecordedTimeZone;
        if (!startDate)
            return std::nullopt;
        cachedDayRangeInRecordedTimeZone = orvex::DayRange::withDates(*startDate, endDate, recordedTimeZone());
        return cachedDayRangeInRecordedTimeZone;
    }

    // Compares the stored dates with the first and last moments of the days they cover. A note
    // from 09:00 to the last moment of the same day gives false, because its start differs from
    // the first moment of that day. A missing start or end also gives false, and that answer is
    // cached too.
    bool isAllDayLocked() const {
        if (cachedIsAllDay)
            return *cachedIsAllDay;
        bool isAllDay = false;
        // Calls the variant that expects the lock, since the mutex is not recursive and the public
        // method would lock it a second time. The range check comes before the dates are
        // dereferenced below.
        if (const std::optional<orvex::DayRange> range = dayRangeInRecordedTimeZoneLocked(); range && endDate) {
            const platform::TimeZone zone = recordedTimeZone();
            isAllDay = *startDate == range->startDate(zone) && *endDate == range->endDate(zone);
        }
        cachedIsAllDay = isAllDay;
        return isAllDay;
    }

    void clearCaches() {
        const std::lock_guard lock(cacheMutex);
        cachedIsAllDay.reset();
        cachedDayRangeInCurrentTimeZone.reset();
        cachedDayRangeInRecordedTimeZone.reset();
    }
};

Section::Section() : d(new SectionProperties) {}
// The copy, move and destroy members are defaulted here and not in the header, because the shared
// pointer needs the complete SectionProperties type to copy or delete it. Copying a note only
// raises a reference count.
Section::Section(const Section &) = default;
// Moving leaves the source without storage. Such a note may be destroyed or assigned to, but its
// getters and setters would dereference null.
Section::Section(Section &&) noexcept = default;
Section &Section::operator=(const Section &) = default;
Section &Section::operator=(Section &&) noexcept = default;
Section::~Section() = default;

Section Section::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Section>(dictionary);
}

QString Section::defaultTitle() {
    // A function-local static is initialised once even when several threads arrive together. A
    // language change while the program runs does not alter the title.
    static const QString title = orvex::localized(QStringLiteral("models.defaultNoteTitle"), foundationBundle());
    return title;
}

// In const methods the pointer gives const access and never copies the storage. In the setters the
// same arrow detaches first, even when the new value equals the old one.
QString Section::identifier() const { return d->identifier; }
void Section::setIdentifier(const QString &identifier) { d->identifier = identifier; }

std::optional<QString> Section::storeIdentifier() const { return d->storeIdentifier; }

void Section::setStoreIdentifier(const std::optional<QString> &storeIdentifier) {
    // Reads through constData so that an unchanged value neither detaches the storage nor visits
    // the paragraphs.
    if (d.constData()->storeIdentifier == storeIdentifier)
        return;
    // Has to come before the stamping, which reads the new value back from the storage.
    d->storeIdentifier = storeIdentifier;
    stampParagraphs(d->paragraphs);
}

std::optional<QString> Section::templateIdentifier() const { return d->templateIdentifier; }
void Section::setTemplateIdentifier(const std::optional<QString> &templateIdentifier) {
    d->templateIdentifier = templateIdentifier;
}
SectionType Section::type() const { return d->type; }
void Section::setType(SectionType type) { d->type = type; }
SectionStatus Section::status() const { return d->status; }
void Section::setStatus(SectionStatus status) { d->status = status; }
QString Section::title() const { return d->title; }
void Section::setTitle(const QString &title) { d->title = title; }
float Section::priority() const { return d->priority; }
void Section::setPriority(float priority) { d->priority = priority; }

std::optional<platform::Date> Section::startDate() const { return d->startDate; }
void Section::setStartDate(const std::optional<platform::Date> &startDate) {
    // The write detaches first, so the clearing that follows empties this note's own caches and
    // leaves those of its former copies alone. The end date and the zone follow the same pattern.
    // No setter checks that the end lies after the start.
    d->startDate = startDate;
    clearCaches();
}
std::optional<platform::Date> Section::endDate() const { return d->endDate; }
void Section::setEndDate(const std::optional<platform::Date> &endDate) {
    d->endDate = endDate;
    clearCaches();
}
std::optional<QString> Section::timeZoneIdentifier() const { return d->timeZoneIdentifier; }
void Section::setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier) {
    d->timeZoneIdentifier = timeZoneIdentifier;
    clearCaches();
}

std::optional<platform::Date> Section::editedDate() const { return d->editedDate; }
void Section::setEditedDate(const std::optional<platform::Date> &editedDate) { d->editedDate = editedDate; }
std::optional<QString> Section::eventIdentifier() const { return d->eventIdentifier; }
void Section::setEventIdentifier(const std::optional<QString> &eventIdentifier) {
    d->eventIdentifier = eventIdentifier;
}
std::optional<QVariantMap> Section::eventProperties() const { return d->eventProperties; }
void Section::setEventProperties(const std::optional<QVariantMap> &eventProperties) {
    d->eventProperties = eventProperties;
}
bool Section::isBuiltIn() const { return d->isBuiltIn; }
void Section::setIsBuiltIn(bool isBuiltIn) { d->isBuiltIn = isBuiltIn; }
bool Section::isHidden() const { return d->isHidden; }
void Section::setIsHidden(bool isHidden) { d->isHidden = isHidden; }
bool Section::isCollapsed() const { return d->isCollapsed; }
void Section::setIsCollapsed(bool isCollapsed) { d->isCollapsed = isCollapsed; }
bool Section::markedDeleted() const { return d->markedDeleted; }
void Section::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

// The reference points into the storage and may dangle once this note is written, assigned or
// destroyed. Take a copy of the list before changing the note while iterating.
const QList<Paragraph> &Section::paragraphs() const { return d->paragraphs; }

void Section::setParagraphs(const QList<Paragraph> &paragraphs) {
    // Works on a copy, so the caller's list stays as it was and passing the note's own
    // paragraphs() is fine. If no paragraph needs a stamp, the copy keeps sharing the caller's
    // list data.
    QList<Paragraph> stamped = paragraphs;
    stampParagraphs(stamped);
    d->paragraphs = std::move(stamped);
}

void Section::stampParagraphs(QList<Paragraph> &paragraphs) const {
    const std::optional<QString> storeIdentifier = d->storeIdentifier;
    const std::optional<QString> sectionIdentifier = d->identifier;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // Reads through at(), which does not detach the list. Only a paragraph with a differing
        // identifier reaches the non-const operator[] below, which may copy the list; this
        // reference must not be used after that.
        const Paragraph &paragraph = paragraphs.at(i);
        if (paragraph.storeIdentifier() == storeIdentifier && paragraph.sectionIdentifier() == sectionIdentifier)
            continue;
        Paragraph &stamped = paragraphs[i];
        stamped.setStoreIdentifier(storeIdentifier);
        stamped.setSectionIdentifier(sectionIdentifier);
    }
}

void Section::clearCaches() { d->clearCaches(); }

std::optional<platform::TimeZone> Section::timeZone() const {
    if (!d->timeZoneIdentifier)
        return std::nullopt;
    return platform::TimeZone::withIdentifier(*d->timeZoneIdentifier);
}

// Changes how the dates are read, not the moments themselves, so the days can shift. A start at
// 23:00 on 4 March in UTC falls on 5 March at 01:00 once the zone is two hours ahead.
void Section::setTimeZone(const std::optional<platform::TimeZone> &timeZone) {
    setTimeZoneIdentifier(timeZone ? std::optional<QString>(timeZone->identifier()) : std::nullopt);
}

bool Section::isPinned() const { return d->status.contains(SectionStatus::pinned); }

// Pinned and footnote exclude each other only through this method and setIsFootnote; setStatus
// stores whatever it is given. Passing false removes pinned and does not bring footnote back.
void Section::setIsPinned(bool isPinned) {
    SectionStatus status = d->status;
    if (isPinned) {
        status.insert(SectionStatus::pinned);
        status.remove(SectionStatus::footnote);
    } else {
        status.remove(SectionStatus::pinned);
    }
    setStatus(status);
}

bool Section::isFootnote() const { return d->status.contains(SectionStatus::footnote); }

void Section::setIsFootnote(bool isFootnote) {
    SectionStatus status = d->status;
    if (isFootnote) {
        status.insert(SectionStatus::footnote);
        status.remove(SectionStatus::pinned);
    } else {
        status.remove(SectionStatus::footnote);
    }
    setStatus(status);
}

bool Section::isCompleted() const { return d->status.contains(SectionStatus::completed); }

void Section::setIsCompleted(bool isCompleted) {
    SectionStatus status = d->status;
    if (isCompleted)
        status.insert(SectionStatus::completed);
    else
        status.remove(SectionStatus::completed);
    setStatus(status);
}

// A template identifier that is set but empty is returned as it is; the title steps in only when
// there is none.
QString Section::templateName() const { return d->templateIdentifier.value_or(d->title); }
void Section::setTemplateName(const QString &templateName) { setTemplateIdentifier(templateName); }

std::optional<QString> Section::sectionDescriptionIdentifier() const {
    if (!d->templateIdentifier)
        return std::nullopt;
    const QString &identifier = *d->templateIdentifier;
    // Without a colon lastIndexOf gives -1, so mid(0) returns the whole identifier. For "a:b:c"
    // the last colon is at 3 and mid(4) gives "c"; a trailing colon gives an empty string.
    return identifier.mid(identifier.lastIndexOf(u':') + 1);
}

std::optional<orvex::DayRange> Section::dayRange() const { return dayRangeInCurrentTimeZone(); }

void Section::setDayRange(const std::optional<orvex::DayRange> &dayRange) {
    if (!dayRange) {
        setStartDate(std::nullopt);
        setEndDate(std::nullopt);
        return;
    }
    // Uses the zone that isAllDay compares in, not the current one that dayRange reads in. A range
    // taken from dayRange and set back can therefore stand for different moments when the two
    // zones differ.
    const platform::TimeZone zone = d->recordedTimeZone();
    setStartDate(dayRange->startDate(zone));
    setEndDate(dayRange->endDate(zone));
}

std::optional<orvex::DayRange> Section::dayRangeInCurrentTimeZone() const {
    // Binds the storage once, so the mutex locked and the caches read belong to the same object.
    // The result is returned by value and stays valid after the lock is released.
    const SectionProperties &p = *d;
    const std::lock_guard lock(p.cacheMutex);
    return p.dayRangeInCurrentTimeZoneLocked();
}

std::optional<orvex::DayRange> Section::dayRangeInRecordedTimeZone() const {
    const SectionProperties &p = *d;
    const std::lock_guard lock(p.cacheMutex);
    return p.dayRangeInRecordedTimeZoneLocked();
}

bool Section::isAllDay() const {
    const SectionProperties &p = *d;
    const std::lock_guard lock(p.cacheMutex);
    return p.isAllDayLocked();
}

std::optional<CalendarManagerEvent> Section::event() const {
    if (!d->eventProperties)
        return std::nullopt;
    // Built anew on each call from the stored dictionary; eventIdentifier is not consulted.
    return CalendarManagerEvent::withPropertyDictionary(*d->eventProperties);
}

// The event is kept as a dictionary snapshot plus its identifier, so later changes to the event
// object do not reach the note. The schedule is copied through the setters, which clears the
// caches.
void Section::setEvent(const std::optional<CalendarManagerEvent> &event) {
    setEventProperties(event ? std::optional<QVariantMap>(event->propertyDictionary()) : std::nullopt);
    setEventIdentifier(event ? std::optional<QString>(event->identifier()) : std::nullopt);
    if (event) {
        setTimeZoneIdentifier(event->timeZoneIdentifier());
        setStartDate(event->startDate());
        setEndDate(event->endDate());
        return;
    }
    // Unlinked, the note keeps its days but not the event's times.
    const std::optional<orvex::DayRange> range = dayRangeInRecordedTimeZone();
    // The range and zone are taken before the first setter, since a new start date would clear the
    // cached range and change the days computed from it. A meeting from 14:00 to 15:00 on 4 March
    // becomes the first to the last moment of that day. A note with only a start gains an end
    // date, and one without a start loses any end date.
    const platform::TimeZone zone = d->recordedTimeZone();
    setStartDate(range ? std::optional<platform::Date>(range->startDate(zone)) : std::nullopt);
    setEndDate(range ? std::optional<platform::Date>(range->endDate(zone)) : std::nullopt);
}

QList<Paragraph> Section::paragraphs(const std::function<bool(const Paragraph &)> &matching) const {
    // An empty std::function would throw when called, so it is handled here as no filter.
    if (!matching)
        return d->paragraphs;
    QList<Paragraph> found;
    for (const Paragraph &paragraph : d->paragraphs) {
        if (matching(paragraph))
            found.append(paragraph);
    }
    return found;
}

QHash<QString, Paragraph> Section::paragraphsByIdentifier() const { return orvex::elementsByKey(d->paragraphs); }

// Gathers from the paragraphs on each call, with nothing cached. The set drops repeats across
// paragraphs and has no defined order; people and attachments work the same way.
QSet<Tag> Section::tags() const {
    QSet<Tag> tags;
    for (const Paragraph &paragraph : d->paragraphs)
        for (const Tag &tag : paragraph.tags())
            tags.insert(tag);
    return tags;
}

QSet<Person> Section::people() const {
    QSet<Person> people;
    for (const Paragraph &paragraph : d->paragraphs)
        for (const Person &person : paragraph.people())
            people.insert(person);
    return people;
}

QSet<Attachment> Section::attachments() const {
    QSet<Attachment> attachments;
    for (const Paragraph &paragraph : d->paragraphs)
        for (const Attachment &attachment : paragraph.attachments())
            attachments.insert(attachment);
    return attachments;
}

// Equality relies on this dictionary for most fields, so one missing here would be ignored when
// notes are compared, as well as lost on export. The caches are left out because they can be
// derived again.
QVariantMap Section::propertyDictionary(bool includingChildren) const {
    using P = SectionProperty;
    const SectionProperties &p = *d;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, p.identifier);
    builder.add(P::storeIdentifier, p.storeIdentifier);
    builder.add(P::templateIdentifier, p.templateIdentifier);
    builder.addRawValue(P::type, p.type);
    builder.addRawValue(P::status, p.status);
    builder.add(P::title, p.title);
    builder.add(P::priority, p.priority);
    builder.add(P::startDate, p.startDate);
    builder.add(P::endDate, p.endDate);
    builder.add(P::timeZoneIdentifier, p.timeZoneIdentifier);
    builder.add(P::editedDate, p.editedDate);
    builder.add(P::eventIdentifier, p.eventIdentifier);
    builder.add(P::eventProperties, p.eventProperties);
    builder.add(P::isBuiltIn, p.isBuiltIn);
    builder.add(P::isHidden, p.isHidden);
    builder.add(P::isCollapsed, p.isCollapsed);
    builder.add(P::markedDeleted, p.markedDeleted);
    if (includingChildren)
        builder.addRecords(P::paragraphs, p.paragraphs);
    return std::move(builder).dictionary();
}

QVariantMap Section::propertyDictionary() const { return propertyDictionary(true); }
QVariantMap Section::propertyDictionaryExcludingChildren() const { return propertyDictionary(false); }

void Section::setPropertyValues(const QVariantMap &dictionary) {
    using P = SectionProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Read first because the stamping further down copies the identifier into the paragraphs.
    extractor.read(P::identifier, d->identifier);
    // Fields with side effects go through a local and their setter. Written directly, a new store
    // identifier would already match in setStoreIdentifier and skip the stamping, and new dates
    // would leave stale caches. Each local starts from the current value, so whatever the
    // extractor leaves untouched is set back unchanged.
    std::optional<QString> storeIdentifier = d->storeIdentifier;
    extractor.read(P::storeIdentifier, storeIdentifier);
    setStoreIdentifier(storeIdentifier);
    extractor.read(P::templateIdentifier, d->templateIdentifier);
    extractor.readRawValue(P::type, d->type);
    extractor.readRawValue(P::status, d->status);
    extractor.read(P::title, d->title);
    extractor.read(P::priority, d->priority);
    std::optional<platform::Date> startDate = d->startDate;
    extractor.read(P::startDate, startDate);
    setStartDate(startDate);
    std::optional<platform::Date> endDate = d->endDate;
    extractor.read(P::endDate, endDate);
    setEndDate(endDate);
    std::optional<QString> timeZoneIdentifier = d->timeZoneIdentifier;
    extractor.read(P::timeZoneIdentifier, timeZoneIdentifier);
    setTimeZoneIdentifier(timeZoneIdentifier);
    extractor.read(P::editedDate, d->editedDate);
    extractor.read(P::eventIdentifier, d->eventIdentifier);
    extractor.read(P::eventProperties, d->eventProperties);
    extractor.read(P::isBuiltIn, d->isBuiltIn);
    extractor.read(P::isHidden, d->isHidden);
    extractor.read(P::isCollapsed, d->isCollapsed);
    extractor.read(P::markedDeleted, d->markedDeleted);
    QList<Paragraph> paragraphs = d->paragraphs;
    extractor.readRecords(P::paragraphs, paragraphs);
    // Runs even if the paragraphs did not change, so a new note identifier reaches them too, which
    // setIdentifier alone does not do.
    setParagraphs(paragraphs);
}

Section Section::removingTemporaryAttributes() const {
    QList<Paragraph> paragraphs = d->paragraphs;
    for (Paragraph &paragraph : paragraphs)
        paragraph.setContentText(attributeNormalized(paragraph.contentText(), true));
    // Shares storage with this note until setParagraphs detaches it, so the original keeps its
    // texts.
    Section copy = *this;
    copy.setParagraphs(paragraphs);
    return copy;
}

QString Section::description() const {
    QStringList paragraphDescriptions;
    paragraphDescriptions.reserve(d->paragraphs.size());
    for (const Paragraph &paragraph : d->paragraphs)
        paragraphDescriptions.append(paragraph.description());
    return QStringLiteral("Section - ") + d->identifier + QStringLiteral(" - ") + caseName(d->type) +
           QStringLiteral(": '") + d->title + QStringLiteral("' | Paragraphs: ") +
           describedTextList(paragraphDescriptions) + QStringLiteral(".");
}

QString Section::debugDescription() const { return orvex::debugDescription(*this); }

bool Section::areConsistentlySortedByDate(const QList<Section> &sections) {
    std::optional<platform::Date> previous;
    for (const Section &section : sections) {
        if (!section.startDate())
            continue;
        // Compares ends where there are any, not starts. A note from 1 to 5 March followed by one
        // on 3 March without an end gives false, since 5 is after 3. Equal dates pass, and so does
        // a list with no scheduled notes.
        const platform::Date key = section.endDate().value_or(*section.startDate());
        if (previous && *previous > key)
            return false;
        previous = key;
    }
    return true;
}

bool operator==(const Section &a, const Section &b) {
    if (a.d == b.d)
        return true;
    const SectionProperties &x = *a.d;
    const SectionProperties &y = *b.d;
    // The cheap checks come first, so most different notes are told apart before two dictionaries
    // are built. The paragraphs are compared last and in order, so the same paragraphs rearranged
    // make the notes unequal.
    if (x.identifier != y.identifier || x.paragraphs.size() != y.paragraphs.size() ||
        x.eventIdentifier != y.eventIdentifier)
        return false;
    if (!orvex::dictionariesEqual(a.propertyDictionaryExcludingChildren(), b.propertyDictionaryExcludingChildren()))
        return false;
    return x.paragraphs == y.paragraphs;
}

// Looks only at priority and identifier, so two versions of one note with different titles can be
// equivalent here and still unequal under ==. An ordered container would treat them as the same
// key.
bool operator<(const Section &a, const Section &b) {
    return orvex::priorityPrecedes(a.d->priority, a.d->identifier, b.d->priority, b.d->identifier);
}

// Equal notes have equal identifiers, so hashing that alone agrees with ==. Different versions of
// one note share a hash and are separated by the comparison. The leading :: picks Qt's overload
// for strings, which this function's own name would otherwise hide from ordinary lookup.
size_t qHash(const Section &section, size_t seed) { return ::qHash(section.identifier(), seed); }

} // namespace ondrix
