/*
 * Tests notes against one stored criterion, made of a case, a query value and a condition. The
 * case decides which alternative the query variant holds, and the code reads it with std::get on
 * that understanding, so the two must be set together. A filter is built by a factory or read from
 * a property dictionary, and propertyDictionary writes the form that the reader accepts. When
 * applied, the paragraph test goes to the database in one request and the empty case yields
 * nothing at once; the other cases go note by note through selects.
 */
#include "Filter/SectionFilter.h"

#include <QMetaType>
#include <QStringList>
#include <array>
#include "Core/FoundationBundle.h"
#include "Filter/FilterDatabase.h"
#include "Filter/FilterProperty.h"
#include "Models/Section.h"
#include "Platform/Values/Value.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/NormalizedWords.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

using SectionFilterCase = SectionFilter::Case;

// The entries must stand in the order of the enum, because sectionFilterCaseName uses the case's
// number as the index: title is 2 and must be the third entry. The texts are part of the stored
// form, so changing one makes filters saved earlier read as an unknown property.
constexpr std::array<std::pair<SectionFilterCase, const char *>, 10> sectionFilterCaseNames{{
    {SectionFilterCase::type, "type"},
    {SectionFilterCase::status, "status"},
    {SectionFilterCase::title, "title"},
    {SectionFilterCase::isCollapsed, "isCollapsed"},
    {SectionFilterCase::startDate, "startDate"},
    {SectionFilterCase::endDate, "endDate"},
    {SectionFilterCase::editedDate, "editedDate"},
    {SectionFilterCase::dayRange, "dayRange"},
    {SectionFilterCase::hasParagraphs, "hasParagraphs"},
    {SectionFilterCase::empty, "empty"},
}};

QString sectionFilterCaseName(SectionFilterCase filterCase) {
    // A case added to the enum without an entry here makes at() throw std::out_of_range.
    return QString::fromLatin1(sectionFilterCaseNames.at(std::size_t(filterCase)).second);
}

std::optional<SectionFilterCase> sectionFilterCase(const QString &name) {
    // The comparison is exact, including upper and lower case.
    for (const auto &[filterCase, caseName] : sectionFilterCaseNames)
        if (name == QLatin1String(caseName))
            return filterCase;
    return std::nullopt;
}

QString sectionFilterLocalized(const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); }

// Callers pass the condition's text first and the query's text second, so the translations of
// these keys must expect that order.
QString sectionFilterLocalized(const char *key, const QString &first, const QString &second) {
    return orvex::localized(QString::fromLatin1(key), {first, second}, foundationBundle());
}

