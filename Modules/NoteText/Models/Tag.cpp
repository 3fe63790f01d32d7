/*
 * Implements the tag record: a named marker with an optional value, attached to a parent and a
 * section. The fields sit in one shared data block behind d. For storage, propertyDictionary
 * spreads the single value over keys that depend on its kind, and setPropertyValues rebuilds it by
 * trying those keys in a fixed order, so the two have to change together. Equality compares the
 * stored form, and merging goes field by field only when the tags cannot be merged as a whole.
 */
#include "Models/Tag.h"
#include "Models/StoredRecord.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

// These texts are the keys of the stored dictionary, so changing one makes values already stored
// under it unreadable.
QString rawValue(TagProperty key) {
    switch (key) {
    case TagProperty::identifier: return QStringLiteral("identifier");
    case TagProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case TagProperty::parentIdentifier: return QStringLiteral("parentIdentifier");
    case TagProperty::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case TagProperty::templateIdentifier: return QStringLiteral("templateIdentifier");
    case TagProperty::name: return QStringLiteral("name");
    case TagProperty::textValue: return QStringLiteral("textValue");
    case TagProperty::dateValue: return QStringLiteral("dateValue");
    case TagProperty::numberValue: return QStringLiteral("numberValue");
    case TagProperty::reminderValue: return QStringLiteral("reminderValue");
    case TagProperty::relativeDayValue: return QStringLiteral("relativeDayValue");
    case TagProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    return {};
}

std::optional<TagProperty> fromRawValue(std::type_identity<TagProperty>, const QString &rawValue) {
    using P = TagProperty;
    // The list is kept by hand: a new property has to be added here as well as to the switch
    // above, or its text will not be recognised.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::parentIdentifier,
                                              P::sectionIdentifier, P::templateIdentifier, P::name, P::textValue,
                                              P::dateValue, P::numberValue, P::reminderValue, P::relativeDayValue,
                                              P::markedDeleted});
}

QString rawValue(Tag::TagType type) {
    switch (type) {
    case Tag::TagType::standard: return QStringLiteral("standard");
    case Tag::TagType::reminder: return QStringLiteral("reminder");
    }
    return {};
}

std::optional<Tag::TagType> fromRawValue(std::type_identity<Tag::TagType>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {Tag::TagType::standard, Tag::TagType::reminder});
}

class TagProperties : public QSharedData {
public:
    // Each new block makes its own identifier, which is the cost recordFromStoredDictionary avoids
    // by copying a blank record.
    QString identifier = newRecordIdentifier();
    std::optional<QString> storeIdentifier;
    std::optional<QString> parentIdentifier;
    std::optional<QString> sectionIdentifier;
    std::optional<QString> templateIdentifier;
    QString name;
    std::optional<TagValue> value;
    bool markedDeleted = false;
};

Tag::Tag() : d(new TagProperties) {}

// Delegates to the default constructor, so a tag given no identifier keeps the fresh one made
// there. The store and template identifiers stay unset.
Tag::Tag(const std::optional<QString> &identifier, const QString &name, const std::optional<TagValue> &value,
         const std::optional<QString> &parentIdentifier, const std::optional<QString> &sectionIdentifier)
    : Tag() {
    if (identifier)
        d->identifier = *identifier;
    d->parentIdentifier = parentIdentifier;
    d->sectionIdentifier = sectionIdentifier;
    d->name = name;
    d->value = value;
}

// Defaulted here and not in the header because TagProperties is a complete type only from this
// point on.
Tag::Tag(const Tag &) = default;
Tag::Tag(Tag &&) noexcept = default;
Tag &Tag::operator=(const Tag &) = default;
Tag &Tag::operator=(Tag &&) noexcept = default;
Tag::~Tag() = default;

Tag Tag::withPropertyDictionary(const QVariantMap &dictionary) { return recordFromStoredDictionary<Tag>(dictionary); }

