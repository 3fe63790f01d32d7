/*
 * Holds a project's fields and its notes in one implicitly shared record, which is copied on a
 * write while several documents share it. Notes enter through setSections, which keeps the given
 * order, or through add, which finds each note's place by date; both give them the project's
 * identifier as store identifier. Two flags in the record remember whether the list is fully
 * stamped and in date order, so code that writes the list or the identifier must keep them true to
 * it. The property dictionary carries the record out and back in, and equality compares its form
 * without notes before the notes themselves.
 */
#include "Models/Document.h"

#include <utility>
#include "Core/FoundationBundle.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/KeyValuePairs.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

// These strings are the keys that propertyDictionary writes and setPropertyValues reads, so after
// changing one, a dictionary written under the old key no longer supplies that field.
QString rawValue(DocumentProperty key) {
    switch (key) {
    case DocumentProperty::identifier: return QStringLiteral("identifier");
    case DocumentProperty::title: return QStringLiteral("title");
    case DocumentProperty::author: return QStringLiteral("author");
    case DocumentProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case DocumentProperty::templateIdentifier: return QStringLiteral("templateIdentifier");
    case DocumentProperty::type: return QStringLiteral("type");
    case DocumentProperty::status: return QStringLiteral("status");
    case DocumentProperty::isHidden: return QStringLiteral("isHidden");
    case DocumentProperty::sections: return QStringLiteral("sections");
    case DocumentProperty::displaySortOrder: return QStringLiteral("displaySortOrder");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new key is not handled.
    return {};
}

// The unnamed first parameter only selects the overload, because overloads cannot differ by return
// type alone. The candidates are listed by hand, so a new key has to be added here as well as in
// rawValue.
std::optional<DocumentProperty> fromRawValue(std::type_identity<DocumentProperty>, const QString &rawValue) {
    return orvex::caseWithRawValue(
        rawValue, {DocumentProperty::identifier, DocumentProperty::title, DocumentProperty::author,
                   DocumentProperty::storeIdentifier, DocumentProperty::templateIdentifier, DocumentProperty::type,
                   DocumentProperty::status, DocumentProperty::isHidden, DocumentProperty::sections,
                   DocumentProperty::displaySortOrder});
}

// The storage behind Document. Its copy constructor runs when a shared document is written to; it
// copies the fields without running the initialisers below, so the copy keeps its identifier
// instead of drawing a fresh one.
class DocumentProperties : public QSharedData {
public:
    DocumentProperties() = default;
    DocumentProperties(const DocumentProperties &) = default;

    QString identifier = newRecordIdentifier();
    std::optional<QString> templateIdentifier;
    DocumentType type = DocumentType::generic;
    QString title = Document::defaultTitle();
    QString author = orvex::localized(QStringLiteral("models.anonymousAuthor"), foundationBundle());
    bool isHidden = false;
    DocumentStatus status = DocumentStatus::ongoing;
    QList<Section> sections;
    DisplaySortOrder displaySortOrder = DisplaySortOrder::newestFirst;

    // What is known of the list, so that adding a note does not have to
    // look at every other note: whether every note carries `identifier` as
    // store identifier, and whether the dated notes stand in date order.
    // Both hold for the empty list and are kept by every write of the list.
    bool sectionsStamped = true;
    // Only setSections works this out anew. Inserting by date keeps true as true, and cannot mend
    // a list that is already out of order, so false stays false.
    bool datedSectionsInOrder = true;
};

namespace {

// The end date, else the start date; none for a note without a start date,
// whatever its end date: such a note takes no part in date order.
std::optional<platform::Date> dateKey(const Section &section) {
    const std::optional<platform::Date> start = section.startDate();
    if (!start)
        return std::nullopt;
    const std::optional<platform::Date> end = section.endDate();
    // A note from the 3rd to the 5th is placed by the 5th; one with only a start on the 3rd is
    // placed by the 3rd.
    return end ? end : start;
}

// Each dated note is compared with the nearest dated one before it, and equal keys count as
// ordered. Days 3, none, 3, 8 pass; 3, none, 2 fail, because the undated note does not reset the
// comparison.
bool datedSectionsAreInOrder(const QList<Section> &sections) {
    std::optional<platform::Date> previous;
    for (const Section &section : sections) {
        const std::optional<platform::Date> key = dateKey(section);
        if (!key)
            continue;
        if (previous && *key < *previous)
            return false;
        previous = key;
    }
    return true;
}

// Renumbers the priorities 0, 1, 2, … in list order, writing only those that
// differ (a priority that is not a number always differs).
void renumberPriorities(QList<Section> &sections) {
    // data() detaches the list once, so the loop can step a plain pointer through it. Nothing in
    // the loop may resize the list, or the pointer would dangle.
    Section *section = sections.data();
    for (qsizetype index = 0; index < sections.size(); ++index, ++section) {
        const float priority = float(index);
        // With a new note inserted second among priorities 0, 1, 2, the first note is left alone,
        // the new one gets 1, and the old 1 and 2 become 2 and 3.
        if (!(std::as_const(*section).priority() == priority))
            section->setPriority(priority);
    }
}

} // namespace

Document::Document() : d(new DocumentProperties) {}

Document Document::withIdentifier(const QString &identifier) {
    Document document;
    // Written directly rather than through setIdentifier: the new document has no notes, so its
    // stamped flag rightly stays true.
    document.d->identifier = identifier;
    return document;
}

Document Document::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Document>(dictionary);
}

