/*
 * Finds notes through their tags: a test on the tag's name, optionally joined with a test on its
 * value, becomes a predicate that the database runs over tags. The notes owning the tags found are
 * then picked from the given set. Filters are made directly, from a name and value with default
 * conditions, or from a stored dictionary, which propertyDictionary writes in the same form.
 * Relative days and reminders are turned into dates whenever a predicate or description is built,
 * so results can change with the day while the filter stays the same.
 */
#include "Filter/TagFilter.h"

#include <QMetaType>
#include "Core/FoundationBundle.h"
#include "Filter/FilterDatabase.h"
#include "Filter/FilterProperty.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/NormalizedWords.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

// Written as the stored property; a dictionary with a different property reads as a filter with an
// empty name.
const QString tagFilterCase = QStringLiteral("tag");

/// The comparison of a number or date attribute with a value, to full
/// precision; the text conditions without an order match nothing.
orvex::Predicate tagValueComparison(FilterCondition condition, const QString &key, const QVariant &value) {
    using O = orvex::Predicate::Operator;
    // The lambda holds references to the parameters, which is sound because it is used only within
    // this call.
    const auto compare = [&](O comparisonOperator) { return orvex::Predicate::comparison(key, comparisonOperator, value); };
    switch (condition) {
    case FilterCondition::contains:
    case FilterCondition::equalTo: return compare(O::equalTo);
    case FilterCondition::doesNotContain:
    case FilterCondition::notEqualTo: return compare(O::notEqualTo);
    case FilterCondition::greaterThan: return compare(O::greaterThan);
    case FilterCondition::lessThan: return compare(O::lessThan);
    case FilterCondition::greaterThanOrEqualTo: return compare(O::greaterThanOrEqualTo);
    case FilterCondition::lessThanOrEqualTo: return compare(O::lessThanOrEqualTo);
    case FilterCondition::startsWith:
    case FilterCondition::endsWith: break;
    }
    // Joined with the name test by "and", a false predicate makes the whole filter match no tag.
    return orvex::Predicate::withValue(false);
}

QVariant tagFilterDateArgument(platform::Date date) { return date.toQDateTime(); }

// Each accessor is dereferenced without a check, which relies on valueCase naming the alternative
// that is set.
QString tagFilterValueText(const TagValue &value) {
    const platform::TimeZone zone = platform::TimeZone::current();
    switch (value.valueCase()) {
    case TagValue::Case::text: return *value.textValue();
    case TagValue::Case::number: return value.stringValue();
    case TagValue::Case::date:
        return orvex::Day::forDate(*value.dateValue(), zone).stringValue(orvex::Day::Style::mediumStyle, zone);
    case TagValue::Case::relativeDay:
        // Counted from today at the time of the call, so a relative value of 1 shows a different
        // date each day.
        return orvex::Day::relativeDaysFromToday(int(*value.relativeDayValue()))
            .stringValue(orvex::Day::Style::mediumStyle, zone);
    case TagValue::Case::reminder: return orvex::truncate(value.reminderValue()->title(), 30);
    }
    return {};
}

} // namespace

// These are keys of the stored form; renaming one would leave the value part of filters saved
// earlier unread.
QString rawValue(TagFilterProperty key) {
    switch (key) {
    case TagFilterProperty::value: return QStringLiteral("value");
    case TagFilterProperty::valueCondition: return QStringLiteral("valueCondition");
    }
    return {};
}

TagFilter::TagFilter(QString name, FilterCondition condition, std::optional<TagValue> value,
                     std::optional<FilterCondition> valueCondition)
    : m_name(std::move(name)),
      m_condition(condition),
      m_value(std::move(value)),
      m_valueCondition(valueCondition) {}

// Takes the parts exactly as given; defaults that depend on the value are chosen in
// withNameAndValue.
TagFilter TagFilter::tag(const QString &name, FilterCondition condition, const std::optional<TagValue> &value,
                         const std::optional<FilterCondition> &valueCondition) {
    return TagFilter(name, condition, value, valueCondition);
}

