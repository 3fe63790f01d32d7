/*
 * Stores a note's fields in an implicitly shared block and derives its link, its relevance score,
 * its equality and its hash from them. Copying a note shares the block, and a setter detaches it
 * first, so a change to one copy does not show in another. The link depends on the section
 * identifier alone, the score on the three dates alone. Equality and the hash cover the same
 * fields, and a new field has to be added to both by hand.
 */
#include "OndrixWidgetKit/Model/WidgetNote.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace ondrix {

// The block that copies of a note share. QSharedData supplies the reference count that
// QSharedDataPointer needs, and its copy constructor starts a fresh count when a setter detaches.
class WidgetNoteProperties : public QSharedData {
public:
    QString title;
    QString sampleContentText;
    QString projectTitle;
    WidgetColor projectColor = WidgetColor::defaultProjectColor();
    bool isOnTheOndrix = false;
    bool isCompleted = false;
    bool isLinkedToCalendarEvent = false;
    std::optional<platform::Date> startDate;
    std::optional<platform::Date> endDate;
    std::optional<platform::Date> lastEditedDate;
    QString sectionIdentifier;
    QString documentIdentifier;
    QString categoryIdentifier;

    // Ties references to the fields, so comparing two notes copies no strings. The tuple must not
    // outlive the block. A field left out here would be ignored by equality.
    [[nodiscard]] auto fields() const {
        return std::tie(title, sampleContentText, projectTitle, projectColor, isOnTheOndrix, isCompleted,
                        isLinkedToCalendarEvent, startDate, endDate, lastEditedDate, sectionIdentifier,
                        documentIdentifier, categoryIdentifier);
    }
};

WidgetNote::WidgetNote(const QString &title, const QString &sampleContentText, const QString &projectTitle)
    : d(new WidgetNoteProperties) {
    d->title = title;
    d->sampleContentText = sampleContentText;
    d->projectTitle = projectTitle;
}

// Defaulted here because copying and deleting the block need WidgetNoteProperties to be complete,
// and the header only declares it. The move constructor leaves its source without a block, so a
// moved-from note may only be assigned to or destroyed; its getters would dereference null.
WidgetNote::WidgetNote(const WidgetNote &) = default;
WidgetNote::WidgetNote(WidgetNote &&) noexcept = default;
WidgetNote &WidgetNote::operator=(const WidgetNote &) = default;
WidgetNote &WidgetNote::operator=(WidgetNote &&) noexcept = default;
WidgetNote::~WidgetNote() = default;

QString WidgetNote::title() const { return d->title; }
// Access through the non-const d detaches, so a setter copies a shared block before writing, even
// when the new value equals the old one. The getters are const and read the shared block in place.
void WidgetNote::setTitle(const QString &title) { d->title = title; }
QString WidgetNote::sampleContentText() const { return d->sampleContentText; }
void WidgetNote::setSampleContentText(const QString &sampleContentText) { d->sampleContentText = sampleContentText; }
QString WidgetNote::projectTitle() const { return d->projectTitle; }
void WidgetNote::setProjectTitle(const QString &projectTitle) { d->projectTitle = projectTitle; }
WidgetColor WidgetNote::projectColor() const { return d->projectColor; }
void WidgetNote::setProjectColor(const WidgetColor &projectColor) { d->projectColor = projectColor; }
bool WidgetNote::isOnTheOndrix() const { return d->isOnTheOndrix; }
void WidgetNote::setIsOnTheOndrix(bool isOnTheOndrix) { d->isOnTheOndrix = isOnTheOndrix; }
bool WidgetNote::isCompleted() const { return d->isCompleted; }
void WidgetNote::setIsCompleted(bool isCompleted) { d->isCompleted = isCompleted; }
bool WidgetNote::isLinkedToCalendarEvent() const { return d->isLinkedToCalendarEvent; }
void WidgetNote::setIsLinkedToCalendarEvent(bool linked) { d->isLinkedToCalendarEvent = linked; }
std::optional<platform::Date> WidgetNote::startDate() const { return d->startDate; }
void WidgetNote::setStartDate(const std::optional<platform::Date> &startDate) { d->startDate = startDate; }
std::optional<platform::Date> WidgetNote::endDate() const { return d->endDate; }
void WidgetNote::setEndDate(const std::optional<platform::Date> &endDate) { d->endDate = endDate; }
std::optional<platform::Date> WidgetNote::lastEditedDate() const { return d->lastEditedDate; }
void WidgetNote::setLastEditedDate(const std::optional<platform::Date> &date) { d->lastEditedDate = date; }
QString WidgetNote::sectionIdentifier() const { return d->sectionIdentifier; }
void WidgetNote::setSectionIdentifier(const QString &identifier) { d->sectionIdentifier = identifier; }
QString WidgetNote::documentIdentifier() const { return d->documentIdentifier; }
void WidgetNote::setDocumentIdentifier(const QString &identifier) { d->documentIdentifier = identifier; }
QString WidgetNote::categoryIdentifier() const { return d->categoryIdentifier; }
void WidgetNote::setCategoryIdentifier(const QString &identifier) { d->categoryIdentifier = identifier; }