// The copy, move and destroy members are defined here because QSharedDataPointer needs the
// complete DocumentProperties type, which the header only declares.
Document::Document(const Document &) = default;
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(const Document &) = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

QString Document::defaultTitle() {
    // Initialised on the first call and kept for the life of the process, so a later change of
    // language does not alter it.
    static const QString title = orvex::localized(QStringLiteral("models.defaultDocumentTitle"), foundationBundle());
    return title;
}

QString Document::identifier() const { return d->identifier; }
void Document::setIdentifier(const QString &identifier) {
    // constData reads without detaching, so setting the same identifier neither copies shared
    // storage nor clears the stamped flag.
    if (d.constData()->identifier == identifier)
        return;
    d->identifier = identifier;
    // Notes already in the list still carry the old store identifier. The cleared flag makes the
    // next insertByDate or prioritizeSections stamp them all; an empty list has nothing to stamp.
    d->sectionsStamped = d->sections.isEmpty();
}
std::optional<QString> Document::storeIdentifier() const { return d->identifier; }
std::optional<QString> Document::templateIdentifier() const { return d->templateIdentifier; }
void Document::setTemplateIdentifier(const std::optional<QString> &templateIdentifier) {
    d->templateIdentifier = templateIdentifier;
}
DocumentType Document::type() const { return d->type; }
void Document::setType(DocumentType type) { d->type = type; }
QString Document::title() const { return d->title; }
void Document::setTitle(const QString &title) { d->title = title; }
QString Document::author() const { return d->author; }
void Document::setAuthor(const QString &author) { d->author = author; }
bool Document::isHidden() const { return d->isHidden; }
void Document::setIsHidden(bool isHidden) { d->isHidden = isHidden; }
DocumentStatus Document::status() const { return d->status; }
void Document::setStatus(DocumentStatus status) { d->status = status; }
DisplaySortOrder Document::displaySortOrder() const { return d->displaySortOrder; }
void Document::setDisplaySortOrder(DisplaySortOrder displaySortOrder) { d->displaySortOrder = displaySortOrder; }

// The reference points into the shared storage, so it must not be kept past a change to this
// document or its destruction; copy the list to hold on to it.
const QList<Section> &Document::sections() const { return d->sections; }

// Works on a copy, so the caller's list is untouched. Priorities are not renumbered here, and the
// order flag is recomputed because the given order may be any.
void Document::setSections(const QList<Section> &sections) {
    QList<Section> stamped = sections;
    stamp(stamped);
    // Has to come before the list is moved from on the next line.
    d->datedSectionsInOrder = datedSectionsAreInOrder(stamped);
    d->sections = std::move(stamped);
    d->sectionsStamped = true;
}

