/*
 * Keeps the values of one paragraph in an implicitly shared block, and reads, writes, compares and
 * merges them. Copies share that block until one is written: reaching it through d in a non-const
 * method detaches it first. Tags, people and attachments repeat the paragraph's three identifiers,
 * so the setters of the identifiers and those of the child lists both run stamp; a new path that
 * writes either has to do the same. Stored dictionaries are read identifiers first and children
 * last. A merge starts from a copy of the own side and puts the merged values in through the
 * setters.
 */
#include "Models/Paragraph.h"
#include "Models/StoredRecord.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Models/DocumentPart.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Merging/AttributedStringMerge.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/KeyValuePairs.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"

namespace ondrix {

// Gives the outside name of a key. fromRawValue has to find the same name again, so data stored
// under an old string is no longer matched once that string is changed here.
QString rawValue(ParagraphProperty key) {
    switch (key) {
    case ParagraphProperty::identifier: return QStringLiteral("identifier");
    case ParagraphProperty::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case ParagraphProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ParagraphProperty::priority: return QStringLiteral("priority");
    case ParagraphProperty::content: return QStringLiteral("content");
    case ParagraphProperty::style: return QStringLiteral("style");
    case ParagraphProperty::isHidden: return QStringLiteral("isHidden");
    case ParagraphProperty::markedDeleted: return QStringLiteral("markedDeleted");
    case ParagraphProperty::tags: return QStringLiteral("tags");
    case ParagraphProperty::people: return QStringLiteral("people");
    case ParagraphProperty::attachments: return QStringLiteral("attachments");
    }
    // Reached only by a value that is no enumerator, and gives a null string. The switch has no
    // default, so a compiler can warn when a new key lacks its case.
    return {};
}

// The first parameter carries no data: overloads cannot differ by return type alone, so it selects
// the enum to decode into.
std::optional<ParagraphProperty> fromRawValue(std::type_identity<ParagraphProperty>, const QString &rawValue) {
    using P = ParagraphProperty;
    // The lookup can only choose from the cases listed, so a new key has to be added here as well
    // as to rawValue.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::sectionIdentifier, P::storeIdentifier, P::priority,
                                              P::content, P::style, P::isHidden, P::markedDeleted, P::tags, P::people,
                                              P::attachments});
}

// The block behind d. It is copied member by member on a detach, and the Qt members share their
// own data in turn, so detaching a paragraph does not copy its child lists in depth.
class ParagraphProperties : public QSharedData {
public:
    // Runs for a newly built block only. A detach copies the existing identifier, so an edited
    // copy is still the same paragraph by identity.
    QString identifier = newRecordIdentifier();
    ParagraphStyle paragraphStyle;
    float priority = 0;
    bool isHidden = false;
    bool markedDeleted = false;
    // Absent differs from an empty string: the comparisons in stamp and in the setters treat the
    // two as different values.
    std::optional<QString> storeIdentifier;
    std::optional<QString> sectionIdentifier;
    QList<Person> people;
    QList<Tag> tags;
    QList<Attachment> attachments;
    platform::AttributedString contentText;
};

namespace {

/// Whether a child already carries the paragraph's identifiers.
template <typename Child>
bool carriesIdentifiers(const Child &child, const std::optional<QString> &storeIdentifier,
                        const std::optional<QString> &sectionIdentifier, const QString &parentIdentifier) {
    // All three have to match; a child moved from another paragraph of the same section differs in
    // the parent identifier alone and still needs stamping.
    return child.storeIdentifier() == storeIdentifier && child.sectionIdentifier() == sectionIdentifier &&
           child.parentIdentifier() == parentIdentifier;
}

/// Gives each child the paragraph's identifiers; a child that already has
/// them is left alone, so its storage stays shared.
template <typename Child>
void stamp(QList<Child> &children, const std::optional<QString> &storeIdentifier,
           const std::optional<QString> &sectionIdentifier, const QString &parentIdentifier) {
    // An index with at() reads without detaching the list. A range-for over this non-const list
    // would detach it even when no child needs a change.
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (carriesIdentifiers(children.at(i), storeIdentifier, sectionIdentifier, parentIdentifier))
            continue;
        // The non-const operator[] detaches the list if it is shared, so it comes after the check
        // above. Other holders of the list keep their children as they were.
        Child &child = children[i];
        // Each value is tested by itself: after setIdentifier, for instance, only the parent
        // identifier differs, so only that setter runs.
        if (child.storeIdentifier() != storeIdentifier)
            child.setStoreIdentifier(storeIdentifier);
        if (child.sectionIdentifier() != sectionIdentifier)
            child.setSectionIdentifier(sectionIdentifier);
        if (child.parentIdentifier() != parentIdentifier)
            child.setParentIdentifier(parentIdentifier);
    }
}