QString Tag::identifier() const { return d->identifier; }
void Tag::setIdentifier(const QString &identifier) { d->identifier = identifier; }
std::optional<QString> Tag::storeIdentifier() const { return d->storeIdentifier; }
void Tag::setStoreIdentifier(const std::optional<QString> &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
std::optional<QString> Tag::parentIdentifier() const { return d->parentIdentifier; }
void Tag::setParentIdentifier(const std::optional<QString> &parentIdentifier) {
    d->parentIdentifier = parentIdentifier;
}
std::optional<QString> Tag::sectionIdentifier() const { return d->sectionIdentifier; }
void Tag::setSectionIdentifier(const std::optional<QString> &sectionIdentifier) {
    d->sectionIdentifier = sectionIdentifier;
}
std::optional<QString> Tag::templateIdentifier() const { return d->templateIdentifier; }
void Tag::setTemplateIdentifier(const std::optional<QString> &templateIdentifier) {
    d->templateIdentifier = templateIdentifier;
}
QString Tag::name() const { return d->name; }
void Tag::setName(const QString &name) { d->name = name; }
std::optional<TagValue> Tag::value() const { return d->value; }
void Tag::setValue(const std::optional<TagValue> &value) { d->value = value; }
bool Tag::markedDeleted() const { return d->markedDeleted; }
void Tag::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

// The name alone decides, by exact match. A tag called "reminder" has the reminder type even if
// its value is a text, and a reminder value under another name leaves the tag standard.
Tag::TagType Tag::type() const {
    return d->name == QStringLiteral("reminder") ? TagType::reminder : TagType::standard;
}

// A tag attached directly to its section has the same identifier in both fields and is not inline.
// Two unset fields also compare equal, while one set and one unset make the tag inline.
bool Tag::isInline() const { return d->parentIdentifier != d->sectionIdentifier; }

QString Tag::stringValue() const {
    if (!d->value)
        return d->name;
    return d->name + QStringLiteral("(") + d->value->debugDescription() + QStringLiteral(")");
}

QVariantMap Tag::propertyDictionary() const {
    using P = TagProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::parentIdentifier, d->parentIdentifier);
    builder.add(P::sectionIdentifier, d->sectionIdentifier);
    builder.add(P::templateIdentifier, d->templateIdentifier);
    builder.add(P::name, d->name);
    builder.add(P::markedDeleted, d->markedDeleted);
    if (d->value) {
        switch (d->value->valueCase()) {
        case TagValue::Case::text: builder.add(P::textValue, *d->value->textValue()); break;
        case TagValue::Case::date: builder.add(P::dateValue, *d->value->dateValue()); break;
        case TagValue::Case::number: builder.add(P::numberValue, *d->value->numberValue()); break;
        case TagValue::Case::relativeDay: builder.add(P::relativeDayValue, *d->value->relativeDayValue()); break;
        // A reminder is stored as a full record and also as plain text, number and date entries:
        // its text, 1 or 0 for completed or not, and its due date. Reading must therefore look for
        // the record first, or a stored reminder would come back as a plain date or number.
        case TagValue::Case::reminder: {
            const CalendarManagerReminder reminder = *d->value->reminderValue();
            builder.addRecord(P::reminderValue, reminder);
            builder.add(P::textValue, d->value->stringValue());
            builder.add(P::numberValue, qint64(reminder.completionDate() ? 1 : 0));
            builder.add(P::dateValue, reminder.dueDate());
            break;
        }
        }
    }
    // The builder is used up here, so nothing can be added to it afterwards.
    return std::move(builder).dictionary();
}

