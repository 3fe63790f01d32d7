/*
 * Gives each filter condition three meanings: a test on two texts, a test on a note's days, and a
 * predicate the object store can run. One table ties a condition to the raw value that stored
 * filters hold and to the key of its localized words, and the name lookups in both directions read
 * it. The text test splits in two: containment and equality compare case-folded text, while
 * prefixes, suffixes and ordering compare text lowered for the current locale. The predicate makes
 * real comparisons for the first six conditions; the ordering ones become a constant false.
 */
#include "Filter/FilterCondition.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <array>
#include "Core/FoundationBundle.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Text/SearchFolding.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

namespace {

// One row per condition. Rows stand in the order of the enum, because namesOf uses a condition's
// number as the index: lessThan is 7 and finds the eighth row.
struct ConditionNames {
    FilterCondition condition;
    const char *rawValue;
    const char *descriptionKey;
};

// The last two keys end in "OrEqualFilterDescription", without the "To" of their raw values.
constexpr std::array<ConditionNames, 10> conditionNames{{
    {FilterCondition::contains, "contains", "filters.containsFilterDescription"},
    {FilterCondition::doesNotContain, "doesNotContain", "filters.doesNotContainFilterDescription"},
    {FilterCondition::equalTo, "equalTo", "filters.equalToFilterDescription"},
    {FilterCondition::notEqualTo, "notEqualTo", "filters.notEqualToFilterDescription"},
    {FilterCondition::startsWith, "startsWith", "filters.startsWithFilterDescription"},
    {FilterCondition::endsWith, "endsWith", "filters.endsWithFilterDescription"},
    {FilterCondition::greaterThan, "greaterThan", "filters.greaterThanFilterDescription"},
    {FilterCondition::lessThan, "lessThan", "filters.lessThanFilterDescription"},
    {FilterCondition::greaterThanOrEqualTo, "greaterThanOrEqualTo", "filters.greaterThanOrEqualFilterDescription"},
    {FilterCondition::lessThanOrEqualTo, "lessThanOrEqualTo", "filters.lessThanOrEqualFilterDescription"},
}};

// A value outside the ten rows makes at() throw std::out_of_range instead of reading past the
// table.
const ConditionNames &namesOf(FilterCondition condition) { return conditionNames.at(std::size_t(condition)); }

/// The current locale's lower case (Turkish "I" becomes a dotless "ı" in tr).
QString localizedLowercase(const QString &text) {
    // Both sizes count UTF-16 units, not characters. Lower casing can change the length, so the
    // result takes its length from ICU and not from the input.
    icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    unicode.toLower(icu::Locale(platform::Locale::current().identifier().toUtf8().constData()));
    return QString(reinterpret_cast<const QChar *>(unicode.getBuffer()), unicode.length());
}

/// Equal once case is folded (full folding: "STRASSE" equals "straße").
bool caseInsensitiveEqual(const QString &value, const QString &query) {
    return platform::foldedForSearch(value, platform::SearchFolding::caseInsensitive) ==
           platform::foldedForSearch(query, platform::SearchFolding::caseInsensitive);
}

bool caseInsensitiveContains(const QString &value, const QString &query) {
    const QString foldedQuery = platform::foldedForSearch(query, platform::SearchFolding::caseInsensitive);
    return platform::foldedForSearch(value, platform::SearchFolding::caseInsensitive).contains(foldedQuery);
}

} // namespace

QString rawValue(FilterCondition condition) { return QString::fromLatin1(namesOf(condition).rawValue); }

// The first parameter carries no data. It picks the overload, since another enum's fromRawValue
// also takes a QString and C++ cannot choose by return type alone.
std::optional<FilterCondition> fromRawValue(std::type_identity<FilterCondition>, const QString &rawValue) {
    for (const ConditionNames &names : conditionNames)
        if (rawValue == QLatin1String(names.rawValue))
            return names.condition;
    return std::nullopt;
}

QString localizedDescription(FilterCondition condition) {
    return orvex::localized(QString::fromLatin1(namesOf(condition).descriptionKey), foundationBundle());
}