// Filters a child list in its order. The predicate is called once per child.
template <typename Child>
QList<Child> matching(const QList<Child> &children, const std::function<bool(const Child &)> &predicate) {
    // An empty std::function converts to false and would throw when called, so it is taken as no
    // filter, and the list is returned sharing its storage.
    if (!predicate)
        return children;
    QList<Child> found;
    for (const Child &child : children) {
        if (predicate(child))
            found.append(child);
    }
    return found;
}

// Compares by position, so the same children in another order are unequal. Both lists must have
// the same length, because the index runs over a only; operator== compares the sizes beforehand.
template <typename Child>
bool childrenEqual(const QList<Child> &a, const QList<Child> &b) {
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}

template <typename Child>
QStringList descriptions(const QList<Child> &children) {
    QStringList texts;
    texts.reserve(children.size());
    for (const Child &child : children)
        texts.append(child.description());
    return texts;
}

// Line feed, vertical tab, form feed and carriage return, then next line, line separator and
// paragraph separator.
bool isLineBreak(char16_t c) { return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029; }

} // namespace

// Walks back from the end over the run of line breaks and then cuts behind the first break of that
// run. For "ab\n\n\n" the walk stops at position 2 with three breaks and endOfFirstBreak at 3, so
// two characters from index 3 go and "ab\n" is left.
platform::AttributedString trimmingTrailingLineBreaks(const platform::AttributedString &text) {
    const QString string = text.string();
    qsizetype position = string.size();
    qsizetype breaks = 0;
    qsizetype endOfFirstBreak = position;
    // Testing position first keeps the index valid for an empty text and for one that consists of
    // breaks only.
    while (position > 0 && isLineBreak(string.at(position - 1).unicode())) {
        endOfFirstBreak = position;
        // Both characters are stepped over together, so a pair is never split: "a\r\n\r\n" counts
        // two breaks, is cut at 3 and becomes "a\r\n".
        const bool carriageReturnLineFeed =
            position >= 2 && string.at(position - 1) == u'\n' && string.at(position - 2) == u'\r';
        position -= carriageReturnLineFeed ? 2 : 1;
        ++breaks;
    }
    // Position 0 means that nothing precedes the breaks, or that the text is empty. With fewer
    // than two breaks there is nothing to remove, and the text is returned without an edited copy.
    if (position == 0 || breaks < 2)
        return text;
    platform::MutableAttributedString trimmed(text);
    // Deleting from the attributed string, not building a new one from plain characters, keeps the
    // attributes of what remains.
    trimmed.deleteCharacters(platform::Range(endOfFirstBreak, string.size() - endOfFirstBreak));
    return trimmed;
}

Paragraph::Paragraph() : d(new ParagraphProperties) {}

// The block is written directly: a new paragraph has no children yet, so nothing needs stamping.
// The generated identifier stays.
Paragraph Paragraph::withText(const platform::AttributedString &text, const ParagraphStyle &style) {
    Paragraph paragraph;
    paragraph.d->paragraphStyle = style;
    paragraph.d->contentText = text;
    return paragraph;
}

Paragraph Paragraph::withIdentifier(const std::optional<QString> &identifier, const Section &section, float priority) {
    Paragraph paragraph;
    // Without an identifier the one generated for the new block is kept.
    if (identifier)
        paragraph.d->identifier = *identifier;
    paragraph.d->sectionIdentifier = section.identifier();
    paragraph.d->storeIdentifier = section.storeIdentifier();
    paragraph.d->priority = priority;
    return paragraph;
}

Paragraph Paragraph::withPropertyDictionary(const QVariantMap &dictionary) {
    return recordFromStoredDictionary<Paragraph>(dictionary);
}

