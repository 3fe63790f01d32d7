/*
 * Joins member filters under one operator, and converts that tree to and from its stored
 * dictionary. Reading goes from withPropertyDictionary through setPropertyValues to
 * filterWithMemberDictionary, which picks the member's kind by "filterType" and returns to
 * withPropertyDictionary for a nested compound. Writing recurses through each member's
 * propertyDictionary. Evaluation hands the same input notes to the members in order and folds
 * their selections into one result.
 */
#include "Filter/CompoundFilter.h"

#include <QStringList>
#include <QVariantList>
#include <memory>
#include <utility>
#include "Filter/DocumentFilter.h"
#include "Filter/FullTextFilter.h"
#include "Filter/PersonFilter.h"
#include "Filter/SectionFilter.h"
#include "Filter/TagFilter.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "Platform/Values/Value.h"

namespace ondrix {

QString rawValue(CompoundFilterProperty key) {
    switch (key) {
    case CompoundFilterProperty::filterOperator: return QStringLiteral("filterOperator");
    case CompoundFilterProperty::filters: return QStringLiteral("filters");
    case CompoundFilterProperty::filterType: return QStringLiteral("filterType");
    case CompoundFilterProperty::name: return QStringLiteral("name");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<CompoundFilterProperty> fromRawValue(std::type_identity<CompoundFilterProperty>,
                                                   const QString &rawValue) {
    using P = CompoundFilterProperty;
    return orvex::caseWithRawValue(rawValue, {P::filterOperator, P::filters, P::filterType, P::name});
}

namespace {

/// A member of a known kind whose dictionary that kind cannot read (stored
/// filters arrive by sync) is left out, never trusted to hold its keys.
FilterPointer undecodable(const QVariantMap &dictionary) {
    orvex::Log().warning([&] {
        return QStringLiteral("Failed to decode filter from filter properties: ") +
               platform::valueDescription(dictionary) + QStringLiteral(", skipping...");
    });
    return nullptr;
}

template <typename SingleFilter>
FilterPointer decodedMember(const QVariantMap &dictionary) {
    // Fits kinds whose withPropertyDictionary returns an optional; a compound filter returns a
    // plain value and is decoded without this helper.
    if (std::optional<SingleFilter> filter = SingleFilter::withPropertyDictionary(dictionary))
        return std::make_shared<const SingleFilter>(std::move(*filter));
    return undecodable(dictionary);
}

} // namespace

CompoundFilter::CompoundFilter() = default;

CompoundFilter::CompoundFilter(FilterOperator filterOperator, QList<FilterPointer> filters, std::optional<QString> name)
    : m_filterOperator(filterOperator), m_filters(std::move(filters)), m_name(std::move(name)) {}

CompoundFilter CompoundFilter::withPropertyDictionary(const QVariantMap &dictionary) {
    // Starting from the default filter means an empty dictionary yields `and` with no members and
    // no name.
    CompoundFilter filter;
    filter.setPropertyValues(dictionary);
    return filter;
}

QString CompoundFilter::filterType() const { return QStringLiteral("CompoundFilter"); }

QVariantMap CompoundFilter::propertyDictionary() const {
    using P = CompoundFilterProperty;
    QVariantList members;
    members.reserve(m_filters.size());
    for (const FilterPointer &member : m_filters) {
        // The constructor takes the list as given, null pointers included, so every loop over the
        // members checks for null. Here the written list can end up shorter than m_filters.
        if (!member)
            continue;
        QVariantMap memberDictionary = member->propertyDictionary();
        // Inserted last, into a copy of the member's dictionary, so the type name replaces any
        // entry already under that key. Without it filterWithMemberDictionary could not choose a
        // kind.
        memberDictionary.insert(orvex::key(P::filterType), member->filterType());
        members.append(memberDictionary);
    }
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::filters, members);
    builder.addRawValue(P::filterOperator, m_filterOperator);
    builder.add(P::name, m_name);
    return std::move(builder).dictionary();
}

void CompoundFilter::setPropertyValues(const QVariantMap &dictionary) {
    using P = CompoundFilterProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.readRawValue(P::filterOperator, m_filterOperator);
    extractor.read(P::name, m_name);

    QVariantList members;
    // The operator and name have been read by now, so a dictionary without a usable "filters" list
    // still updates those two and keeps the current members.
    if (!extractor.contains(P::filters) || !orvex::readPropertyValue(extractor.value(P::filters), members))
        return;
    // Checking every entry before decoding the first makes the replacement all or nothing as to
    // shape. A list of one dictionary and one text changes no member, while a list of two
    // dictionaries, one of unknown type, replaces the members with the one that decodes.
    QList<QVariantMap> memberDictionaries;
    memberDictionaries.reserve(members.size());
    for (const QVariant &member : std::as_const(members)) {
        if (platform::valueFamily(member) != platform::ValueFamily::map)
            return; // not a list of dictionaries: the members stay as they were
        memberDictionaries.append(member.toMap());
    }
    QList<FilterPointer> filters;
    filters.reserve(memberDictionaries.size());
    for (const QVariantMap &memberDictionary : std::as_const(memberDictionaries)) {
        if (FilterPointer filter = filterWithMemberDictionary(memberDictionary))
            filters.append(std::move(filter));
    }
    // Assigned only once decoding is done; an empty stored list therefore clears the members.
    m_filters = std::move(filters);
}

// Nested compounds are not bracketed: an `or` of "a" and an `and` of "b" and "c" reads "a, b + c".
QString CompoundFilter::minimumDescription() const {
    QString separator;
    switch (m_filterOperator) {
    case FilterOperator::or_: separator = QStringLiteral(", "); break;
    case FilterOperator::and_: separator = QStringLiteral(" + "); break;
    case FilterOperator::not_: separator = QStringLiteral(" - "); break;
    }
    QStringList descriptions;
    for (const FilterPointer &member : m_filters)
        if (member)
            descriptions.append(member->minimumDescription());
    return descriptions.join(separator);
}

QSet<SearchTerm> CompoundFilter::matchingTerms() const {
    QSet<SearchTerm> terms;
    for (const FilterPointer &member : m_filters)
        if (member)
            terms.unite(member->matchingTerms());
    return terms;
}

QSet<Section> CompoundFilter::apply(const QSet<Section> &sections, FilterDatabase &from) const {
    // The neutral start for each operator: `or` grows from nothing, while `and` and `not` shrink
    // from the given notes. An `and` without members thus returns all of them.
    QSet<Section> result = m_filterOperator == FilterOperator::or_ ? QSet<Section>() : sections;
    for (const FilterPointer &member : m_filters) {
        if (!member)
            continue;
        // Every member sees the notes the compound filter was given, never
        // the result so far.
        const QSet<Section> selection = member->apply(sections, from);
        // With notes {1, 2, 3} and members selecting {1, 2} and {2, 3}, `or` gives {1, 2, 3},
        // `and` narrows to {1, 2} and then {2}, and `not` leaves {3} and then nothing.
        switch (m_filterOperator) {
        case FilterOperator::or_:
            result.unite(selection);
            break;
        case FilterOperator::and_:
            // An empty selection settles the intersection, so the remaining members are spared
            // their database queries. Only an empty selection ends the loop: after {1} and {2} the
            // result is empty, yet a third member is still applied.
            if (selection.isEmpty())
                return {};
            // Narrowing by identifier keeps the note values taken from `sections`, not those
            // returned by the member.
            result = sectionsWithIdentifiers(result, sectionIdentifiers(selection));
            break;
        case FilterOperator::not_:
            // Skips only the subtraction once nothing is left; the member has already been applied
            // above.
            if (!result.isEmpty())
                result = sectionsWithIdentifiers(result, sectionIdentifiers(selection), false);
            break;
        }
    }
    return result;
}

QString CompoundFilter::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("CompoundFilter"), propertyDictionary());
}