/// Exactly "true" or "false".
std::optional<bool> sectionFilterBool(const QString &text) {
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// The counterpart of sectionFilterBool, which accepts exactly these two words.
QString sectionFilterBoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

std::optional<qint64> sectionFilterInteger(const QString &text) {
    // toLongLong returns 0 for text that is no whole number or does not fit into 64 bits. The flag
    // keeps that failure apart from a genuine "0".
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

/// The query date as its day in the medium style of the current locale.
QString sectionFilterDateText(platform::Date date) {
    // The same instant can fall on different days in different zones, so the day shown follows the
    // zone set at the time of the call.
    const platform::TimeZone zone = platform::TimeZone::current();
    platform::DateFormatter formatter = orvex::Day::dateFormatter(std::nullopt, zone, orvex::Day::currentCalendarIdentifier(),
                                                                  platform::Locale::current());
    formatter.setDateStyle(platform::DateFormatter::Style::mediumStyle);
    formatter.setTimeStyle(platform::DateFormatter::Style::noStyle);
    return formatter.string(date);
}

/// Equality cases pass on equal values, negations on different ones, and
/// every other condition never.
bool sectionFilterEquality(FilterCondition condition, bool equal) {
    switch (condition) {
    case FilterCondition::contains:
    case FilterCondition::equalTo:
        return equal;
    case FilterCondition::doesNotContain:
    case FilterCondition::notEqualTo:
        return !equal;
    default:
        return false;
    }
}

/// A point in time against the query, to the full precision of both.
bool sectionFilterDate(FilterCondition condition, const std::optional<platform::Date> &date, platform::Date query) {
    // A note without the date passes no condition, the negations included: "end date is not X"
    // does not select notes that have no end date.
    if (!date)
        return false;
    switch (condition) {
    case FilterCondition::contains:
    case FilterCondition::equalTo:
        return *date == query;
    case FilterCondition::doesNotContain:
    case FilterCondition::notEqualTo:
        return *date != query;
    case FilterCondition::greaterThan:
        return *date > query;
    case FilterCondition::lessThan:
        return *date < query;
    case FilterCondition::greaterThanOrEqualTo:
        return *date >= query;
    case FilterCondition::lessThanOrEqualTo:
        return *date <= query;
    default:
        return false;
    }
}

} // namespace

// Nothing here checks that the query's type fits the case. A wrong pair would surface later as
// std::bad_variant_access, so a new factory has to pass the alternative that the other methods
// read for its case.
SectionFilter::SectionFilter(Case filterCase, Query query, FilterCondition condition)
    : m_case(filterCase), m_query(std::move(query)), m_condition(condition) {}

SectionFilter SectionFilter::type(SectionType query, FilterCondition condition) { return {Case::type, query, condition}; }
SectionFilter SectionFilter::status(SectionStatus query, FilterCondition condition) {
    return {Case::status, query, condition};
}
SectionFilter SectionFilter::title(const QString &query, FilterCondition condition) {
    return {Case::title, query, condition};
}
SectionFilter SectionFilter::isCollapsed(bool query, FilterCondition condition) {
    return {Case::isCollapsed, query, condition};
}
SectionFilter SectionFilter::startDate(platform::Date query, FilterCondition condition) {
    return {Case::startDate, query, condition};
}
SectionFilter SectionFilter::endDate(platform::Date query, FilterCondition condition) {
    return {Case::endDate, query, condition};
}
SectionFilter SectionFilter::editedDate(platform::Date query, FilterCondition condition) {
    return {Case::editedDate, query, condition};
}
SectionFilter SectionFilter::dayRange(const orvex::DayRange &query, FilterCondition condition) {
    return {Case::dayRange, query, condition};
}
// The negation is expressed by a query of false, so there is no condition to choose.
SectionFilter SectionFilter::hasParagraphs(bool query) { return {Case::hasParagraphs, query, FilterCondition::equalTo}; }
// The query holds no value for this case, so each method has to deal with it before it reads the
// variant.
SectionFilter SectionFilter::empty() { return {Case::empty, std::monostate{}, FilterCondition::contains}; }

std::optional<SectionFilter> SectionFilter::withPropertyDictionary(const QVariantMap &dictionary) {
    const QVariant property = dictionary.value(rawValue(FilterProperty::property));
    // A missing key gives an invalid QVariant, whose type is not QString either, so it ends here
    // too.
    if (property.typeId() != QMetaType::QString)
        return std::nullopt;
    // Written without query and condition, so read without them.
    if (property.toString() == sectionFilterCaseName(Case::empty))
        return empty();
    const std::optional<StoredFilterKeys> keys = StoredFilterKeys::read(dictionary);
    if (!keys)
        return std::nullopt;
    // The name is looked up after the other keys were read, so an unknown property gets the
    // fallback title only if its dictionary was otherwise readable. Its stored condition and query
    // are dropped.
    const std::optional<Case> filterCase = sectionFilterCase(keys->property);
    if (!filterCase)
        return title(QString(), FilterCondition::contains);
    const FilterCondition condition = keys->condition;
    // A day range is stored as a nested map while the remaining queries are stored as text, so it
    // has to be handled before the query is read as text.
    if (*filterCase == Case::dayRange) {
        if (platform::valueFamily(keys->query) != platform::ValueFamily::map)
            return std::nullopt;
        return dayRange(orvex::DayRange::withPropertyDictionary(keys->query.toMap()), condition);
    }
    const std::optional<QString> text = keys->queryText();
    if (!text)
        return std::nullopt;
    switch (*filterCase) {
    case Case::type: {
        const auto number = sectionFilterInteger(*text);
        const auto sectionType =
            number ? fromRawValue(std::type_identity<SectionType>{}, qint16(*number)) : std::nullopt;
        // The cast to qint16 can wrap: 65537 becomes 1 and might name a real type. Comparing the
        // full number with the raw value found rejects such input. When the text was no number,
        // sectionType is empty and the first test ends the expression before number is
        // dereferenced.
        if (!sectionType || *number != rawValue(*sectionType))
            return std::nullopt;
        return type(*sectionType, condition);
    }
    case Case::status: {
        // Any whole number is passed on as a status; unlike the type, it is not compared with a
        // list of known values here.
        const auto number = sectionFilterInteger(*text);
        if (!number)
            return std::nullopt;
        return status(SectionStatus(*number), condition);
    }
    case Case::title:
        return title(*text, condition);
    case Case::isCollapsed:
        if (const auto value = sectionFilterBool(*text))
            return isCollapsed(*value, condition);
        return std::nullopt;
    case Case::startDate:
    case Case::endDate:
    case Case::editedDate: {
        // The three date cases share one text form, so the private constructor is called with the
        // case just read instead of choosing among three factories.
        const auto date = orvex::dateWithStringValue(*text);
        if (!date)
            return std::nullopt;
        return SectionFilter(*filterCase, *date, condition);
    }
    // The stored condition is not carried over, because the factory sets equalTo itself.
    case Case::hasParagraphs:
        if (const auto value = sectionFilterBool(*text))
            return hasParagraphs(*value);
        return std::nullopt;
    // Both cases have returned above. Naming them instead of writing a default lets the compiler
    // warn when a new case is not handled here.
    case Case::dayRange:
    case Case::empty:
        break;
    }
    return std::nullopt;
}

QString SectionFilter::filterType() const { return QStringLiteral("SectionFilter"); }

// Numbers, flags and dates are written as text, since withPropertyDictionary reads them back
// through queryText; a day range is written as its own nested map. A change to one form has to be
// made in both methods.
QVariantMap SectionFilter::propertyDictionary() const {
    const QString property = sectionFilterCaseName(m_case);
    QVariant query;
    switch (m_case) {
    case Case::type: query = QString::number(rawValue(std::get<SectionType>(m_query))); break;
    case Case::status: query = QString::number(std::get<SectionStatus>(m_query).rawValue()); break;
    case Case::title: query = std::get<QString>(m_query); break;
    case Case::isCollapsed:
    case Case::hasParagraphs: query = sectionFilterBoolText(std::get<bool>(m_query)); break;
    case Case::startDate:
    case Case::endDate:
    case Case::editedDate: query = orvex::stringValue(std::get<platform::Date>(m_query)); break;
    case Case::dayRange: query = std::get<orvex::DayRange>(m_query).propertyDictionary(); break;
    // Returns early because the reader recognises this case by its property alone.
    case Case::empty: return {{rawValue(FilterProperty::property), property}};
    }
    return storedFilterDictionary(property, m_case == Case::hasParagraphs ? FilterCondition::equalTo : m_condition,
                                  query);
}

// The condition is left out where it is the usual one for the case: equalTo for type and status,
// contains for title and day range. A title query "milk" with contains therefore reads just
// "milk", while with another condition it becomes a localized sentence holding both texts.
QString SectionFilter::minimumDescription() const {
    const QString conditionText = m_case == Case::empty ? QString() : localizedDescription(m_condition);
    switch (m_case) {
    case Case::type: {
        const QString typeText = description(std::get<SectionType>(m_query));
        if (m_condition == FilterCondition::equalTo)
            return typeText;
        return sectionFilterLocalized("filters.typeSectionFilter", conditionText, typeText);
    }
    case Case::status: {
        const QString statusText = std::get<SectionStatus>(m_query).description();
        if (m_condition == FilterCondition::equalTo)
            return statusText;
        return sectionFilterLocalized("filters.statusSectionFilter", conditionText, statusText);
    }
    case Case::title:
        if (m_condition == FilterCondition::contains)
            return std::get<QString>(m_query);
        return sectionFilterLocalized("filters.titleSectionFilter", conditionText, std::get<QString>(m_query));
    // Query and condition fold into one flag: true with equalTo gives true == true, collapsed;
    // true with notEqualTo gives true == false, not collapsed; false with notEqualTo gives false
    // == false, collapsed again.
    case Case::isCollapsed: {
        // Every condition but `equalTo` counts as a negation, `contains` included.
        const bool collapsed = std::get<bool>(m_query) == (m_condition == FilterCondition::equalTo);
        return sectionFilterLocalized(collapsed ? "filters.isCollapsedFilter" : "filters.isNotCollapsedFilter");
    }
    case Case::startDate:
        return sectionFilterLocalized("filters.startDateSectionFilter", conditionText,
                                      sectionFilterDateText(std::get<platform::Date>(m_query)));
    case Case::endDate:
        return sectionFilterLocalized("filters.endDateSectionFilter", conditionText,
                                      sectionFilterDateText(std::get<platform::Date>(m_query)));
    case Case::editedDate: {
        const platform::Date query = std::get<platform::Date>(m_query);
        // Only "edited on or after" can be put into words relative to today. The wording depends
        // on the current day, so the same filter may be described differently tomorrow.
        if (m_condition == FilterCondition::greaterThanOrEqualTo) {
            const platform::TimeZone zone = platform::TimeZone::current();
            const orvex::Day today = orvex::Day::today(zone);
            // Today has to be tested first, because a distance of 0 days would also pass the test
            // for at most 3 below.
            if (today.contains(query, zone))
                return sectionFilterLocalized("filters.editedTodaySectionFilter");
            // A query day in the future counts as recent too.
            if (today.days(orvex::Day::forDate(query, zone)) <= 3)
                return sectionFilterLocalized("filters.recentlyEditedSectionFilter");
        }
        return sectionFilterLocalized("filters.editedDateSectionFilter", conditionText, sectionFilterDateText(query));
    }
    case Case::dayRange: {
        const orvex::DayRange &range = std::get<orvex::DayRange>(m_query);
        // A range with a name shows that name. The range string is built in either case, since
        // value_or evaluates its argument first.
        const QString rangeText = range.name().value_or(range.rangeString(
            orvex::Day::Style::mediumStyle, platform::TimeZone::current(), false, false));
        if (m_condition == FilterCondition::contains)
            return rangeText;
        return sectionFilterLocalized("filters.dateRangeSectionFilter", conditionText, rangeText);
    }
    case Case::hasParagraphs:
        return sectionFilterLocalized(std::get<bool>(m_query) ? "filters.notesWithContentFilter"
                                                              : "filters.notesWithoutContentFilter");
    case Case::empty:
        return sectionFilterLocalized("filters.emptyFilter");
    }
    // Reached only if m_case holds a value outside the enum, as every case above returns.
    return {};
}

// Repeated words merge in the set, so a title query "tea tea" gives one term. The other cases have
// no words to offer and return an empty set.
QSet<SearchTerm> SectionFilter::matchingTerms() const {
    QSet<SearchTerm> terms;
    if (m_case == Case::title)
        for (const QString &word : orvex::normalizedWords(std::get<QString>(m_query)))
            terms.insert(SearchTerm::text(word));
    return terms;
}

bool SectionFilter::selects(const Section &section) const {
    switch (m_case) {
    case Case::type:
        return sectionFilterEquality(m_condition, section.type() == std::get<SectionType>(m_query));
    case Case::isCollapsed:
        return sectionFilterEquality(m_condition, section.isCollapsed() == std::get<bool>(m_query));
    case Case::status: {
        // Status does not go through sectionFilterEquality because there contains and equalTo mean
        // the same, whereas a status can contain the query without being equal to it.
        const SectionStatus query = std::get<SectionStatus>(m_query);
        switch (m_condition) {
        case FilterCondition::contains: return section.status().contains(query);
        // With an empty query this condition selects nothing, whatever the status of the note.
        case FilterCondition::doesNotContain: return !query.isEmpty() && !section.status().contains(query);
        case FilterCondition::equalTo: return section.status() == query;
        case FilterCondition::notEqualTo: return section.status() != query;
        default: return false;
        }
    }
    case Case::title:
        // Both sides are wrapped as optionals to fit evaluate; neither is ever unset here.
        return evaluate(m_condition, std::optional<QString>(section.title()),
                        std::optional<QString>(std::get<QString>(m_query)));
    case Case::startDate:
        return sectionFilterDate(m_condition, section.startDate(), std::get<platform::Date>(m_query));
    case Case::endDate:
        return sectionFilterDate(m_condition, section.endDate(), std::get<platform::Date>(m_query));
    case Case::editedDate:
        return sectionFilterDate(m_condition, section.editedDate(), std::get<platform::Date>(m_query));
    case Case::dayRange:
        // The whole note is handed over rather than a single date, because the range is compared
        // with the days the note covers.
        return evaluate(m_condition, section, std::get<orvex::DayRange>(m_query));
    // apply answers these two itself before it calls selects; hasParagraphs cannot be decided from
    // the note alone.
    case Case::hasParagraphs:
    case Case::empty:
        break;
    }
    return false;
}

QSet<Section> SectionFilter::apply(const QSet<Section> &sections, FilterDatabase &from) const {
    if (m_case == Case::empty)
        return {};
    if (m_case == Case::hasParagraphs) {
        // The identifiers are gathered first so that one database request serves the whole set
        // instead of one request per note.
        QStringList identifiers;
        identifiers.reserve(sections.size());
        for (const Section &section : sections)
            identifiers.append(section.identifier());
        const QHash<QString, QStringList> paragraphs = from.paragraphIdentifiers(identifiers);
        const bool wanted = std::get<bool>(m_query);
        QSet<Section> selected;
        // A note missing from the answer yields an empty list and so counts as having no
        // paragraphs. The negation binds before the comparison: with wanted false, a note without
        // paragraphs gives false == false and is selected, and one with paragraphs gives true ==
        // false and is not.
        for (const Section &section : sections)
            if (!paragraphs.value(section.identifier()).isEmpty() == wanted)
                selected.insert(section);
        return selected;
    }
    QSet<Section> selected;
    for (const Section &section : sections)
        if (selects(section))
            selected.insert(section);
    return selected;
}

} // namespace ondrix