// Without a value the name is matched loosely, with contains. With one, the name must be equal and
// the kind of value picks the comparison: text and numbers must be equal, a date or relative day
// selects tags dated at or before it, and a reminder selects tags dated at or after its date.
TagFilter TagFilter::withNameAndValue(const QString &name, const std::optional<TagValue> &value) {
    if (!value)
        return TagFilter(name, FilterCondition::contains, std::nullopt, std::nullopt);
    FilterCondition valueCondition = FilterCondition::equalTo;
    switch (value->valueCase()) {
    case TagValue::Case::text:
    case TagValue::Case::number: valueCondition = FilterCondition::equalTo; break;
    case TagValue::Case::date:
    case TagValue::Case::relativeDay: valueCondition = FilterCondition::lessThanOrEqualTo; break;
    case TagValue::Case::reminder: valueCondition = FilterCondition::greaterThanOrEqualTo; break;
    }
    return TagFilter(name, FilterCondition::equalTo, value, valueCondition);
}

std::optional<TagFilter> TagFilter::withPropertyDictionary(const QVariantMap &dictionary) {
    const std::optional<StoredFilterKeys> keys = StoredFilterKeys::read(dictionary);
    if (!keys)
        return std::nullopt;
    // The keys must be readable even for this fallback, since the check above returns first.
    if (keys->property != tagFilterCase)
        return TagFilter(QString(), FilterCondition::contains, std::nullopt, std::nullopt);
    const std::optional<QString> name = keys->queryText();
    if (!name)
        return std::nullopt;
    // A value that is missing or not stored as text is no error: it stays unset and the rest of
    // the filter is still read. The same holds for the value's condition below.
    std::optional<TagValue> value;
    const QVariant storedValue = dictionary.value(rawValue(TagFilterProperty::value));
    if (storedValue.typeId() == QMetaType::QString)
        value = TagValue::withStringValue(storedValue.toString());
    std::optional<FilterCondition> valueCondition;
    const QVariant storedValueCondition = dictionary.value(rawValue(TagFilterProperty::valueCondition));
    if (storedValueCondition.typeId() == QMetaType::QString)
        valueCondition = fromRawValue(std::type_identity<FilterCondition>{}, storedValueCondition.toString());
    return TagFilter(*name, keys->condition, value, valueCondition);
}

QString TagFilter::filterType() const { return QStringLiteral("TagFilter"); }

QVariantMap TagFilter::propertyDictionary() const {
    QVariantMap dictionary = storedFilterDictionary(tagFilterCase, m_condition, m_name);
    // Unset parts are left out rather than written as empty text, so that they read back as unset.
    if (m_valueCondition)
        dictionary.insert(rawValue(TagFilterProperty::valueCondition), rawValue(*m_valueCondition));
    if (m_value)
        dictionary.insert(rawValue(TagFilterProperty::value), m_value->stringValue());
    return dictionary;
}

// For a tag "price" with the value 5, contains gives "#price" and equalTo gives "#price(5)"; other
// conditions give a localized sentence. The value's own condition appears only in that sentence.
QString TagFilter::minimumDescription() const {
    const bool plainName = m_condition == FilterCondition::contains || m_condition == FilterCondition::equalTo;
    // The lines after this block dereference the value and its condition unchecked, so
    // hasValueTest must be true only when both are set.
    if (!hasValueTest()) {
        if (plainName)
            return QLatin1Char('#') + m_name;
        return orvex::localized(QStringLiteral("filters.tagNameFilter"), {localizedDescription(m_condition), m_name},
                                foundationBundle());
    }
    if (m_condition == FilterCondition::contains)
        return QLatin1Char('#') + m_name;
    const QString valueText = tagFilterValueText(*m_value);
    if (m_condition == FilterCondition::equalTo)
        return QLatin1Char('#') + m_name + QLatin1Char('(') + valueText + QLatin1Char(')');
    return orvex::localized(QStringLiteral("filters.tagNameAndValueFilter"),
                            {localizedDescription(m_condition), m_name, localizedDescription(*m_valueCondition), valueText},
                            foundationBundle());
}