// Uses the identifier the document has now, so a caller that changes both must set the identifier
// before the list.
void Document::stamp(QList<Section> &sections) const {
    const std::optional<QString> identifier = d->identifier;
    for (qsizetype index = 0; index < sections.size(); ++index) {
        // Reading through the const list first keeps a stamped note (and the
        // list itself) from being copied.
        if (std::as_const(sections).at(index).storeIdentifier() != identifier)
            sections[index].setStoreIdentifier(identifier);
    }
}

QHash<QString, Section> Document::sectionsByIdentifier() const {
    return orvex::elementsByKey(d->sections);
}

QList<Section> Document::sections(const std::function<bool(const Section &)> &matching) const {
    // An empty std::function would throw when called; without a predicate the stored list is
    // returned as it is, sharing its data.
    if (!matching)
        return d->sections;
    QList<Section> matches;
    for (const Section &section : d->sections) {
        if (matching(section))
            matches.append(section);
    }
    return matches;
}

QList<Paragraph> Document::paragraphs(const std::function<bool(const Paragraph &)> &matching) const {
    QList<Paragraph> paragraphs;
    for (const Section &section : d->sections) {
        for (const Paragraph &paragraph : section.paragraphs()) {
            if (!matching || matching(paragraph))
                paragraphs.append(paragraph);
        }
    }
    return paragraphs;
}

QSet<Tag> Document::tags() const {
    QSet<Tag> tags;
    for (const Section &section : d->sections)
        tags.unite(section.tags());
    return tags;
}

QSet<Person> Document::people() const {
    QSet<Person> people;
    for (const Section &section : d->sections)
        people.unite(section.people());
    return people;
}

QSet<Attachment> Document::attachments() const {
    QSet<Attachment> attachments;
    for (const Section &section : d->sections)
        attachments.unite(section.attachments());
    return attachments;
}

std::optional<platform::Date> Document::editedDate() const {
    std::optional<platform::Date> latest;
    for (const Section &section : d->sections) {
        const std::optional<platform::Date> edited = section.editedDate();
        // A note without an edited date is skipped, and the first date found is taken
        // unconditionally because there is nothing to compare it with yet.
        if (edited && (!latest || *edited > *latest))
            latest = edited;
    }
    return latest;
}

// Dates are not consulted: a list A, B, C gives C, B, A for newest first, so undated notes are
// reversed along with the rest.
QStringList Document::sortedSectionsIdentifiers() const {
    QStringList identifiers;
    identifiers.reserve(d->sections.size());
    for (const Section &section : d->sections)
        identifiers.append(section.identifier());
    if (d->displaySortOrder == DisplaySortOrder::newestFirst)
        std::reverse(identifiers.begin(), identifiers.end());
    return identifiers;
}

void Document::add(const Section &section) {
    Section note = section;
    // A note without a store identifier also compares unequal to the project's, so it is stamped
    // too; one already stamped is not written to.
    if (note.storeIdentifier() != d->identifier)
        note.setStoreIdentifier(d->identifier);
    insertByDate(std::move(note));
}

void Document::add(const QList<Section> &sections) {
    for (const Section &section : sections) {
        Section note = section;
        if (note.storeIdentifier() != d->identifier)
            note.setStoreIdentifier(d->identifier);
        // Renumbering is put off until all notes are in, since each further insertion could shift
        // the priorities again.
        insertByDate(std::move(note), false);
    }
    renumberPriorities(d->sections);
}