namespace {

// Compares ASCII ranges instead of calling QChar::isLetterOrNumber(), which would also accept
// characters such as "é" that a URL has to escape.
bool isUnreservedURLCharacter(QChar character) {
    const char16_t c = character.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'.' || c == u'_' || c == u'~';
}

} // namespace

std::optional<QUrl> WidgetNote::deepLinkURL() const {
    const QString &identifier = d->sectionIdentifier;
    // The empty identifier needs its own test because all_of is true for an empty range, which
    // would yield a link naming no note.
    if (identifier.isEmpty() || !std::all_of(identifier.begin(), identifier.end(), isUnreservedURLCharacter))
        return std::nullopt;
    QUrl url(QStringLiteral("ondrix://note/") + identifier, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The arithmetic is single precision on purpose and in the written order:
// the scores must come out bit for bit as the timeline's relevance expects,
// so nothing here may be simplified or computed in double.
float WidgetNote::relevanceScore(platform::Date reference) const {
    // The difference is taken in double and narrowed to float before the absolute value; the order
    // of the two steps is part of the expected result.
    const auto absolute = [](double difference) { return std::fabs(float(difference)); };
    // Both dates are needed here. A note with only a start or only an end falls through to its
    // edit date. The end is tested before the start, so a note whose end has passed counts as
    // ended whatever its start says.
    if (d->startDate && d->endDate) {
        const double s = d->startDate->timeIntervalSince(reference);
        const double e = d->endDate->timeIntervalSince(reference);
        // Ended an hour ago or longer: 0.5 at exactly one hour, then falling in inverse proportion
        // to the time since the end. Two hours after the end, a is 7200 and the score is 3600 /
        // 7200 * 0.5 = 0.25.
        if (e <= -3600.0) {
            const float a = absolute(e);
            return a <= 3600.0f ? 0.5f : 3600.0f / ((a + 3600.0f) - 3600.0f) * 0.5f;
        }
        // Ended less than an hour ago: 0.8 for the first 15 minutes, then falling. After 30
        // minutes, a is 1800 and the score is 900 / 1800 * 0.8 = 0.4.
        if (e < 0.0) {
            const float a = absolute(e);
            return a <= 900.0f ? 0.8f : 900.0f / ((a + 900.0f) - 900.0f) * 0.8f;
        }
        // Not started yet: 1 within 15 minutes of the start, less the further off it is. With
        // 44100 seconds to go, the score is 43200 / (44100 + 43200 - 900) = 0.5.
        if (s > 0.0) {
            const float a = absolute(s);
            return a <= 900.0f ? 1.0f : 43200.0f / ((a + 43200.0f) - 900.0f);
        }
        // Under way, both ends included. p falls with the time since the start, q rises towards
        // the end, and the larger counts, but never less than 0.9. Started 1800 seconds ago with
        // 1000 left, p is 0.5 and q is 0.6, so the score is 0.9; with 600 or fewer left it is 1.
        const float as = absolute(s);
        const float ae = absolute(e);
        const float p = as <= 900.0f ? 1.0f : 900.0f / ((as + 900.0f) - 900.0f);
        const float q = ae <= 600.0f ? 1.0f : 600.0f / ((ae + 600.0f) - 600.0f);
        return std::max({p, q, 0.9f});
    }
    if (d->lastEditedDate) {
        // The absolute value makes an edit date after the reference count like one equally long
        // before it. A note edited at the reference scores 0.5, one edited a day away 86400 /
        // 172800 * 0.5 = 0.25.
        const float distance = absolute(reference.timeIntervalSince(*d->lastEditedDate));
        return 86400.0f / (distance + 86400.0f) * 0.5f;
    }
    return 0.0f;
}

const QList<WidgetNote> &WidgetNote::sampleNotes() {
    // A function-local static is initialised on the first call, and the language makes that safe
    // across threads. The dates inside stay at that first moment however long the process runs.
    static const QList<WidgetNote> notes = [] {
        const platform::Date madeAt = platform::Date::now();
        const QString longText1 = QStringLiteral(
            "This is the first line of the note. We have a lot of text here, but it will be truncated.");
        const QString longText2 = QStringLiteral("This is the first line of the note. Quite a bit of text here. "
                                                 "We have a lot of text here, but it will be truncated.");
        const WidgetColor green(0.49, 0.83, 0.47, 1.0);
        const WidgetColor orange(1.0, 0.39, 0.0, 1.0);
        const WidgetColor blue(0.55, 0.76, 1.0, 1.0);
        struct Sample {
            const char *identifier;
            const char *title;
            // Refers to one of the two long texts above, which outlive the array.
            const QString &text;
            const char *projectTitle;
            WidgetColor color;
            bool onTheOndrix, completed, linked;
            std::optional<platform::Date> start;
        };
        // The identifiers differ, so id() tells the samples apart although several share a title.
        // D starts 86000 seconds after B, 400 short of a full day. No sample gets an end or an
        // edit date, so each has a relevance score of 0.
        const Sample samples[] = {
            {"A", "Title of Note, that is very very long indeed. Too long really", longText1,
             "Project Title Quite Long Actually Way too long, really really", green, true, false, false, std::nullopt},
            {"B", "Title of Note", longText2, "Project Title", orange, false, false, true, madeAt},
            {"C", "Title of Note Blah blha", longText2, "Project Title", green, false, true, false, std::nullopt},
            {"D", "Title of Note", longText2, "Project Title Medium", blue, false, false, false,
             madeAt.addingTimeInterval(86000.0)},
            {"E", "Another Title of Note", longText2, "Project Title", blue, true, false, false, std::nullopt},
            {"F", "Title of Note", longText2, "Project Title", green, true, true, false, std::nullopt},
            {"G", "Title of Note", longText2, "Project Title", green, true, true, false, std::nullopt},
            {"H", "Title of Note", longText2, "Project Title", green, true, true, false, std::nullopt},
        };
        QList<WidgetNote> made;
        for (const Sample &sample : samples) {
            WidgetNote note(QString::fromUtf8(sample.title), sample.text, QString::fromUtf8(sample.projectTitle));
            note.setSectionIdentifier(QString::fromUtf8(sample.identifier));
            note.setProjectColor(sample.color);
            note.setIsOnTheOndrix(sample.onTheOndrix);
            note.setIsCompleted(sample.completed);
            note.setIsLinkedToCalendarEvent(sample.linked);
            note.setStartDate(sample.start);
            made.append(note);
        }
        return made;
    }();
    return notes;
}

bool operator==(const WidgetNote &a, const WidgetNote &b) {
    // Copies that still share a block are equal without a look at their fields.
    return a.d == b.d || a.d->fields() == b.d->fields();
}

size_t qHash(const WidgetNote &note, size_t seed) {
    // A missing date adds 0, and a present one its own hash under the fixed seed 1; the caller's
    // seed enters in qHashMulti.
    const auto dateHash = [](const std::optional<platform::Date> &date) {
        return date ? platform::qHash(*date, 1) : size_t(0);
    };
    // Must not take in anything that fields() leaves out, or equal notes could hash differently.
    return qHashMulti(seed, note.title(), note.sampleContentText(), note.projectTitle(), note.projectColor(),
                      note.isOnTheOndrix(), note.isCompleted(), note.isLinkedToCalendarEvent(),
                      dateHash(note.startDate()), dateHash(note.endDate()), dateHash(note.lastEditedDate()),
                      note.sectionIdentifier(), note.documentIdentifier(), note.categoryIdentifier());
}

} // namespace ondrix