// Defaulted here because ParagraphProperties is complete only in this file, and copying or
// destroying the shared pointer needs the full type. A moved-from paragraph has no block left, so
// it may only be destroyed or assigned to.
Paragraph::Paragraph(const Paragraph &) = default;
Paragraph::Paragraph(Paragraph &&) noexcept = default;
Paragraph &Paragraph::operator=(const Paragraph &) = default;
Paragraph &Paragraph::operator=(Paragraph &&) noexcept = default;
Paragraph::~Paragraph() = default;

QString Paragraph::identifier() const { return d->identifier; }

void Paragraph::setIdentifier(const QString &identifier) {
    // constData compares without detaching, so setting an equal value leaves shared storage
    // shared. Plain d-> would already have copied the block in this non-const method.
    if (d.constData()->identifier == identifier)
        return;
    d->identifier = identifier;
    stampChildren();
}

std::optional<QString> Paragraph::storeIdentifier() const { return d->storeIdentifier; }

void Paragraph::setStoreIdentifier(const std::optional<QString> &storeIdentifier) {
    if (d.constData()->storeIdentifier == storeIdentifier)
        return;
    d->storeIdentifier = storeIdentifier;
    stampChildren();
}

std::optional<QString> Paragraph::sectionIdentifier() const { return d->sectionIdentifier; }

void Paragraph::setSectionIdentifier(const std::optional<QString> &sectionIdentifier) {
    if (d.constData()->sectionIdentifier == sectionIdentifier)
        return;
    d->sectionIdentifier = sectionIdentifier;
    stampChildren();
}

// Runs after an identifier was written, since it takes the values from the block as they stand
// now.
void Paragraph::stampChildren() {
    ParagraphProperties &p = *d;
    stamp(p.tags, p.storeIdentifier, p.sectionIdentifier, p.identifier);
    stamp(p.people, p.storeIdentifier, p.sectionIdentifier, p.identifier);
    stamp(p.attachments, p.storeIdentifier, p.sectionIdentifier, p.identifier);
}

ParagraphStyle Paragraph::paragraphStyle() const { return d->paragraphStyle; }
// The plain setters below do not compare first: writing an equal value still detaches a shared
// block. No child repeats these values, so no stamping follows.
void Paragraph::setParagraphStyle(const ParagraphStyle &paragraphStyle) { d->paragraphStyle = paragraphStyle; }
float Paragraph::priority() const { return d->priority; }
void Paragraph::setPriority(float priority) { d->priority = priority; }
bool Paragraph::isHidden() const { return d->isHidden; }
void Paragraph::setIsHidden(bool isHidden) { d->isHidden = isHidden; }
bool Paragraph::markedDeleted() const { return d->markedDeleted; }
void Paragraph::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

// The reference points into the current block. A later write to this paragraph may replace the
// list or the block, so a caller that needs it longer has to copy it.
const QList<Tag> &Paragraph::tags() const { return d->tags; }

void Paragraph::setTags(const QList<Tag> &tags) {
    // The copy comes before any access through d, because the argument may be this paragraph's own
    // list as returned by tags(). It also keeps the caller's list unstamped.
    QList<Tag> stamped = tags;
    stamp(stamped, d->storeIdentifier, d->sectionIdentifier, d->identifier);
    d->tags = std::move(stamped);
}

const QList<Person> &Paragraph::people() const { return d->people; }

void Paragraph::setPeople(const QList<Person> &people) {
    QList<Person> stamped = people;
    stamp(stamped, d->storeIdentifier, d->sectionIdentifier, d->identifier);
    d->people = std::move(stamped);
}

const QList<Attachment> &Paragraph::attachments() const { return d->attachments; }

void Paragraph::setAttachments(const QList<Attachment> &attachments) {
    QList<Attachment> stamped = attachments;
    stamp(stamped, d->storeIdentifier, d->sectionIdentifier, d->identifier);
    d->attachments = std::move(stamped);
}

platform::AttributedString Paragraph::contentText() const { return d->contentText; }

void Paragraph::setContentText(const platform::AttributedString &contentText) {
    // A copy shares the characters until either side is written, and writing
    // a MutableAttributedString detaches it, so the paragraph keeps the text
    // as it was at this moment.
    d->contentText = platform::AttributedString(contentText);
}