// Reads the plain fields into the tag as it stands, then settles the value: a reminder record
// first, then a value already held, then the first plain entry that can be read, in the order
// date, number, text, relative day. A dictionary with the number 1 and the text "x" thus gives the
// number 1. If nothing can be read, the tag stays without a value.
void Tag::setPropertyValues(const QVariantMap &dictionary) {
    using P = TagProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    TagProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::parentIdentifier, p.parentIdentifier);
    extractor.read(P::sectionIdentifier, p.sectionIdentifier);
    extractor.read(P::templateIdentifier, p.templateIdentifier);
    extractor.read(P::name, p.name);
    extractor.read(P::markedDeleted, p.markedDeleted);

    std::optional<CalendarManagerReminder> reminder;
    extractor.readRecord(P::reminderValue, reminder);
    // A reminder record replaces whatever value the tag held, unlike the plain entries below.
    if (reminder) {
        p.value = TagValue::reminder(*reminder);
        return;
    }
    // The plain entries only fill an empty value. A tag built from a stored dictionary starts
    // without one, so all of them are open to it.
    if (p.value)
        return;
    const QVariant dateEntry = extractor.value(P::dateValue);
    // An entry that cannot be read as a date does not end the search; the next kind is tried.
    if (platform::Date date; orvex::readPropertyValue(dateEntry, date)) {
        p.value = TagValue::date(date);
        return;
    }
    const QVariant numberEntry = extractor.value(P::numberValue);
    if (double number = 0; orvex::readPropertyValue(numberEntry, number)) {
        p.value = TagValue::number(number);
        return;
    }
    const QVariant textEntry = extractor.value(P::textValue);
    if (QString text; orvex::readPropertyValue(textEntry, text)) {
        p.value = TagValue::text(text);
        return;
    }
    const QVariant relativeDayEntry = extractor.value(P::relativeDayValue);
    if (qint64 dayOffset = 0; orvex::readPropertyValue(relativeDayEntry, dayOffset))
        p.value = TagValue::relativeDay(dayOffset);
}

// Writes the value as an optional: a tag "due" with identifier "A1" and no value gives "Tag - A1:
// due - nil".
QString Tag::description() const {
    const QString value =
        d->value ? QStringLiteral("Optional(") + d->value->debugDescription() + QStringLiteral(")") : QStringLiteral("nil");
    return QStringLiteral("Tag - ") + d->identifier + QStringLiteral(": ") + d->name + QStringLiteral(" - ") + value;
}

QString Tag::debugDescription() const { return orvex::debugDescription(*this); }

// Tries the tag as one unit first and returns that outcome unless it is a conflict. In a conflict,
// the name and value are merged separately and a deletion on either side wins. The identifiers are
// not merged one by one; they come from the tag the first step returned.
Tag Tag::merged(const Tag &counterpart, const Tag &commonAncestor, orvex::MergeContext *context) const {
    const orvex::AtomicMergeResult<Tag> whole = orvex::atomicallyMerged(*this, counterpart, commonAncestor);
    if (!whole.conflicted)
        return whole.value;
    Tag result = whole.value;
    result.setName(orvex::merged(name(), counterpart.name(), commonAncestor.name(), context));
    result.setValue(orvex::merged(value(), counterpart.value(), commonAncestor.value(), context));
    result.setMarkedDeleted(counterpart.markedDeleted() || markedDeleted());
    return result;
}

// A tag holds no nested records, so there is nothing to hand to the context.
void Tag::deleteObsoleteValues(const Tag &, orvex::MergeContext &) const {}

// Goes from cheap to costly: the same data block means equal, different identifiers mean unequal,
// and only then are both dictionaries built and compared.
bool operator==(const Tag &a, const Tag &b) {
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Sorts by name as the locale orders it, with the identifier breaking ties so that tags of the
// same name keep a stable order. Values play no part: two tags with the same name and identifier
// are neither before nor after each other, even where their values differ.
bool operator<(const Tag &a, const Tag &b) {
    switch (platform::localizedStandardCompare(a.d->name, b.d->name)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    case platform::ComparisonResult::orderedSame: break;
    }
    return a.d->identifier < b.d->identifier;
}

// Equal tags have equal identifiers, so hashing the identifier alone agrees with the equality
// above and avoids building a dictionary.
size_t qHash(const Tag &tag, size_t seed) { return ::qHash(tag.identifier(), seed); }

} // namespace ondrix
