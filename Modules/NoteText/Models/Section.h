#pragma once
#include "OndrixNoteTextExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <type_traits>
#include "Models/Paragraph.h"
#include "Models/SectionStatus.h"
#include "Models/SectionType.h"
#include "Platform/Dates/Date.h"

namespace orvex {
class DayRange;
class MergeContext;
struct BranchChanges;
} // namespace orvex

namespace platform {
class TimeZone;
}

namespace ondrix {

class CalendarManagerEvent;

struct SectionMergeResult;

enum class SectionProperty {
    identifier,
    storeIdentifier,
    templateIdentifier,
    type,
    status,
    title,
    priority,
    startDate,
    endDate,
    timeZoneIdentifier,
    editedDate,
    isBuiltIn,
    isHidden,
    isCollapsed,
    markedDeleted,
    eventIdentifier,
    eventProperties,
    paragraphs,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(SectionProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<SectionProperty> fromRawValue(std::type_identity<SectionProperty>, const QString &rawValue);

class SectionProperties;

/// A note: a titled, optionally scheduled list of paragraphs inside a
/// project, possibly linked to a calendar event. Its schedule is a start
/// date, an optional end date and the time zone it was recorded in.
///
/// Every paragraph carries the note's store identifier and the note's
/// identifier once the paragraphs or a different store identifier have been
/// set. The day ranges and the all-day flag are computed on first use and
/// kept in the storage that copies share; filling them is safe from several
/// threads at once, and every write of a date or the time zone clears them.
class ONDRIX_NOTE_TEXT_EXPORT Section {
public:
    /// On the Ondrix list, not completed, priority 0, the default title.
    Section();
    [[nodiscard]] static Section withPropertyDictionary(const QVariantMap &dictionary);
    Section(const Section &);
    Section(Section &&) noexcept;
    Section &operator=(const Section &);
    Section &operator=(Section &&) noexcept;
    ~Section();

    /// The localised default title of a new note, looked up once.
    [[nodiscard]] static QString defaultTitle();

    [[nodiscard]] QString identifier() const;
    /// Stamps nothing: the paragraphs keep the old identifier until they are
    /// stamped again.
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> storeIdentifier() const;
    /// A different value re-stamps every paragraph.
    void setStoreIdentifier(const std::optional<QString> &storeIdentifier);
    [[nodiscard]] std::optional<QString> templateIdentifier() const;
    void setTemplateIdentifier(const std::optional<QString> &templateIdentifier);
    [[nodiscard]] SectionType type() const;
    void setType(SectionType type);
    [[nodiscard]] SectionStatus status() const;
    void setStatus(SectionStatus status);
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] float priority() const;
    void setPriority(float priority);
    [[nodiscard]] std::optional<platform::Date> startDate() const;
    void setStartDate(const std::optional<platform::Date> &startDate);
    [[nodiscard]] std::optional<platform::Date> endDate() const;
    void setEndDate(const std::optional<platform::Date> &endDate);
    [[nodiscard]] std::optional<QString> timeZoneIdentifier() const;
    void setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier);
    [[nodiscard]] std::optional<platform::Date> editedDate() const;
    void setEditedDate(const std::optional<platform::Date> &editedDate);
    [[nodiscard]] std::optional<QString> eventIdentifier() const;
    void setEventIdentifier(const std::optional<QString> &eventIdentifier);
    [[nodiscard]] std::optional<QVariantMap> eventProperties() const;
    void setEventProperties(const std::optional<QVariantMap> &eventProperties);
    [[nodiscard]] bool isBuiltIn() const;
    void setIsBuiltIn(bool isBuiltIn);
    [[nodiscard]] bool isHidden() const;
    void setIsHidden(bool isHidden);
    [[nodiscard]] bool isCollapsed() const;
    void setIsCollapsed(bool isCollapsed);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);

    [[nodiscard]] const QList<Paragraph> &paragraphs() const;
    /// Stamps each paragraph with the note's identifiers, then keeps the
    /// list in the given order.
    void setParagraphs(const QList<Paragraph> &paragraphs);

    /// The zone `timeZoneIdentifier` names; none without one or when it names no zone.
    [[nodiscard]] std::optional<platform::TimeZone> timeZone() const;
    void setTimeZone(const std::optional<platform::TimeZone> &timeZone);