void Document::insertByDate(Section section, bool renumber) {
    // Dereferencing the non-const pointer detaches the storage here, once, so the references taken
    // from it stay valid through the insertion and the stamping.
    DocumentProperties &properties = *d;
    QList<Section> &sections = properties.sections;
    const QList<Section> &list = sections;
    // The note goes before the first note whose date key is later.
    qsizetype position = list.size();
    if (const std::optional<platform::Date> key = dateKey(section)) {
        if (properties.datedSectionsInOrder) {
            // The later notes are the last dated ones: look from the end.
            for (qsizetype index = list.size() - 1; index >= 0; --index) {
                const std::optional<platform::Date> other = dateKey(list.at(index));
                if (!other)
                    continue;
                if (!(*other > *key))
                    break;
                // Keeps moving forward while later notes are found. With days 1, 3, none, 5 and a
                // new 3, the 5 sets position 3, the undated note is passed over, and the equal 3
                // ends the search, so the new note lands just before the 5.
                position = index;
            }
        } else {
            // Without date order the search from the end could stop too early. For a new 3 in 5,
            // 2, 7 it would stop at the 2 and give position 2, while the first later note is the 5
            // at position 0.
            for (qsizetype index = 0; index < list.size(); ++index) {
                const std::optional<platform::Date> other = dateKey(list.at(index));
                if (other && *other > *key) {
                    position = index;
                    break;
                }
            }
        }
    }
    sections.insert(position, std::move(section));
    // Only needed after setIdentifier has changed the identifier of a filled list; normally the
    // new note was stamped by add and the others already were.
    if (!properties.sectionsStamped) {
        stamp(sections);
        properties.sectionsStamped = true;
    }
    if (renumber)
        renumberPriorities(sections);
}

void Document::remove(const Section &section) {
    const QString identifier = section.identifier();
    QList<Section> sections = d->sections;
    for (qsizetype index = 0; index < sections.size(); ++index) {
        if (std::as_const(sections).at(index).identifier() == identifier) {
            sections.removeAt(index);
            break;
        }
    }
    // Recomputes the order flag, since taking out the one misplaced note can bring the rest into
    // order. This also runs when no note matched.
    setSections(sections);
}

void Document::prioritizeSections() {
    DocumentProperties &properties = *d;
    renumberPriorities(properties.sections);
    if (!properties.sectionsStamped) {
        stamp(properties.sections);
        properties.sectionsStamped = true;
    }
}

bool Document::sectionRequiresRepositioning(const Section &section) const {
    // Uses the dates of the note passed in, not those of the copy in the list, so a changed note
    // can be tested before it is stored.
    const std::optional<platform::Date> key = dateKey(section);
    if (!key)
        return false;
    const QString identifier = section.identifier();
    const QList<Section> &sections = d->sections;
    qsizetype position = 0;
    for (; position < sections.size(); ++position) {
        const Section &other = sections.at(position);
        // Stops at the listed copy before reading its dates, which may be out of date. If no note
        // matches, position ends at the list size and the second loop does not run.
        if (other.identifier() == identifier)
            break;
        const std::optional<platform::Date> otherKey = dateKey(other);
        if (otherKey && *otherKey > *key)
            return true;
    }
    for (qsizetype index = position + 1; index < sections.size(); ++index) {
        const std::optional<platform::Date> otherKey = dateKey(sections.at(index));
        // For a note in the middle whose day moves from 5 to 9 in 2, 5, 7, the 7 after it is now
        // earlier, so it has to move.
        if (otherKey && *otherKey < *key)
            return true;
    }
    return false;
}

void Document::reposition(const Section &section) {
    // When the note is already in order the listed copy is not replaced either, so its new dates
    // or other changes have to be stored separately.
    if (!sectionRequiresRepositioning(section))
        return;
    // The old copy must go first; otherwise add would leave two notes with the same identifier.
    // For a note not in the list this removes nothing, and add simply inserts it.
    remove(section);
    add(section);
}

QVariantMap Document::propertyDictionary(bool includingChildren) const {
    orvex::DictionaryBuilder<DocumentProperty> builder;
    builder.add(DocumentProperty::identifier, d->identifier);
    // Derived from the identifier. setPropertyValues does not read this key, so a different value
    // under it has no effect.
    builder.add(DocumentProperty::storeIdentifier, d->identifier);
    builder.add(DocumentProperty::templateIdentifier, d->templateIdentifier);
    builder.add(DocumentProperty::title, d->title);
    builder.add(DocumentProperty::author, d->author);
    builder.add(DocumentProperty::isHidden, d->isHidden);
    builder.addRawValue(DocumentProperty::type, d->type);
    builder.addRawValue(DocumentProperty::status, d->status);
    builder.addRawValue(DocumentProperty::displaySortOrder, d->displaySortOrder);
    if (includingChildren)
        builder.addRecords(DocumentProperty::sections, d->sections);
    return std::move(builder).dictionary();
}

