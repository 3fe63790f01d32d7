/*
 * Holds one dated list of notes in an implicitly shared block, as WidgetNote does for a single
 * note. Copies share the block until a setter detaches it. The relevance is computed on each call
 * from the first note and the list's date, so it follows changes to either.
 */
#include "OndrixWidgetKit/Model/WidgetNoteList.h"

#include <tuple>

namespace ondrix {

// The accent and the title stay optional here, so that a list without them remains distinct from
// one that spells out the default.
class WidgetNoteListProperties : public QSharedData {
public:
    platform::Date creationDate;
    platform::Date date;
    WidgetListSource source;
    QList<WidgetNote> notes;
    std::optional<WidgetColor> accentColor;
    std::optional<QString> title;

    [[nodiscard]] auto fields() const { return std::tie(creationDate, date, source, notes, accentColor, title); }
};

WidgetNoteList::WidgetNoteList(platform::Date date, const WidgetListSource &source) : d(new WidgetNoteListProperties) {
    // Set to the present even for a list read from a file; the decoder puts the stored moment back
    // afterwards.
    d->creationDate = platform::Date::now();
    d->date = date;
    d->source = source;
}

WidgetNoteList::WidgetNoteList(const WidgetNoteList &) = default;
WidgetNoteList::WidgetNoteList(WidgetNoteList &&) noexcept = default;
WidgetNoteList &WidgetNoteList::operator=(const WidgetNoteList &) = default;
WidgetNoteList &WidgetNoteList::operator=(WidgetNoteList &&) noexcept = default;
WidgetNoteList::~WidgetNoteList() = default;

platform::Date WidgetNoteList::creationDate() const { return d->creationDate; }
void WidgetNoteList::setCreationDate(platform::Date creationDate) { d->creationDate = creationDate; }
platform::Date WidgetNoteList::date() const { return d->date; }
void WidgetNoteList::setDate(platform::Date date) { d->date = date; }
WidgetListSource WidgetNoteList::source() const { return d->source; }
void WidgetNoteList::setSource(const WidgetListSource &source) { d->source = source; }
QList<WidgetNote> WidgetNoteList::notes() const { return d->notes; }
void WidgetNoteList::setNotes(const QList<WidgetNote> &notes) { d->notes = notes; }
std::optional<WidgetColor> WidgetNoteList::accentColor() const { return d->accentColor; }
void WidgetNoteList::setAccentColor(const std::optional<WidgetColor> &accentColor) { d->accentColor = accentColor; }
std::optional<QString> WidgetNoteList::title() const { return d->title; }
void WidgetNoteList::setTitle(const std::optional<QString> &title) { d->title = title; }

TimelineEntryRelevance WidgetNoteList::relevance() const {
    // first() requires a list that is not empty. Only the first note counts, so reordering the
    // notes can change the relevance.
    if (d->notes.isEmpty())
        return {0.0f, 0.0};
    return {d->notes.first().relevanceScore(d->date), 1200.0};
}

bool operator==(const WidgetNoteList &a, const WidgetNoteList &b) {
    // The creation date is compared too, so two lists built separately from the same arguments
    // usually differ.
    return a.d == b.d || a.d->fields() == b.d->fields();
}

} // namespace ondrix