bool evaluate(FilterCondition condition, const std::optional<QString> &value, const std::optional<QString> &against) {
    // This comes before the negated conditions, so an absent text fails doesNotContain and
    // notEqualTo too: they are not the plain opposites of contains and equalTo here.
    if (!value || !against)
        return false;
    const QString &query = *against;
    switch (condition) {
    case FilterCondition::contains:
        return caseInsensitiveContains(*value, query);
    case FilterCondition::doesNotContain:
        return !caseInsensitiveContains(*value, query);
    case FilterCondition::equalTo:
        return caseInsensitiveEqual(*value, query);
    case FilterCondition::notEqualTo:
        return !caseInsensitiveEqual(*value, query);
    default:
        break;
    }
    // The remaining six conditions use the locale's lower case instead of search folding, so the
    // two groups can disagree: full folding matches "STRASSE" with "straße", but lower casing
    // leaves "strasse" and "straße", which differ.
    const QString lowered = localizedLowercase(*value);
    const QString loweredQuery = localizedLowercase(query);
    switch (condition) {
    case FilterCondition::startsWith:
        return lowered.startsWith(loweredQuery);
    case FilterCondition::endsWith:
        return lowered.endsWith(loweredQuery);
    case FilterCondition::greaterThan:
        return lowered != loweredQuery && platform::unicodeScalarOrderPrecedes(loweredQuery, lowered);
    case FilterCondition::lessThan:
        return lowered != loweredQuery && platform::unicodeScalarOrderPrecedes(lowered, loweredQuery);
    case FilterCondition::greaterThanOrEqualTo:
        return lowered == loweredQuery || !platform::unicodeScalarOrderPrecedes(lowered, loweredQuery);
    case FilterCondition::lessThanOrEqualTo:
        return lowered == loweredQuery || !platform::unicodeScalarOrderPrecedes(loweredQuery, lowered);
    default:
        return false;
    }
}

bool evaluate(FilterCondition condition, const Section &section, const orvex::DayRange &in) {
    const std::optional<orvex::DayRange> own = section.dayRangeInCurrentTimeZone();
    if (!own)
        return false;
    const orvex::DayRange &note = *own;
    switch (condition) {
    case FilterCondition::contains:
        // Here contains means overlap: a note that shares only part of its days with the range
        // still counts.
        return in.intersects(note);
    case FilterCondition::doesNotContain:
        return !in.intersects(note);
    case FilterCondition::equalTo:
        return note == in;
    case FilterCondition::notEqualTo:
        return !(note == in);
    case FilterCondition::startsWith: {
        const auto startDate = section.startDate();
        return startDate && orvex::Day::forDate(*startDate, platform::TimeZone::current()) == in.start();
    }
    case FilterCondition::endsWith: {
        const auto endDate = section.endDate();
        return endDate && orvex::Day::forDate(*endDate, platform::TimeZone::current()) == in.end();
    }
    case FilterCondition::greaterThan:
        // The strict conditions need the note wholly outside the range, while the OrEqual ones
        // compare start with start or end with end. For a range of days 10 to 12, a note on days
        // 11 to 14 is not greaterThan, since 12 is not before 11, yet it is greaterThanOrEqualTo,
        // since 11 is not before 10.
        return in.end() < note.start();
    case FilterCondition::lessThan:
        return note.end() < in.start();
    case FilterCondition::greaterThanOrEqualTo:
        return !(note.start() < in.start());
    case FilterCondition::lessThanOrEqualTo:
        return !(in.end() < note.end());
    }
    return false;
}

orvex::Predicate predicate(FilterCondition condition, const QString &forKey, const QString &query) {
    using orvex::Predicate;
    // The store ignores accents as well as case, whereas the text test above asks its folding to
    // ignore case alone.
    constexpr int folded = Predicate::caseInsensitive | Predicate::diacriticInsensitive;
    switch (condition) {
    case FilterCondition::contains:
        return Predicate::comparison(forKey, Predicate::Operator::contains, query, folded);
    case FilterCondition::doesNotContain:
        return Predicate::notPredicate(Predicate::comparison(forKey, Predicate::Operator::contains, query, folded));
    case FilterCondition::equalTo:
        return Predicate::comparison(forKey, Predicate::Operator::like, query, folded);
    case FilterCondition::notEqualTo:
        return Predicate::notPredicate(Predicate::comparison(forKey, Predicate::Operator::like, query, folded));
    case FilterCondition::startsWith:
        return Predicate::comparison(forKey, Predicate::Operator::beginsWith, query, folded);
    case FilterCondition::endsWith:
        return Predicate::comparison(forKey, Predicate::Operator::endsWith, query, folded);
    default:
        return Predicate::withValue(false);
    }
}

} // namespace ondrix