QHash<QString, Tag> Paragraph::tagsByIdentifier() const { return orvex::elementsByKey(d->tags); }
QHash<QString, Person> Paragraph::peopleByIdentifier() const { return orvex::elementsByKey(d->people); }

QList<Tag> Paragraph::tags(const std::function<bool(const Tag &)> &predicate) const {
    return matching(d->tags, predicate);
}

QList<Person> Paragraph::people(const std::function<bool(const Person &)> &predicate) const {
    return matching(d->people, predicate);
}

// Appends the ranges reported by enumerateContent in turn, then normalises the joined text. Only
// the copy is written, so this paragraph keeps its text while both go on sharing the children.
Paragraph Paragraph::normalizedContentParagraph() const {
    platform::MutableAttributedString content;
    const platform::AttributedString &text = d->contentText;
    enumerateContent(text, [&](platform::Range range) { content.append(text.attributedSubstring(range)); });
    Paragraph copy = *this;
    copy.setContentText(attributeNormalized(content, true));
    return copy;
}

// Builds the three public variants. The identifiers, flags and style are in each of them; text and
// children are the parts that can be left out, which lets operator== compare them separately.
QVariantMap Paragraph::propertyDictionary(bool includingContentText, bool includingChildren) const {
    using P = ParagraphProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::sectionIdentifier, d->sectionIdentifier);
    builder.add(P::priority, d->priority);
    builder.add(P::isHidden, d->isHidden);
    builder.add(P::markedDeleted, d->markedDeleted);
    builder.add(P::style, d->paragraphStyle.propertyDictionary());
    if (includingContentText)
        builder.add(P::content, QVariant::fromValue(d->contentText));
    if (includingChildren) {
        builder.addRecords(P::tags, d->tags);
        builder.addRecords(P::people, d->people);
        builder.addRecords(P::attachments, d->attachments);
    }
    return std::move(builder).dictionary();
}

QVariantMap Paragraph::propertyDictionary() const { return propertyDictionary(true, true); }
QVariantMap Paragraph::propertyDictionaryExcludingChildren() const { return propertyDictionary(true, false); }
QVariantMap Paragraph::propertyDictionaryExcludingContentTextAndChildren() const {
    return propertyDictionary(false, false);
}

// Updates the paragraph in place. Each local starts with the current value, so it is passed on
// unchanged when the extractor writes nothing to it.
void Paragraph::setPropertyValues(const QVariantMap &dictionary) {
    using P = ParagraphProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);

    QString identifier = d->identifier;
    extractor.read(P::identifier, identifier);
    setIdentifier(identifier);
    std::optional<QString> storeIdentifier = d->storeIdentifier;
    extractor.read(P::storeIdentifier, storeIdentifier);
    setStoreIdentifier(storeIdentifier);
    std::optional<QString> sectionIdentifier = d->sectionIdentifier;
    extractor.read(P::sectionIdentifier, sectionIdentifier);
    setSectionIdentifier(sectionIdentifier);

    // The reads above have already detached the block, and no copy of the paragraph is made below,
    // so the setters write to this same block and p stays valid.
    ParagraphProperties &p = *d;
    extractor.read(P::priority, p.priority);
    extractor.read(P::isHidden, p.isHidden);
    extractor.read(P::markedDeleted, p.markedDeleted);
    // A missing content, or one that does not convert to an attributed string, leaves the present
    // text in place.
    if (const std::optional<platform::AttributedString> content = platform::attributedStringValue(extractor.value(P::content)))
        setContentText(*content);
    // Without the key the style is kept. An empty map keeps it too, as
    // ParagraphStyle::setPropertyValues returns at once on one.
    if (QVariantMap style; extractor.contains(P::style)) {
        extractor.read(P::style, style);
        p.paragraphStyle.setPropertyValues(style);
    }

    // Children go through the setters after the identifiers are in place, so whatever identifiers
    // the stored children carry are overwritten with the paragraph's.
    QList<Tag> tags = p.tags;
    extractor.readRecords(P::tags, tags);
    setTags(tags);
    QList<Person> people = d->people;
    extractor.readRecords(P::people, people);
    setPeople(people);
    QList<Attachment> attachments = d->attachments;
    extractor.readRecords(P::attachments, attachments);
    setAttachments(attachments);
}