QVariantMap Document::propertyDictionary() const { return propertyDictionary(true); }
QVariantMap Document::propertyDictionaryExcludingChildren() const { return propertyDictionary(false); }

// Each local starts with the present value, so a field the extractor leaves unassigned keeps what
// it had.
void Document::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<DocumentProperty> extractor(dictionary);
    QString identifier = d->identifier;
    extractor.read(DocumentProperty::identifier, identifier);
    // Set directly, without touching the stamped flag, because setSections at the end stamps the
    // whole list with this new identifier and sets the flag.
    d->identifier = identifier;
    std::optional<QString> templateIdentifier = d->templateIdentifier;
    extractor.read(DocumentProperty::templateIdentifier, templateIdentifier);
    d->templateIdentifier = templateIdentifier;
    QString title = d->title;
    extractor.read(DocumentProperty::title, title);
    d->title = title;
    QString author = d->author;
    extractor.read(DocumentProperty::author, author);
    d->author = author;
    bool isHidden = d->isHidden;
    extractor.read(DocumentProperty::isHidden, isHidden);
    d->isHidden = isHidden;
    DocumentType type = d->type;
    extractor.readRawValue(DocumentProperty::type, type);
    d->type = type;
    DocumentStatus status = d->status;
    extractor.readRawValue(DocumentProperty::status, status);
    d->status = status;
    DisplaySortOrder displaySortOrder = d->displaySortOrder;
    extractor.readRawValue(DocumentProperty::displaySortOrder, displaySortOrder);
    d->displaySortOrder = displaySortOrder;
    QList<Section> sections = d->sections;
    extractor.readRecords(DocumentProperty::sections, sections);
    // Runs even when the dictionary brings no notes, so the existing ones follow a changed
    // identifier.
    setSections(sections);
}

QString Document::description() const {
    QStringList sectionDescriptions;
    sectionDescriptions.reserve(d->sections.size());
    for (const Section &section : d->sections)
        sectionDescriptions.append(section.description());
    return QStringLiteral("Document - ") + d->identifier + QStringLiteral(": '") + d->title + QStringLiteral("' by '") +
           d->author + QStringLiteral("'. | Sections: ") + describedTextList(sectionDescriptions);
}

QString Document::debugDescription() const { return orvex::debugDescription(*this); }

// Goes from cheap to costly: identifiers and note counts settle many comparisons before any
// dictionary is built, and notes are compared only when all other fields agree. The two list flags
// take no part.
bool operator==(const Document &a, const Document &b) {
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier || a.d->sections.size() != b.d->sections.size())
        return false;
    if (!orvex::dictionariesEqual(a.propertyDictionaryExcludingChildren(), b.propertyDictionaryExcludingChildren()))
        return false;
    return a.d->sections == b.d->sections;
}

bool operator<(const Document &a, const Document &b) {
    switch (platform::localizedStandardCompare(a.d->title, b.d->title)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    case platform::ComparisonResult::orderedSame: break;
    }
    // Breaks ties between equal titles, giving a definite order. Documents that share title and
    // identifier are neither before nor after each other, even if their contents differ.
    return a.d->identifier < b.d->identifier;
}

// Equal documents have equal identifiers and so equal hashes; versions of one project with
// different contents collide and are told apart by equality.
size_t qHash(const Document &document, size_t seed) { return ::qHash(document.identifier(), seed); }

// Only builds the note: the document is read for its identifier and its list stays unchanged, so
// the caller has to add the note.
Section sectionWithIdentifier(const std::optional<QString> &identifier, SectionType type,
                              const std::optional<Document> &document) {
    Section section;
    if (identifier)
        section.setIdentifier(*identifier);
    section.setType(type);
    // The optional type is spelled out because a QString and std::nullopt have no common type for
    // the conditional.
    section.setStoreIdentifier(document ? std::optional<QString>(document->identifier()) : std::nullopt);
    return section;
}

} // namespace ondrix