    [[nodiscard]] bool isPinned() const;
    /// True also removes `footnote`.
    void setIsPinned(bool isPinned);
    [[nodiscard]] bool isFootnote() const;
    /// True also removes `pinned`.
    void setIsFootnote(bool isFootnote);
    [[nodiscard]] bool isCompleted() const;
    void setIsCompleted(bool isCompleted);

    /// The template identifier, or the title when there is none.
    [[nodiscard]] QString templateName() const;
    void setTemplateName(const QString &templateName);
    /// The last ":"-separated part of the template identifier.
    [[nodiscard]] std::optional<QString> sectionDescriptionIdentifier() const;

    /// The days of the schedule in the current time zone (as it was when
    /// first asked); none without a start date.
    [[nodiscard]] std::optional<orvex::DayRange> dayRange() const;
    /// Sets both dates to the range's first and last moments in the recorded
    /// time zone, or clears them; the recorded time zone stays.
    void setDayRange(const std::optional<orvex::DayRange> &dayRange);
    [[nodiscard]] std::optional<orvex::DayRange> dayRangeInCurrentTimeZone() const;
    /// In the time zone the schedule was recorded in (the current one when
    /// there is none or it names no zone).
    [[nodiscard]] std::optional<orvex::DayRange> dayRangeInRecordedTimeZone() const;
    /// Whether the schedule spans exactly whole days of the recorded time
    /// zone; a note without an end date never does.
    [[nodiscard]] bool isAllDay() const;

    /// The linked event, made from `eventProperties`.
    [[nodiscard]] std::optional<CalendarManagerEvent> event() const;
    /// Linking takes the event's schedule and time zone; unlinking keeps the
    /// note's days (in the recorded time zone) but drops the times.
    void setEvent(const std::optional<CalendarManagerEvent> &event);

    /// All paragraphs without a predicate, else those it accepts, in order.
    [[nodiscard]] QList<Paragraph> paragraphs(const std::function<bool(const Paragraph &)> &matching) const;
    /// First occurrence wins when synced or imported data repeats an identifier.
    [[nodiscard]] QHash<QString, Paragraph> paragraphsByIdentifier() const;
    [[nodiscard]] QSet<Tag> tags() const;
    [[nodiscard]] QSet<Person> people() const;
    [[nodiscard]] QSet<Attachment> attachments() const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    [[nodiscard]] QVariantMap propertyDictionaryExcludingChildren() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// A copy whose paragraph texts lost the temporary metadata and the
    /// platform's display attributes.
    [[nodiscard]] Section removingTemporaryAttributes() const;

    /// "Section - <identifier> - <type case>: '<title>' | Paragraphs: [...]."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Three-way merge with the paragraphs each side changed, when known.
    /// Gives the merged note and the paragraphs in which it may differ from
    /// this one. Defined in SectionMerge.cpp.
    [[nodiscard]] SectionMergeResult merged(const Section &counterpart, const Section &commonAncestor,
                                            orvex::MergeContext *context,
                                            const std::optional<orvex::BranchChanges> &branchParagraphChanges) const;
    /// The merged note alone.
    [[nodiscard]] Section merged(const Section &counterpart, const Section &commonAncestor,
                                 orvex::MergeContext *context = nullptr) const;
    void deleteObsoleteValues(const Section &ancestor, orvex::MergeContext &context) const;

    /// Whether the scheduled notes of a list (those with a start date) never
    /// go back in time: each note's end (or start) is not before the previous one's.
    [[nodiscard]] static bool areConsistentlySortedByDate(const QList<Section> &sections);

    /// Same storage; else identifier, paragraph count, event identifier, the
    /// fields without paragraphs, and finally the paragraphs in order.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const Section &a, const Section &b);
    /// Lower priority first, a priority that is not a number after every
    /// number, then identifiers: a strict weak order even with NaN.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const Section &a, const Section &b);
    friend bool operator>(const Section &a, const Section &b) { return b < a; }
    friend bool operator<=(const Section &a, const Section &b) { return !(b < a); }
    friend bool operator>=(const Section &a, const Section &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Section &other) const { return d == other.d; }

private:
    QVariantMap propertyDictionary(bool includingChildren) const;
    void stampParagraphs(QList<Paragraph> &paragraphs) const;
    void clearCaches();

    QSharedDataPointer<SectionProperties> d;
};

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const Section &section, size_t seed = 0);

} // namespace ondrix