// Attachments, style, priority and flags are left out of this text.
QString Paragraph::description() const {
    return QStringLiteral("Paragraph - ") + d->identifier + QStringLiteral(": ") + d->contentText.description() +
           QStringLiteral(" | Tags: ") + describedTextList(descriptions(d->tags)) + QStringLiteral(". People: ") +
           describedTextList(descriptions(d->people));
}

QString Paragraph::debugDescription() const { return orvex::debugDescription(*this); }

Paragraph Paragraph::merged(const Paragraph &counterpart, const Paragraph &commonAncestor,
                            orvex::MergeContext *context) const {
    // These references stay valid throughout: the first setter on result detaches result's block
    // and leaves the one of this paragraph alone.
    const ParagraphProperties &o = *d;
    const ParagraphProperties &c = *counterpart.d;
    const ParagraphProperties &a = *commonAncestor.d;

    Paragraph result = *this;
    result.setParagraphStyle(orvex::merged(o.paragraphStyle, c.paragraphStyle, a.paragraphStyle, context));
    result.setPriority(orvex::merged(o.priority, c.priority, a.priority, context));
    result.setIsHidden(orvex::merged(o.isHidden, c.isHidden, a.isHidden, context));
    // The ancestor has no say here. If it was marked deleted and one side has cleared the mark,
    // the result stays deleted as long as the other side still has it.
    result.setMarkedDeleted(o.markedDeleted || c.markedDeleted);

    const platform::AttributedString ownText = attributeNormalized(o.contentText, false);
    const platform::AttributedString mergedText = orvex::merged(ownText, c.contentText, a.contentText, context);

    // Merged lists can hold children of the counterpart, whose identifiers may differ; the setters
    // stamp them with those of the own side.
    result.setTags(orvex::merged(o.tags, c.tags, a.tags, context));
    result.setPeople(orvex::merged(o.people, c.people, a.people, context));
    result.setAttachments(orvex::merged(o.attachments, c.attachments, a.attachments, context));
    result.setContentText(trimmingTrailingLineBreaks(mergedText));
    return result;
}

// Covers the three child lists only, comparing each with the ancestor's list of the same kind. The
// paragraph itself is not changed.
void Paragraph::deleteObsoleteValues(const Paragraph &ancestor, orvex::MergeContext &context) const {
    orvex::deleteObsoleteValues(d->tags, ancestor.d->tags, context);
    orvex::deleteObsoleteValues(d->people, ancestor.d->people, context);
    orvex::deleteObsoleteValues(d->attachments, ancestor.d->attachments, context);
}

bool operator==(const Paragraph &a, const Paragraph &b) {
    if (a.d == b.d)
        return true;
    const ParagraphProperties &x = *a.d;
    const ParagraphProperties &y = *b.d;
    // The sizes are compared here also because childrenEqual relies on equal lengths.
    if (x.identifier != y.identifier || x.tags.size() != y.tags.size() || x.people.size() != y.people.size() ||
        x.attachments.size() != y.attachments.size())
        return false;
    // Text and children are left out of these dictionaries and compared below, so the costlier
    // comparisons run only when everything else matches.
    if (!orvex::dictionariesEqual(a.propertyDictionaryExcludingContentTextAndChildren(),
                                  b.propertyDictionaryExcludingContentTextAndChildren()))
        return false;
    if (!(x.contentText == y.contentText))
        return false;
    return childrenEqual(x.tags, y.tags) && childrenEqual(x.people, y.people) &&
           childrenEqual(x.attachments, y.attachments);
}

// Looks at priority and identifier only. Two versions of one paragraph with the same priority are
// neither less nor greater, yet may be unequal under operator==.
bool operator<(const Paragraph &a, const Paragraph &b) {
    return orvex::priorityPrecedes(a.d->priority, a.d->identifier, b.d->priority, b.d->identifier);
}

// The identifier is enough, since equal paragraphs have equal identifiers. Versions of the same
// paragraph share a hash value and are told apart by operator==.
size_t qHash(const Paragraph &paragraph, size_t seed) { return ::qHash(paragraph.identifier(), seed); }

} // namespace ondrix