// The words of the name come first, then those of a text value, and the set merges repeats. They
// are made as tag terms, unlike the plain text terms of a title filter.
QSet<SearchTerm> TagFilter::matchingTerms() const {
    QStringList words = orvex::normalizedWords(m_name);
    // Numbers, dates and reminders add no words. A text value counts even if it has no condition,
    // because the value test is not consulted here.
    if (m_value && m_value->valueCase() == TagValue::Case::text)
        words += orvex::normalizedWords(*m_value->textValue());
    QSet<SearchTerm> terms;
    for (const QString &word : std::as_const(words))
        terms.insert(SearchTerm::tag(word));
    return terms;
}

// Build the predicate anew for each fetch: a relative day, or a reminder without dates, is fixed
// to the calendar day of this call, and a kept predicate would go stale at midnight.
orvex::Predicate TagFilter::fetchPredicate() const {
    const orvex::Predicate namePredicate = predicate(m_condition, rawValue(TagProperty::name), m_name);
    if (!hasValueTest())
        return namePredicate;
    const FilterCondition valueCondition = *m_valueCondition;
    const QString dateKey = rawValue(TagProperty::dateValue);
    const platform::TimeZone zone = platform::TimeZone::current();
    orvex::Predicate valuePredicate;
    // Each kind of value is compared with its own attribute of the tag; dates, relative days and
    // reminders share the date attribute.
    switch (m_value->valueCase()) {
    case TagValue::Case::text:
        valuePredicate = predicate(valueCondition, rawValue(TagProperty::textValue), *m_value->textValue());
        break;
    case TagValue::Case::number:
        valuePredicate = tagValueComparison(valueCondition, rawValue(TagProperty::numberValue), *m_value->numberValue());
        break;
    case TagValue::Case::date:
        valuePredicate = tagValueComparison(valueCondition, dateKey, tagFilterDateArgument(*m_value->dateValue()));
        break;
    case TagValue::Case::relativeDay: {
        // The day is represented by one instant, its noon in the current zone. As the comparison
        // is exact, equalTo means that instant and not any time of the day.
        const orvex::Day day = orvex::Day::relativeDaysFromToday(int(*m_value->relativeDayValue()));
        valuePredicate = tagValueComparison(valueCondition, dateKey, tagFilterDateArgument(day.noon(zone)));
        break;
    }
    case TagValue::Case::reminder: {
        const CalendarManagerReminder reminder = *m_value->reminderValue();
        // The due date wins, then the completion date, then the start of today. A reminder with
        // neither date, under greaterThanOrEqualTo, thus selects tags dated today or later.
        const platform::Date date =
            reminder.dueDate().value_or(reminder.completionDate().value_or(orvex::Day::today(zone).start(zone)));
        valuePredicate = tagValueComparison(valueCondition, dateKey, tagFilterDateArgument(date));
        break;
    }
    }
    // Both tests apply to the same tag: a note with one tag of the right name and another of the
    // right value does not match.
    return orvex::Predicate::andPredicate({namePredicate, valuePredicate});
}

QSet<Section> TagFilter::apply(const QSet<Section> &sections, FilterDatabase &from) const {
    // A note with several matching tags is entered once, and tags that belong to no section are
    // passed over.
    QSet<QString> identifiers;
    for (const Tag &tag : from.tagsMatching(fetchPredicate()))
        if (const auto sectionIdentifier = tag.sectionIdentifier())
            identifiers.insert(*sectionIdentifier);
    // The database was asked about tags in general, so this step brings the answer back to the
    // sections given.
    return sectionsWithIdentifiers(sections, identifiers);
}

} // namespace ondrix