FilterPointer CompoundFilter::filterWithMemberDictionary(const QVariantMap &dictionary) {
    const QVariant typeValue = dictionary.value(orvex::key(CompoundFilterProperty::filterType));
    // Tests the stored type itself, because toString would also turn a number into text and let it
    // pass as a type name.
    if (typeValue.typeId() != QMetaType::QString) {
        orvex::Log().warning([&] {
            return QStringLiteral("Failed to retrieve filter type from filter properties: ") +
                   platform::valueDescription(dictionary) + QStringLiteral(", skipping...");
        });
        return nullptr;
    }
    const QString filterType = typeValue.toString();
    // The names compared from here on must equal what each kind's filterType() returns, since
    // propertyDictionary writes that text. A new kind needs its own branch, or its stored members
    // are dropped with the warning below. The compound branch cannot fail: a dictionary holding
    // nothing but its type becomes an `and` without members, not null.
    if (filterType == QLatin1String("CompoundFilter"))
        return std::make_shared<const CompoundFilter>(withPropertyDictionary(dictionary));
    if (filterType == QLatin1String("DocumentFilter"))
        return decodedMember<DocumentFilter>(dictionary);
    if (filterType == QLatin1String("SectionFilter"))
        return decodedMember<SectionFilter>(dictionary);
    if (filterType == QLatin1String("PersonFilter"))
        return decodedMember<PersonFilter>(dictionary);
    if (filterType == QLatin1String("TagFilter"))
        return decodedMember<TagFilter>(dictionary);
    if (filterType == QLatin1String("FullTextFilter"))
        return decodedMember<FullTextFilter>(dictionary);
    orvex::Log().warning([&] {
        return QStringLiteral("Unknown filter type in filter properties: ") + platform::valueDescription(dictionary) +
               QStringLiteral(", skipping...");
    });
    return nullptr;
}

} // namespace ondrix
